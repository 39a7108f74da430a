// SPDX-License-Identifier: MIT
#pragma once
// The codes of a board's text, drawn as a caller's terminal drew them: ANSI sequences (colours,
// bold, blink, reverse, the cursor moved or placed, a line or the screen erased) and Synchronet's
// attribute codes (Ctrl-A and a letter or digit), into a grid of the PC's cells, code page 437
// characters with the PC's 16 colours. A code the grid does not draw is passed over whole;
// nothing of a code ever shows as characters.
//
// The grid is `width` columns wide and as tall as the text reaches. Its rows begin at the text's
// first line: a cursor placed at row 1 stands there, and no move leaves the grid upwards or
// sideways. A character written in the last column leaves the cursor there until the next one,
// which begins the next row (a line of exactly the width and its line end make one row).
// Bright backgrounds (ANSI 100-107, Ctrl-A E) show as the normal ones: the PC's eighth
// attribute bit blinks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

// The attribute of text before any code, and after a reset: light grey on black.
inline constexpr std::uint8_t kArtPlainAttribute = 0x07;
// The most rows a text may reach; moves beyond stop there.
inline constexpr int kArtMostRows = 65535;
// The longest text with codes kept for a message; a longer one shows as plain text.
inline constexpr std::size_t kMostCodedText = 4 << 20;

// One cell as video memory holds it: the character, then the attribute.
struct ArtCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kArtPlainAttribute;
  bool operator==(const ArtCell&) const = default;
};

// Cells lie in a row as video memory holds them, two bytes each.
static_assert(sizeof(ArtCell) == 2);

class ArtGrid {
 public:
  explicit ArtGrid(int width) : width_(width < 1 ? 1 : width) {}

  int width() const { return width_; }
  int rows() const { return static_cast<int>(cells_.size() / static_cast<std::size_t>(width_)); }
  // Row r (from 0), `width` cells.
  std::span<const ArtCell> Row(int r) const;
  // The characters of row r, the blanks at its end dropped: what a search looks at.
  std::string RowText(int r) const;

 private:
  friend class ArtPainter;
  std::span<ArtCell> Cells(int r);
  void Reach(int r);  // the grid holds rows 0 to r

  int width_;
  std::vector<ArtCell> cells_;
};

// Draws text into a grid, piece by piece, as a terminal takes its bytes.
class ArtPainter {
 public:
  explicit ArtPainter(int width);

  void Put(std::string_view bytes);
  // The end of a stored line: carriage return and line feed.
  void LineEnd();
  // The grid, its rows of blanks at the end dropped.
  ArtGrid Take();

 private:
  void Byte(std::uint8_t byte);
  void Text(std::uint8_t byte);
  void Draw(std::uint8_t byte);        // a character at the cursor
  void DrawRun(std::string_view run);  // characters from the cursor on, as Draw draws each
  void Sequence(std::uint8_t final_byte);
  void Graphics();
  void Attribute(std::uint8_t code);
  void EraseLine(int how);
  void Clear();
  void Down();
  void MoveTo(int row, int column);
  int Parameter(std::size_t n, int otherwise) const;
  std::uint8_t Current() const;

  ArtGrid grid_;
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  int saved_row_ = 0;
  int saved_column_ = 0;
  // The colours as ANSI counts them (0 black, 1 red, ... 7 white), and the modes.
  struct Pen {
    int foreground = 7;
    int background = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };
  Pen pen_;
  std::vector<Pen> pushed_;  // Ctrl-A + and -: the pens kept
  enum class State { kText, kEscape, kSequence, kAttribute };
  State state_ = State::kText;
  std::vector<int> parameters_;
  bool private_sequence_ = false;  // ESC [ ? ...: a terminal mode, passed over
};

// The lines drawn one after the other, each ended as a stored line is.
ArtGrid DrawArt(std::span<const std::string> lines, int width);
// The same for lines each ended by CR LF, as one text.
ArtGrid DrawArtText(std::string_view text, int width);
// Calls `use` with each line of a text whose lines end by CR LF (the last may not).
template <typename Use>
void ForEachLine(std::string_view text, Use use) {
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find("\r\n", from);
    end = end == std::string_view::npos ? text.size() : end;
    use(text.substr(from, end - from));
    from = end + 2;
  }
}
// Whether the text holds a code: an ESC, or a Ctrl-A.
bool HasCodes(std::string_view text);
bool HasCodes(std::span<const std::string> lines);
// The text without its codes, as search, the lists and a reply's quote see it.
std::string WithoutCodes(std::string_view text);

}  // namespace twk
