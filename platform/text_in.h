// SPDX-License-Identifier: MIT
#pragma once
// Sequential text files as the programs' runtime reads them: lines, and the values and numbers of
// the configuration files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/fingerprint.h"
#include "platform/input_file.h"

namespace twk {

// Lines of a text file: CR LF, a lone LF or a lone CR end a line; byte 26 ends the file.
//
// The file is read in blocks and its line ends are found by scanning the block, so a line comes
// straight out of the block without a copy. A line longer than the block comes in pieces, each
// as long as the block allows: a line of any length costs no more memory than the block.
class TextIn {
 public:
  // The largest read block; a small file gets a block of its size.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // A whole line, or a piece of a line longer than the block (at least 4096 bytes, then); its
  // text is valid until the next read.
  struct Piece {
    std::string_view text;
    std::int64_t offset = 0;  // of the piece's first byte in the file
    bool first = true;        // the piece begins its line
    bool last = true;         // the piece ends its line
  };

  // `poll` (may be null) is called on every line read, so the screen can follow slow work.
  // The text takes the stream over and closes it.
  TextIn(std::FILE* file, std::string name, const std::function<void()>* poll = nullptr,
         const ReadHook* read_hook = nullptr);

  // True when no byte is left before the end of the file.
  bool AtEnd();
  // The next whole line without its line end; "Input past end of file" when there is none.
  std::string ReadLine();
  // The next line, or nothing at the end of the file.
  std::optional<std::string> NextLine();
  // The first `keep` bytes of the next line, the rest passed over unheld; nothing at the end.
  std::optional<std::string> NextLineStart(std::size_t keep);
  // The next line or piece of a line, without its line end; false at the end of the file. Polls
  // once per block read rather than per line.
  bool NextPiece(Piece& piece);
  // The first bytes (at most out.size()) of the line that begins at `offset`, read afresh from the
  // file and cut at its line end; the sequential reading is not disturbed. For a file (not a
  // stream in memory) it is a positioned read, which several threads may make at once.
  std::string_view LineStartAt(std::int64_t offset, std::span<char> out) const;
  // The next value under the comma and quote rules of the configuration files.
  std::string ReadValue();
  // The next numeric value: as far as its characters form a decimal number, else 0.
  double ReadNumber();
  const std::string& name() const { return name_; }
  // Reads what is left of the file after the lines read so far and answers the size and digest
  // of all its bytes, taken from the reads that gave the lines: the file is read once.
  Fingerprint Finish();
  // Which file was opened; nothing for a stream without a descriptor.
  const std::optional<FileIdentity>& identity() const { return identity_; }
  // Calls the poll hook no more: for a file handed to a helper thread, since the hook serves the
  // screen, which only the main thread touches.
  void StopPolling() { poll_ = nullptr; }

 private:
  bool Fill();                 // reads more of the file into the block; false when none is left
  void SkipLineFeedAfterCr();  // a LF right after the CR that ended the last line belongs to it
  void LoadLine();             // makes line_ the next line when the current one is used up
  [[noreturn]] void PastEnd() const;
  [[noreturn]] void ReadFailed() const;
  void BeforeRead(std::int64_t offset) const;  // the read hook's error, if it gives one

  UniqueFile file_;
  std::string name_;
  std::size_t capacity_;  // of block_: a line longer than that comes in pieces
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;  // the unread bytes are block_[begin_, end_)
  std::size_t end_ = 0;
  std::int64_t block_offset_ = 0;  // where block_[0] stands in the file
  bool drained_ = false;           // every byte of the file has been read into the block
  bool ended_ = false;             // byte 26 or the end of the file was reached
  bool after_cr_ = false;          // a CR ended the last line: a LF right after it belongs to it
  bool mid_line_ = false;          // the last piece did not end its line
  std::string line_;               // the line values are being read from
  std::size_t pos_ = 0;            // position within line_
  bool in_line_ = false;           // line_ holds a line not yet used up
  const std::function<void()>* poll_ = nullptr;
  const ReadHook* read_hook_ = nullptr;
  Digester digest_;  // of every byte read from the file, in order
  std::optional<FileIdentity> identity_;
};

}  // namespace twk
