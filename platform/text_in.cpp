// SPDX-License-Identifier: MIT
#include "platform/text_in.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/runtime_error.h"
#include "platform/val.h"

namespace twk {

namespace {

// Reads a text file forward through one block and hands out lines, pieces of lines, and
// comma-separated values and numbers. Fill moves the unread bytes to the front of the block and
// reads more behind them; NextPiece finds the line ends there, and the other sequential readers
// get their lines through it. ReadValue and ReadNumber share line_ and pos_, and NextLine gives
// out what they left of a line, while NextPiece and NextLineStart go straight to the block. Finish
// comes last, since it may drop unread bytes.
constexpr int kEndOfFileByte = 26;
constexpr std::size_t kMaxValueLength = 255;

bool IsBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}

void SkipBlanks(const std::string& line, std::size_t& pos) {
  while (pos < line.size() && IsBlankOrTab(line[pos])) {
    ++pos;
  }
}

// The first line end (CR or LF) or byte 26 in [from, to); `to` when there is none.
const char* FindLineEnd(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfFileByte);
  // Steps only while 16 bytes are left, so the load stays inside the range; the plain loop below
  // takes the rest.
  while (to - from >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                _mm_cmpeq_epi8(bytes, eof));
    // Bit n of the mask stands for byte n, so the lowest set bit is the first hit: CR at byte 3
    // and LF at byte 4 give binary 11000, and ctz answers 3.
    if (int mask = _mm_movemask_epi8(hits); mask != 0) {
      return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
    from += 16;
  }
#endif
  for (; from < to; ++from) {
    if (*from == '\r' || *from == '\n' || *from == kEndOfFileByte) {
      return from;
    }
  }
  return to;
}

// The read block for a file: the whole file and a byte more when it is small, so that opening a
// small file costs little, else TextIn::kBlockSize. Never below what a line's record keeps.
std::size_t BlockFor(std::FILE* file) {
  constexpr std::size_t kSmallest = 4096;
  struct stat st {};
  int fd = fileno(file);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return TextIn::kBlockSize;
  }
  auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  // The extra byte keeps a last line without a line end from filling the block and going out as an
  // unfinished piece. A file of 100 bytes gets 4096, one of 10,000 gets 10,001.
  return std::clamp(size + 1, kSmallest, TextIn::kBlockSize);
}

}  // namespace

TextIn::TextIn(std::FILE* file, std::string name, const std::function<void()>* poll,
               const ReadHook* read_hook)
    : file_(file),
      name_(std::move(name)),
      capacity_(BlockFor(file)),
      block_(new char[capacity_]),
      poll_(poll),
      read_hook_(read_hook) {
  struct stat st {};
  if (int fd = fileno(file_.get()); fd >= 0 && fstat(fd, &st) == 0) {
    identity_ = IdentityOf(st);
  }
}

Fingerprint TextIn::Finish() {
  // What is left goes through the block, which the lines need no more.
  while (!drained_) {
    // Counts the dropped bytes, so that the offset Fill gives the read hook is still that of the
    // next byte read.
    block_offset_ += static_cast<std::int64_t>(end_);
    begin_ = end_ = 0;
    Fill();
  }
  return digest_.Result();
}

void TextIn::ReadFailed() const {
  // Nothing that may change errno can come between the failed call and this.
  throw ReadError(CauseOfErrno(errno), name_);
}

void TextIn::BeforeRead(std::int64_t offset) const {
  if (read_hook_ != nullptr && *read_hook_) {
    if (int error_number = (*read_hook_)(name_, offset); error_number != 0) {
      // ReadFailed takes its cause from errno, so the hook's error is reported like that of a real
      // read.
      errno = error_number;
      ReadFailed();
    }
  }
}

