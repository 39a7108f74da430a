// SPDX-License-Identifier: MIT
#include "formats/ansi_text.h"

#include <algorithm>
#include <array>

namespace twk {

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kCtrlA = 0x01;
// A number of a sequence counts up to this; more digits change nothing.
constexpr int kLargestParameter = 9999;
constexpr std::size_t kMostParameters = 16;
constexpr std::size_t kMostPushed = 16;

// The PC's colour for each ANSI colour number (red is the PC's 4, blue its 1, ...).
constexpr std::array<std::uint8_t, 8> kPcColor = {0, 4, 2, 6, 1, 5, 3, 7};

// Ctrl-A's colour letters in ANSI order: black, red, green, yellow, blue, magenta, cyan, white.
constexpr std::string_view kColorLetters = "KRGYBMCW";

std::uint8_t Upper(std::uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

}  // namespace

std::span<const ArtCell> ArtGrid::Row(int r) const {
  return std::span(cells_).subspan(static_cast<std::size_t>(r) * static_cast<std::size_t>(width_),
                                   static_cast<std::size_t>(width_));
}

std::string ArtGrid::RowText(int r) const {
  std::string text;
  for (const ArtCell& cell : Row(r)) {
    text += static_cast<char>(cell.ch);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::span<ArtCell> ArtGrid::Cells(int r) {
  Reach(r);
  return std::span(cells_).subspan(static_cast<std::size_t>(r) * static_cast<std::size_t>(width_),
                                   static_cast<std::size_t>(width_));
}

void ArtGrid::Reach(int r) {
  const auto needed = (static_cast<std::size_t>(r) + 1) * static_cast<std::size_t>(width_);
  if (cells_.size() < needed) {
    cells_.resize(needed);
  }
}

ArtPainter::ArtPainter(int width) : grid_(width) {}

void ArtPainter::Put(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Most of a text is characters between codes: a run of them is drawn at once.
    std::size_t end = at;
    while (state_ == State::kText && end < bytes.size() &&
           static_cast<std::uint8_t>(bytes[end]) >= 0x20) {
      ++end;
    }
    if (end > at) {
      DrawRun(bytes.substr(at, end - at));
      at = end;
    } else {
      Byte(static_cast<std::uint8_t>(bytes[at++]));
    }
  }
}

void ArtPainter::LineEnd() {
  state_ = State::kText;  // a code does not run on over the end of its line
  column_ = 0;
  Down();
}

ArtGrid ArtPainter::Take() {
  int rows = grid_.rows();
  auto blank = [&](int r) {
    const std::span<const ArtCell> row = grid_.Row(r);
    return std::all_of(row.begin(), row.end(), [](const ArtCell& cell) {
      return cell.ch == ' ' && (cell.attr & 0x70) == 0;
    });
  };
  while (rows > 0 && blank(rows - 1)) {
    --rows;
  }
  grid_.cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(grid_.width_));
  ArtGrid taken = std::move(grid_);
  grid_ = ArtGrid(taken.width());
  return taken;
}

void ArtPainter::Byte(std::uint8_t byte) {
  switch (state_) {
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kSequence;
        parameters_.assign(1, -1);
        private_sequence_ = false;
      } else {
        state_ = State::kText;  // ESC and one more byte (ESC 7, ESC c, ...): passed over
      }
      return;
    case State::kAttribute:
      state_ = State::kText;
      Attribute(byte);
      return;
    case State::kSequence:
      if (byte >= '0' && byte <= '9') {
        int& value = parameters_.back();
        value = std::min(kLargestParameter, (value < 0 ? 0 : value) * 10 + (byte - '0'));
      } else if (byte == ';') {
        if (parameters_.size() < kMostParameters) {
          parameters_.push_back(-1);
        }
      } else if (byte >= 0x3C && byte <= 0x3F) {
        private_sequence_ = true;  // "?", ">", "=", "<": a mode of a terminal of today
      } else if (byte >= 0x20 && byte <= 0x2F) {
        // Intermediate bytes: the sequence goes on to its final byte.
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kText;
        if (!private_sequence_) {
          Sequence(byte);
        }
      } else {
        state_ = State::kText;  // not a sequence after all: the byte is text
        Text(byte);
      }
      return;
    case State::kText:
      Text(byte);
      return;
  }
}

