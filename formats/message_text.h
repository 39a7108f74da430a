// SPDX-License-Identifier: MIT
#pragma once
// The text of a packet's message as the reader keeps it: lines of at most 80 characters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ansi_text.h"
#include "platform/text_in.h"

namespace twk {

// The byte that ends a line of a packet's message text.
inline constexpr unsigned char kQwkLineEnd = 0xE3;
// More of a header value than any record field can take: the rest of a longer one is dropped.
inline constexpr std::size_t kQwkValueLimit = 128;
// The most of a HEADERS.DAT value (To, Subject) that boards read, in bytes: kept whole up to it.
inline constexpr std::size_t kHeadersValueLimit = 1023;

// The text of one message, block by block, into text lines: split at byte 0xE3, the padding at
// the end dropped, the kludge lines at the top taken out (their values kept), UTF-8 converted to
// code page 437 when the message is UTF-8, and every line longer than a text record wrapped at
// its last blank that fits.
class MessageText {
 public:
  // The message's header fields from MESSAGES.DAT (To, From, Subject, 25 characters each): a
  // kludge line counts as one only when its value begins with the field.
  MessageText(std::string_view to, std::string_view from, std::string_view subject, bool utf8);
  // The same for the next message, keeping the room of the strings.
  void Start(std::string_view to, std::string_view from, std::string_view subject, bool utf8);

  // Takes the bytes, or their first part: it stops, answering how many it took, while lines
  // enough wait to be taken (a long run of blanks becomes lines a few at a time). Take the lines
  // ready and give it the rest.
  std::size_t Add(std::string_view bytes);
  void Finish();
  // True while the lines at the top may still be kludge lines.
  bool AtTop() const { return at_top_; }
  // A whole line of text of the reader's own (code page 437), wrapped like the others.
  void AddLine(std::string_view text);

  // The text lines ready, oldest first; a line is valid until the next Add, Finish or AddLine.
  bool HasLine() const { return taken_ < ends_.size(); }
  std::string_view NextLine();
  const std::optional<std::string>& to() const { return kludge_[0]; }
  const std::optional<std::string>& from() const { return kludge_[1]; }
  const std::optional<std::string>& subject() const { return kludge_[2]; }
  // The text's lines as they came, codes and all (in code page 437, not wrapped), since Start:
  // what the reader draws in colour. HasCodes tells whether one held a code.
  bool HasCodes() const { return has_codes_ && coded_bytes_ <= kMostCodedText; }
  std::vector<std::string> TakeCodedLines();
  // The networks' message ID and the one it answers, where a kludge line at the top gives them
  // ("@MSGID: ...", "^AREPLY: ...").
  const std::optional<std::string>& ftn_msgid() const { return kludge_[3]; }
  const std::optional<std::string>& ftn_reply() const { return kludge_[4]; }

 private:
  std::size_t AddText(std::string_view bytes);  // the bytes it took, 0 for none; sets blocked_
  void Put(std::string_view run);               // a run of the current line's bytes
  bool PutBlanks();  // the blanks held back, into the line; false while lines wait to be taken
  bool Byte(unsigned char byte);  // false when it was not taken
  void LineByte(unsigned char byte);
  void EndLine();
  void Decide(bool at_line_end);
  void TextByte(unsigned char byte);
  void FlushUtf8();
  void Glyph(unsigned char byte);
  void Glyphs(std::string_view run);
  void Wrap();  // breaks the line being filled, one character too long
  void WrapEnd();
  void Reclaim();                          // empties the lines ready once all are handed out
  void KeepCoded(std::string_view bytes);  // the text as it came, into the current coded line
  void Ready(std::string_view line);

  std::array<std::string, 3> fields_;  // the header fields, trimmed
  bool utf8_ = false;
  std::int64_t blanks_ = 0;  // blanks held back: padding unless more text follows
  bool blocked_ = false;     // Add stopped for the lines ready to be taken
  bool line_open_ = false;   // the current line has received a byte
  bool at_top_ = true;
  bool deciding_ = true;  // the start of the line is held to tell a kludge line
  std::string start_;     // that start
  std::string held_;      // the start of a line that is text, on its way in
  // The line being dropped, if any: one with a header value, or another kludge line.
  enum class Kludge { kNone, kTo, kFrom, kSubject, kMsgid, kReply, kOther };
  Kludge kludge_line_ = Kludge::kNone;
  bool kludge_seen_ = false;
  std::array<std::optional<std::string>, 5> kludge_;
  // A kludge line of the networks' IDs: its kind, its value taken as a header value is.
  bool NetworkId(std::string_view word, std::string_view start);
  std::string utf8_pending_;  // an unfinished UTF-8 sequence
  std::string converted_;     // a sequence in code page 437
  std::string piece_;         // the text line being filled
  std::size_t column_ = 0;    // columns seen of the current line, for its tabs
  // A code being passed over: after ESC, inside ESC [ ..., after Ctrl-A.
  enum class Code { kNone, kEscape, kSequence, kAttribute };
  Code code_ = Code::kNone;
  bool wrapped_ = false;  // the current line has given a text line already
  // The lines as they came, end to end (the last one being filled), and where each done one
  // ends: one buffer for them all, which keeps its room from one message to the next.
  std::string coded_text_;
  std::vector<std::size_t> coded_ends_;
  std::size_t coded_bytes_ = 0;  // of the text so far, beyond the most kept: none kept
  bool has_codes_ = false;
  std::string ready_;              // the lines ready, end to end
  std::vector<std::size_t> ends_;  // where each ends in ready_
  std::size_t taken_ = 0;          // lines handed out
};

// A text file (a bulletin, a board's screen) as the reader shows a message's text: its lines
// without codes, tabs to the next eighth column, each line wrapped at 80 characters (of a line
// longer than 64 KB, its start), at most `most` of them; and, when it holds a code, the same
// lines whole drawn as the codes paint them in a grid `width` wide. A file whose lines with codes
// reach beyond kMostCodedText bytes has no grid: it shows as plain text.
struct ShownFile {
  std::vector<std::string> lines;
  std::optional<ArtGrid> art;
};
ShownFile ShownTextFile(TextIn& in, std::size_t most, int width);

}  // namespace twk