// The caller must leave room in the block: with none, the read would ask for 0 bytes, and its
// answer of 0 would pass for the end of the file. NextPiece therefore hands out a full block
// before it calls this.
bool TextIn::Fill() {
  if (drained_) {
    return false;
  }
  CallPoll(poll_);
  if (begin_ > 0) {
    // The two ranges may overlap, hence memmove. Views into the block given out earlier no longer
    // hold their text after this.
    std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
    block_offset_ += static_cast<std::int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // The blocks go straight into block_: from the descriptor where there is one (the stream is
  // never read then), else through the stream (a file in memory).
  std::size_t got = 0;
  BeforeRead(block_offset_ + static_cast<std::int64_t>(end_));
  if (int fd = fileno(file_.get()); fd >= 0) {
    ssize_t n;
    // A signal that interrupts the read before a byte came is no failure; the read is tried again.
    while ((n = read(fd, block_.get() + end_, capacity_ - end_)) < 0 && errno == EINTR) {
    }
    if (n < 0) {
      ReadFailed();
    }
    got = static_cast<std::size_t>(n);
  } else {
    got = std::fread(block_.get() + end_, 1, capacity_ - end_, file_.get());
    if (got == 0 && std::ferror(file_.get())) {
      ReadFailed();
    }
  }
  if (got == 0) {
    drained_ = true;
    return false;
  }
  // Only the new bytes: those moved to the front were added when they were read.
  digest_.Add(std::string_view(block_.get() + end_, got));
  end_ += got;
  return true;
}

// Runs at the start of the next read rather than right after the CR, because the LF may not be in
// the block yet. A CR as the block's last byte and a LF at the start of the next read thus still
// make one line end.
void TextIn::SkipLineFeedAfterCr() {
  if (!after_cr_) {
    return;
  }
  if (begin_ == end_) {
    Fill();
  }
  if (begin_ < end_ && block_[begin_] == '\n') {
    ++begin_;
  }
  after_cr_ = false;
}

bool TextIn::NextPiece(Piece& piece) {
  if (ended_) {
    return false;
  }
  SkipLineFeedAfterCr();
  std::size_t scanned = begin_;  // no line end in block_[begin_, scanned)
  for (;;) {
    const char* from = block_.get() + scanned;
    const char* at = FindLineEnd(from, block_.get() + end_);
    std::size_t stop = static_cast<std::size_t>(at - block_.get());
    if (stop < end_) {
      char c = block_[stop];
      if (c == kEndOfFileByte) {
        ended_ = true;
        // Text before byte 26 is still a line: "AB" and then 26 gives "AB", and the next call
        // answers false. A long line already begun gets its closing piece even when that is empty.
        if (stop == begin_ && !mid_line_) {
          return false;  // no line before the end
        }
      }
      piece = {std::string_view(block_.get() + begin_, stop - begin_),
               block_offset_ + static_cast<std::int64_t>(begin_), !mid_line_, true};
      begin_ = stop + 1;
      after_cr_ = c == '\r';
      mid_line_ = false;
      return true;
    }
    if (end_ - begin_ == capacity_) {
      // A line longer than the block: this piece of it now, the rest later.
      piece = {std::string_view(block_.get() + begin_, end_ - begin_),
               block_offset_ + static_cast<std::int64_t>(begin_), !mid_line_, false};
      begin_ = end_;
      mid_line_ = true;
      return true;
    }
    std::size_t held = end_ - begin_;
    if (!Fill()) {
      ended_ = true;
      // A file that ends right after a piece filling the block comes here with nothing held but
      // mid_line_ set; an empty last piece then closes the line.
      if (held == 0 && !mid_line_) {
        return false;
      }
      piece = {std::string_view(block_.get() + begin_, held),
               block_offset_ + static_cast<std::int64_t>(begin_), !mid_line_, true};
      begin_ = end_;
      mid_line_ = false;
      return true;
    }
    // Goes on at the first new byte instead of searching the held ones again. With 100 bytes held
    // at begin_ 900, Fill leaves begin_ at 0 and the scan resumes at 100.
    scanned = begin_ + held;
  }
}

bool TextIn::AtEnd() {
  // A line in use is not the end even with no characters left: after the first value of "a," an
  // empty second one is still to be read.
  if (in_line_ || mid_line_) {
    return false;
  }
  if (ended_) {
    return true;
  }
  SkipLineFeedAfterCr();
  if (begin_ == end_ && !Fill()) {
    return true;
  }
  return block_[begin_] == kEndOfFileByte;
}

std::optional<std::string> TextIn::NextLine() {
  CallPoll(poll_);
  if (in_line_) {
    in_line_ = false;
    return line_.substr(std::min(pos_, line_.size()));
  }
  Piece piece;
  if (!NextPiece(piece)) {
    return std::nullopt;
  }
  // Copied before the next call of NextPiece, which may overwrite the block under the view.
  std::string line(piece.text);
  while (!piece.last && NextPiece(piece)) {
    line += piece.text;
  }
  return line;
}

std::optional<std::string> TextIn::NextLineStart(std::size_t keep) {
  Piece piece;
  if (!NextPiece(piece)) {
    return std::nullopt;
  }
  std::string line(piece.text.substr(0, keep));
  // Reads to the line's last piece even when `keep` bytes are held, so that the next read begins
  // at a new line.
  while (!piece.last && NextPiece(piece)) {
    if (line.size() < keep) {
      line.append(piece.text.substr(0, keep - line.size()));
    }
  }
  return line;
}

// The answer points into `out`. Neither the block nor the digest is touched.
std::string_view TextIn::LineStartAt(std::int64_t offset, std::span<char> out) const {
  std::size_t got = 0;
  BeforeRead(offset);
  int fd = fileno(file_.get());
  if (fd >= 0) {
    ssize_t n = ReadFully(fd, out.data(), out.size(), static_cast<off_t>(offset));
    if (n < 0) {
      ReadFailed();
    }
    got = static_cast<std::size_t>(n);
  } else {
    // A stream without a descriptor (a file in memory): read there and come back.
    off_t back = ftello(file_.get());
    if (back < 0 || fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
      ReadFailed();
    }
    got = std::fread(out.data(), 1, out.size(), file_.get());
    // Fill reads on from the stream's own position, so it has to be put back.
    if (std::ferror(file_.get()) || fseeko(file_.get(), back, SEEK_SET) != 0) {
      ReadFailed();
    }
  }
  const char* end = FindLineEnd(out.data(), out.data() + got);
  return {out.data(), static_cast<std::size_t>(end - out.data())};
}

std::string TextIn::ReadLine() {
  auto line = NextLine();
  if (!line) {
    PastEnd();
  }
  return std::move(*line);
}

void TextIn::PastEnd() const {
  throw RuntimeError(ErrorCause::kInputPastEnd, name_);
}

void TextIn::LoadLine() {
  if (!in_line_) {
    auto line = NextLine();
    if (!line) {
      PastEnd();
    }
    line_ = std::move(*line);
    pos_ = 0;
    in_line_ = true;
  }
}

// Takes one value and leaves pos_ behind its comma; in_line_ is cleared once the line is used up.
// The line "x, y" , z with its quotes gives x, y and then z.
std::string TextIn::ReadValue() {
  LoadLine();
  SkipBlanks(line_, pos_);
  std::string value;
  if (pos_ < line_.size() && line_[pos_] == '"') {
    std::size_t close = line_.find('"', pos_ + 1);
    // Without a closing quote the value runs to the end of the line.
    std::size_t end = close == std::string::npos ? line_.size() : close;
    value = line_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = close == std::string::npos ? line_.size() : close + 1;
    SkipBlanks(line_, pos_);
    if (pos_ < line_.size() && line_[pos_] == ',') {
      ++pos_;
    } else if (pos_ >= line_.size()) {
      in_line_ = false;
    }
    // Any other character begins the next value on this line.
  } else {
    std::size_t comma = line_.find(',', pos_);
    std::size_t end = comma == std::string::npos ? line_.size() : comma;
    value = line_.substr(pos_, end - pos_);
    while (!value.empty() && IsBlankOrTab(value.back())) {
      value.pop_back();
    }
    if (comma == std::string::npos) {
      in_line_ = false;
    } else {
      pos_ = comma + 1;
    }
  }
  // Cut only after pos_ has moved on, so the excess is dropped and does not turn up as the next
  // value.
  if (value.size() > kMaxValueLength) {
    value.resize(kMaxValueLength);
  }
  return value;
}

double TextIn::ReadNumber() {
  LoadLine();
  SkipBlanks(line_, pos_);
  std::size_t end = pos_;
  // A blank ends a number as a comma does, but a tab does not: "12 34,5" gives 12, 34 and 5.
  // Characters after the number up to that point are passed over, so "12abc" gives 12.
  while (end < line_.size() && line_[end] != ' ' && line_[end] != ',') {
    ++end;
  }
  double value = Val(std::string_view(line_).substr(pos_, end - pos_));
  pos_ = end;
  SkipBlanks(line_, pos_);
  if (pos_ < line_.size() && line_[pos_] == ',') {
    ++pos_;
  } else if (pos_ >= line_.size()) {
    in_line_ = false;
  }
  return value;
}

}  // namespace twk
