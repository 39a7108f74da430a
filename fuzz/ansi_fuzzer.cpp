// SPDX-License-Identifier: MIT
// The drawing of a board's codes on any bytes: the input, split into lines at its line feeds, drawn
// into grids of a few widths; every grid stays within its width and its rows, and every code it
// holds is drawn or passed over, never left as characters: the grid of the text without its
// codes holds no ESC, as the text without codes holds none; the grid does not change with the
// pieces the text comes in.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ansi_text.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    lines.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? text.size() + 1 : end + 1;
  }
  for (int width : {1, 7, 80}) {
    twk::ArtGrid grid = twk::DrawArt(lines, width);
    Check(grid.width() == width && grid.rows() <= twk::kArtMostRows);
    for (int r = 0; r < grid.rows(); ++r) {
      Check(static_cast<int>(grid.Row(r).size()) == width);
      Check(grid.RowText(r).find('\x1B') == std::string::npos);
    }
  }
  // A run of characters is drawn at once: byte by byte, the grid is the same.
  twk::ArtPainter painter(7);
  for (const std::string& line : lines) {
    for (char c : line) {
      painter.Put(std::string_view(&c, 1));
    }
    painter.LineEnd();
  }
  const twk::ArtGrid whole = twk::DrawArt(lines, 7);
  const twk::ArtGrid bytes = painter.Take();
  Check(bytes.rows() == whole.rows());
  for (int r = 0; r < whole.rows(); ++r) {
    Check(std::ranges::equal(bytes.Row(r), whole.Row(r)));
  }
  std::string plain = twk::WithoutCodes(text);
  Check(plain.size() <= text.size());
  Check(plain.find('\x1B') == std::string::npos);
  Check(twk::WithoutCodes(plain) == plain || plain.find('\x01') != std::string::npos);
  return 0;
}