void ArtPainter::Text(std::uint8_t byte) {
  switch (byte) {
    case kEscape:
      state_ = State::kEscape;
      return;
    case kCtrlA:
      state_ = State::kAttribute;
      return;
    case 0:
    case 7:     // the bell
    case 0x1A:  // the end of a DOS text file
      return;
    case '\r':
      column_ = 0;
      wrap_pending_ = false;
      return;
    case '\n':
      Down();
      return;
    case '\b':
      column_ = std::max(0, column_ - 1);
      wrap_pending_ = false;
      return;
    case '\t':
      column_ = std::min(grid_.width() - 1, (column_ / 8 + 1) * 8);
      wrap_pending_ = false;
      return;
    default:
      break;
  }
  Draw(byte);
}

void ArtPainter::Draw(std::uint8_t byte) {
  if (wrap_pending_) {
    column_ = 0;
    Down();
  }
  grid_.Cells(row_)[static_cast<std::size_t>(column_)] = {byte, Current()};
  if (column_ + 1 < grid_.width()) {
    ++column_;
  } else {
    wrap_pending_ = true;
  }
}

void ArtPainter::DrawRun(std::string_view run) {
  const std::uint8_t attr = Current();
  while (!run.empty()) {
    if (wrap_pending_) {
      column_ = 0;
      Down();
    }
    const auto room = static_cast<std::size_t>(grid_.width() - column_);
    const std::size_t n = std::min(room, run.size());
    std::span<ArtCell> cells = grid_.Cells(row_).subspan(static_cast<std::size_t>(column_), n);
    for (std::size_t i = 0; i < n; ++i) {
      cells[i] = {static_cast<std::uint8_t>(run[i]), attr};
    }
    run.remove_prefix(n);
    // As Draw leaves it: after the last column the cursor stays there until the next character.
    column_ += static_cast<int>(n);
    if (column_ == grid_.width()) {
      column_ = grid_.width() - 1;
      wrap_pending_ = true;
    }
  }
}

void ArtPainter::Down() {
  wrap_pending_ = false;
  row_ = std::min(row_ + 1, kArtMostRows - 1);
  grid_.Reach(row_ - 1);  // the row left stays in the grid, even when nothing was written on it
}

void ArtPainter::MoveTo(int row, int column) {
  row_ = std::clamp(row, 0, kArtMostRows - 1);
  column_ = std::clamp(column, 0, grid_.width() - 1);
  wrap_pending_ = false;
}

int ArtPainter::Parameter(std::size_t n, int otherwise) const {
  return n < parameters_.size() && parameters_[n] >= 0 ? parameters_[n] : otherwise;
}

void ArtPainter::Sequence(std::uint8_t final_byte) {
  const int count = std::max(1, Parameter(0, 1));
  switch (final_byte) {
    case 'm':
      Graphics();
      return;
    case 'A':
      MoveTo(row_ - count, column_);
      return;
    case 'B':
      MoveTo(row_ + count, column_);
      return;
    case 'C':
      MoveTo(row_, column_ + count);
      return;
    case 'D':
      MoveTo(row_, column_ - count);
      return;
    case 'H':
    case 'f':
      MoveTo(std::max(1, Parameter(0, 1)) - 1, std::max(1, Parameter(1, 1)) - 1);
      return;
    case 'J':
      if (Parameter(0, 0) == 2) {
        Clear();
      }
      return;
    case 'K':
      EraseLine(Parameter(0, 0));
      return;
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      return;
    case 'u':
      MoveTo(saved_row_, saved_column_);
      return;
    default:
      return;  // a sequence the grid does not draw
  }
}

void ArtPainter::Graphics() {
  for (std::size_t n = 0; n < parameters_.size(); ++n) {
    const int code = Parameter(n, 0);
    if (code == 0) {
      pen_ = Pen{};
    } else if (code == 1) {
      pen_.bold = true;
    } else if (code == 2 || code == 22) {
      pen_.bold = false;
    } else if (code == 5 || code == 6) {
      pen_.blink = true;
    } else if (code == 25) {
      pen_.blink = false;
    } else if (code == 7) {
      pen_.reverse = true;
    } else if (code == 27) {
      pen_.reverse = false;
    } else if (code >= 30 && code <= 37) {
      pen_.foreground = code - 30;
    } else if (code == 39) {
      pen_.foreground = 7;
    } else if (code >= 40 && code <= 47) {
      pen_.background = code - 40;
    } else if (code == 49) {
      pen_.background = 0;
    } else if (code >= 90 && code <= 97) {
      pen_.foreground = code - 90;
      pen_.bold = true;
    } else if (code >= 100 && code <= 107) {
      pen_.background = code - 100;
    } else if ((code == 38 || code == 48) && Parameter(n + 1, 0) == 5) {
      n += 2;  // a colour of 256: not the PC's, passed over with its number
    } else if ((code == 38 || code == 48) && Parameter(n + 1, 0) == 2) {
      n += 4;  // a colour of red, green and blue: likewise
    }
  }
}

