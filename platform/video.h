// SPDX-License-Identifier: MIT
#pragma once
// Text video memory of the emulated PC and the BIOS video services the screen routines use.
//
// Memory is the only truth for what the user sees: display pages of 4096 bytes, two bytes a cell
// (code page 437 character, attribute). Rows and columns passed to the services are 0-based, as
// the BIOS numbers them; the routine library converts from the programs' 1-based coordinates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace twk {

inline constexpr int kColumns = 80;
// The rows of the screens as the Parts lay them out, and the most a taller terminal gives them.
// A terminal of kRows - 1 rows shows rows 2 on: row 1 of every screen of both programs is blank
// (the banner begins on row 2).
inline constexpr int kRows = 25;
inline constexpr int kMaxRows = 250;
inline constexpr int kPageBytes = 4096;  // a page of kRows rows
inline constexpr int kPages = 8;

class Video {
 public:
  Video();

  // BIOS data area: column count (word at 0040:004A), monochrome equipment bits, CRT port.
  int Columns() const { return columns_; }
  // Rows of the video mode (BIOS byte at 0040:0084 plus one): kRows, or more in a taller
  // terminal.
  int Rows() const { return rows_; }
  // Sets a video mode of `rows` rows (kRows to kMaxRows), as the BIOS mode set does: every page
  // blank in light grey on black, the cursors home. A page holds the mode's cells, in steps of
  // kPageBytes.
  void SetRows(int rows);
  std::size_t PageBytes() const { return page_bytes_; }
  bool Monochrome() const { return monochrome_; }
  int ActivePage() const { return active_page_; }

  // Cursor of a page (BIOS set/get cursor position), 0-based.
  void SetCursor(int row, int column, int page = 0);
  int CursorRow(int page = 0) const { return cursor_[Clamp(page)].row; }
  int CursorColumn(int page = 0) const { return cursor_[Clamp(page)].column; }

  // BIOS read character and attribute at the page's cursor: character in the low byte.
  std::uint16_t ReadCharAttr(int page = 0) const;
  // BIOS write character and attribute `count` times from the page's cursor; the cursor stays.
  void WriteCharAttr(std::uint8_t ch, std::uint8_t attr, int count, int page = 0);
  // BIOS scroll window up/down (0-based corners); lines 0 blanks the window.
  void ScrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill,
                int page = 0);
  void ScrollDown(int top, int left, int bottom, int right, int lines, std::uint8_t fill,
                  int page = 0);

  // Direct memory access at a byte offset into the video segment; writes beyond it are dropped.
  void Poke(std::size_t offset, std::uint8_t value);
  // Stores a run of bytes from `offset` as plain memory stores (one change for the whole run).
  void Store(std::size_t offset, const std::uint8_t* bytes, std::size_t count);
  std::uint8_t Peek(std::size_t offset) const;

  // Cell of a page, 0-based, for code that reads the screen (backends, tests).
  std::uint8_t CharAt(int row, int column, int page = 0) const;
  std::uint8_t AttrAt(int row, int column, int page = 0) const;

  // Called after every service that changed memory, so a backend can follow the screen.
  void SetOnChange(std::function<void()> on_change) { on_change_ = std::move(on_change); }
  // Counts changes; a backend compares it to know whether to redraw.
  std::uint64_t Generation() const { return generation_; }

 private:
  struct Cursor {
    int row = 0;
    int column = 0;
  };
  static int Clamp(int page) { return page < 0 || page >= kPages ? 0 : page; }
  std::size_t CellOffset(int row, int column, int page) const;
  void Changed();
  void ScrollWindow(int top, int left, int bottom, int right, int lines, std::uint8_t fill,
                    int page, bool up);

  std::vector<std::uint8_t> memory_;
  std::array<Cursor, kPages> cursor_{};
  int columns_ = kColumns;
  int rows_ = kRows;
  std::size_t page_bytes_ = kPageBytes;
  bool monochrome_ = false;
  int active_page_ = 0;
  std::uint64_t generation_ = 0;
  std::function<void()> on_change_;
};

}  // namespace twk