void ArtPainter::Attribute(std::uint8_t code) {
  const std::uint8_t upper = Upper(code);
  if (std::size_t color = kColorLetters.find(static_cast<char>(upper));
      color != std::string_view::npos) {
    pen_.foreground = static_cast<int>(color);
    return;
  }
  if (code >= '0' && code <= '7') {
    pen_.background = code - '0';
    return;
  }
  switch (upper) {
    case 'H':
      pen_.bold = true;
      return;
    case 'I':
      pen_.blink = true;
      return;
    case 'N':
      pen_ = Pen{};
      return;
    case 'L':
      Clear();
      return;
    case '\'':
      MoveTo(0, 0);
      return;
    case '>':
      EraseLine(0);
      return;
    case '<':
      MoveTo(row_, column_ - 1);
      return;
    case '[':
      MoveTo(row_, 0);
      return;
    case ']':
      Down();
      return;
    case 'A':
      Draw(kCtrlA);  // Ctrl-A A: the character itself
      return;
    case '+':
      if (pushed_.size() < kMostPushed) {
        pushed_.push_back(pen_);
      }
      return;
    case '-':
      pen_ = Pen{};
      if (!pushed_.empty()) {
        pen_ = pushed_.back();
        pushed_.pop_back();
      }
      return;
    default:
      return;  // a code the grid does not draw (a pause, the date, a delay, ...)
  }
}

void ArtPainter::EraseLine(int how) {
  std::span<ArtCell> row = grid_.Cells(row_);
  const auto from = static_cast<std::size_t>(how == 0 ? column_ : 0);
  const auto to = how == 1 ? static_cast<std::size_t>(column_) + 1 : row.size();
  const ArtCell blank{' ', Current()};
  std::fill(row.begin() + static_cast<std::ptrdiff_t>(from),
            row.begin() + static_cast<std::ptrdiff_t>(to), blank);
}

void ArtPainter::Clear() {
  grid_.cells_.clear();
  MoveTo(0, 0);
}

std::uint8_t ArtPainter::Current() const {
  int fore = kPcColor[static_cast<std::size_t>(pen_.foreground)];
  int back = kPcColor[static_cast<std::size_t>(pen_.background)];
  if (pen_.reverse) {
    std::swap(fore, back);
  }
  return static_cast<std::uint8_t>((pen_.blink ? 0x80 : 0) | (back << 4) | fore |
                                   (pen_.bold ? 8 : 0));
}

ArtGrid DrawArt(std::span<const std::string> lines, int width) {
  ArtPainter painter(width);
  for (const std::string& line : lines) {
    painter.Put(line);
    painter.LineEnd();
  }
  return painter.Take();
}

ArtGrid DrawArtText(std::string_view text, int width) {
  ArtPainter painter(width);
  ForEachLine(text, [&](std::string_view line) {
    painter.Put(line);
    painter.LineEnd();
  });
  return painter.Take();
}

bool HasCodes(std::string_view text) {
  return text.find_first_of("\x1B\x01") != std::string_view::npos;
}

bool HasCodes(std::span<const std::string> lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const std::string& line) { return HasCodes(line); });
}

std::string WithoutCodes(std::string_view text) {
  if (!HasCodes(text)) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == kCtrlA) {
      if (i + 1 < text.size() && Upper(static_cast<std::uint8_t>(text[i + 1])) == 'A') {
        out += static_cast<char>(kCtrlA);
      }
      ++i;
      continue;
    }
    if (byte != kEscape) {
      out += static_cast<char>(byte);
      continue;
    }
    if (i + 1 >= text.size() || text[i + 1] != '[') {
      ++i;  // ESC and one more byte
      continue;
    }
    // ESC [, parameters and intermediates, then the final byte; a byte that belongs to none
    // ends it and stays as text.
    std::size_t j = i + 2;
    while (j < text.size() && static_cast<std::uint8_t>(text[j]) >= 0x20 &&
           static_cast<std::uint8_t>(text[j]) <= 0x3F) {
      ++j;
    }
    if (j < text.size() &&
        (static_cast<std::uint8_t>(text[j]) < 0x40 || static_cast<std::uint8_t>(text[j]) > 0x7E)) {
      --j;  // the byte after the sequence is text
    }
    i = j;
  }
  return out;
}

}  // namespace twk
