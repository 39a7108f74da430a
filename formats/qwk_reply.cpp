// SPDX-License-Identifier: MIT
#include "formats/qwk_reply.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

#include "formats/board_info.h"
#include "formats/qwk_header.h"
#include "formats/qwk_packet.h"
#include "platform/archive.h"
#include "platform/cp437.h"
#include "platform/text_field.h"

namespace twk {

namespace {

constexpr char kPublicUnread = ' ';
constexpr char kPrivate = '*';
constexpr std::size_t kHeaderValue = qwk_header::kTo.width;  // To, From and Subject
constexpr char32_t kPi = 0x03C0;             // CP437 0xE3, the byte that ends a line
constexpr std::size_t kZipRoom = 64 * 1024;  // the archive's own bytes beside its members
constexpr std::string_view kIdDomain = "@tarnwick>";

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = UpperAscii(c);
  }
  return out;
}

// A character the text holds as itself in code page 437: printable ASCII, or a byte over 127
// other than 0xE3. The glyphs of the bytes below 32 would go as control codes.
bool HeldByCp437(char32_t c) {
  if (c < 0x80) {
    return c >= 0x20 && c != 0x7F;
  }
  auto byte = Cp437FromUnicode(c);
  return byte && *byte >= 0x80 && *byte != kQwkLineEnd;
}

// A control code is never sent as one: it goes as the glyph code page 437 shows for it.
char32_t AsText(char32_t c) {
  return c < 0x20 || c == 0x7F ? kCp437[c] : c;
}

bool AllHeld(const Reply& reply) {
  auto held = [](std::string_view text) {
    for (char32_t c : Utf8Characters(text)) {
      if (!HeldByCp437(c)) {
        return false;
      }
    }
    return true;
  };
  return held(reply.to) && held(reply.from) && held(reply.subject) &&
         std::all_of(reply.lines.begin(), reply.lines.end(), held);
}

// The ASCII boards write for a character the code page lacks in a text of code page 437:
// 0xE3 ends a line, so boards write "*" for it.
std::string AsciiFor(char32_t c) {
  switch (c) {
    case kPi:
      return "*";
    case 0x20AC:
      return "EUR";
    case 0x2022:
      return "*";
    case 0x2192:
      return "->";
    case 0x2190:
      return "<-";
    case 0x2191:
      return "^";
    case 0x2193:
      return "v";
    case 0x00B6:
      return "P";
    case 0x00A7:
      return "S";
    default:
      return AsciiStandIn(c);
  }
}

// How one reply goes to the board: in which characters, and its values and lines in them.
struct Encoded {
  bool utf8 = false;
  std::string to, from, subject;
  std::vector<std::string> lines;
  char line_end = static_cast<char>(kQwkLineEnd);
};

std::string InCharset(std::string_view text, bool utf8) {
  std::string out;
  for (char32_t c : Utf8Characters(text)) {
    c = AsText(c);
    if (utf8) {
      out += Utf8(c);
    } else if (HeldByCp437(c)) {
      out += c < 0x80 ? static_cast<char>(c) : static_cast<char>(*Cp437FromUnicode(c));
    } else {
      out += AsciiFor(c);
    }
  }
  return out;
}

// A first line the board would take for a kludge or a header line of its own.
bool BoardTakesAsHeader(std::string_view line) {
  return line.starts_with('@') || StartsFolded(line, "To:") || StartsFolded(line, "From:") ||
         StartsFolded(line, "Subject:");
}

Encoded Encode(const Reply& reply, const ReplyTarget& target) {
  Encoded encoded;
  encoded.utf8 = target.reads_headers && !AllHeld(reply);
  if (encoded.utf8) {
    encoded.line_end = '\n';
  }
  encoded.to = InCharset(reply.to, encoded.utf8);
  encoded.from = InCharset(reply.from, encoded.utf8);
  encoded.subject = InCharset(reply.subject, encoded.utf8);
  bool first = true;
  for (const std::string& line : reply.lines) {
    std::string text = InCharset(line, encoded.utf8);
    if (first && !IsBlankText(text)) {
      first = false;
      if (BoardTakesAsHeader(text)) {
        text.insert(0, 1, ' ');  // the board keeps a line's leading blanks
      }
    }
    encoded.lines.push_back(std::move(text));
  }
  return encoded;
}

// A value as far as a reader of `width` bytes takes it, never cut inside a character.
std::string CutTo(std::string_view value, std::size_t width, bool utf8) {
  if (value.size() <= width) {
    return std::string(value);
  }
  std::size_t end = width;
  while (utf8 && end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) {
    --end;
  }
  return std::string(value.substr(0, end));
}

// A value on its line, where a line end would end it early.
std::string OnItsLine(std::string_view value, char line_end) {
  std::string out(value);
  std::replace_if(
      out.begin(), out.end(), [&](char c) { return c == line_end || c == '\r' || c == '\n'; }, '?');
  return out;
}

// The text as it goes into its blocks: for a QWKE caller, the kludge lines of the values longer
// than their fields and a blank line after them; then the lines, each ended.
std::string TextBytes(const Encoded& reply, const ReplyTarget& target) {
  std::string text;
  auto line = [&](std::string_view value) {
    text += OnItsLine(value, reply.line_end);
    text += reply.line_end;
  };
  bool kludges = false;
  for (auto [label, value] : {std::pair<std::string_view, const std::string&>{"To: ", reply.to},
                              {"Subject: ", reply.subject}}) {
    if (target.qwke && value.size() > kHeaderValue) {
      line(std::string(label) + CutTo(value, kHeadersValueLimit, reply.utf8));
      kludges = true;
    }
  }
  if (kludges) {
    line("");
  }
  for (const std::string& text_line : reply.lines) {
    line(text_line);
  }
  return text;
}

std::string HeaderBlock(const Reply& reply, const Encoded& encoded, std::size_t blocks) {
  using namespace qwk_header;
  std::string block(kLength, ' ');
  auto put = [&](RecordField field, std::string_view value) {
    PutFixed(block.data() + field.at, CutTo(value, field.width, encoded.utf8), field.width);
  };
  block[kStatus.at] = reply.is_private ? kPrivate : kPublicUnread;
  // Boards read the conference from the number field, left-justified, or from the conference
  // field.
  put(kNumber, std::to_string(reply.conference));
  put(kDate, reply.date);
  put(kTime, reply.time);
  put(kTo, encoded.to);
  put(kFrom, encoded.from);
  put(kSubject, encoded.subject);
  put(kRepliedTo, reply.replied_to);
  put(kBlockCount, std::to_string(blocks));
  block[kActive.at] = static_cast<char>(kActiveMark);
  block[kConference.at] = static_cast<char>(reply.conference & 0xFF);
  block[kConference.at + 1] = static_cast<char>((reply.conference >> 8) & 0xFF);
  return block;
}

// A reply's header block and text blocks.
std::string ReplyBlocks(const Reply& reply, const Encoded& encoded, const ReplyTarget& target) {
  std::string text = TextBytes(encoded, target);
  std::size_t blocks = (text.size() + kPacketBlock - 1) / kPacketBlock;
  text.resize(blocks * kPacketBlock, ' ');
  return HeaderBlock(reply, encoded, blocks + 1) + text;
}

// A reply's section of HEADERS.DAT, for its header block at `offset`.
std::string ReplySection(const Reply& reply, const Encoded& encoded, std::string_view bbs_id,
                         std::size_t offset);

std::string Hex(std::size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%zx", value);
  return text;
}

std::string ReplySection(const Reply& reply, const Encoded& encoded, std::string_view bbs_id,
                         std::size_t offset) {
  std::string bytes = "[" + Hex(offset) + "]\r\n";
  auto line = [&](std::string_view key, std::string_view value) {
    bytes += std::string(key) + ": " +
             CutTo(OnItsLine(value, '\n'), kHeadersValueLimit, encoded.utf8) + "\r\n";
  };
  line("Message-ID", MessageIdOf(reply, bbs_id));
  if (!reply.in_reply_to.empty()) {
    line("In-Reply-To", reply.in_reply_to);
  }
  line("To", encoded.to);
  line("Sender", encoded.from);
  line("Subject", encoded.subject);
  if (encoded.utf8) {
    line("Utf8", "true");
  } else {
    line("X-FTN-CHRS", "CP437 2");
  }
  return bytes + "\r\n";
}

// The id a Message-ID of ours holds, or nothing.
std::string IdOfMessageId(std::string_view message_id) {
  if (!message_id.starts_with('<') || !message_id.ends_with(kIdDomain)) {
    return {};
  }
  // The domain begins with '@', so it can't overlap the '<', and the length here never drops below
  // zero. "<ID.BOARD@tarnwick>" leaves "ID.BOARD", and the cut at the first point leaves "ID".
  std::string_view inner = message_id.substr(1, message_id.size() - 1 - kIdDomain.size());
  return std::string(inner.substr(0, inner.find('.')));
}

std::string FieldText(std::string_view record, RecordField field) {
  return std::string(TrimmedView(field.In(record)));
}

}  // namespace

std::string NewReplyId() {
  using namespace std::chrono;
  auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  std::random_device random;
  char text[32];
  // Thirteen hex digits of microseconds and four random ones make 17 characters. They hold no
  // point, which IdOfMessageId relies on to find where the id ends.
  std::snprintf(text, sizeof text, "%013llx%04x", static_cast<unsigned long long>(now),
                static_cast<unsigned>(random() & 0xFFFF));
  return text;
}

std::string MessageIdOf(const Reply& reply, std::string_view bbs_id) {
  return "<" + reply.id + "." + Upper(bbs_id) + std::string(kIdDomain);
}

std::string ReplyMessagesName(std::string_view bbs_id) {
  return Upper(bbs_id) + ".MSG";
}

std::string ReplyMessages(std::string_view bbs_id, std::span<const Reply> replies,
                          const ReplyTarget& target) {
  std::string bytes = Fixed(Upper(bbs_id), kPacketBlock);
  for (const Reply& reply : replies) {
    bytes += ReplyBlocks(reply, Encode(reply, target), target);
  }
  return bytes;
}

std::string ReplyHeaders(std::string_view bbs_id, std::span<const Reply> replies,
                         const ReplyTarget& target) {
  std::string bytes;
  std::size_t offset = kPacketBlock;
  for (const Reply& reply : replies) {
    Encoded encoded = Encode(reply, target);
    bytes += ReplySection(reply, encoded, bbs_id, offset);
    offset += ReplyBlocks(reply, encoded, target).size();
  }
  return bytes;
}

InputFile WriteReplyPacket(const std::string& directory, std::string_view bbs_id,
                           std::span<const Reply> replies, const ReplyTarget& target,
                           std::string_view to_door) {
  std::string messages = ReplyMessages(bbs_id, replies, target);
  std::string headers = ReplyHeaders(bbs_id, replies, target);
  std::vector<ArchiveMember> members{{ReplyMessagesName(bbs_id), messages},
                                     {"HEADERS.DAT", headers}};
  if (!to_door.empty()) {
    members.push_back({"TODOOR.EXT", to_door});
  }
  return WriteZip(directory, Upper(bbs_id) + ".REP", members);
}

std::size_t RepliesThatFit(std::string_view bbs_id, std::span<const Reply> replies,
                           const ReplyTarget& target) {
  // The members' bytes bound the archive's, the room for its own aside: deflate never grows
  // data by more than a few bytes in a thousand.
  std::size_t size = kPacketBlock + kZipRoom;
  std::size_t offset = kPacketBlock;
  for (std::size_t n = 0; n < replies.size(); ++n) {
    Encoded encoded = Encode(replies[n], target);
    std::size_t blocks = ReplyBlocks(replies[n], encoded, target).size();
    size += blocks + ReplySection(replies[n], encoded, bbs_id, offset).size();
    offset += blocks;
    if (size > kReplyPacketLimit) {
      return n;
    }
  }
  return replies.size();
}

ReplyTarget ReplyTargetOf(const std::optional<BoardInfo>& info) {
  if (!info) {
    return {};
  }
  return {.qwke = info->qwke, .reads_headers = SameFolded(info->control_name, "SBBS")};
}

bool NeedsAsciiStandIns(const Reply& reply, const ReplyTarget& target) {
  return !target.reads_headers && !AllHeld(reply);
}

ReplyPacket ReadReplyPacket(InputFile input, const std::string& directory) {
  std::string name = input.name();
  std::optional<MemberFile> messages;
  std::optional<MemberFile> headers;
  try {
    ArchiveIn archive(std::move(input), directory);
    while (auto member = archive.NextMember()) {
      if (member->size() > 4 && SameFolded(member->substr(member->size() - 4), ".MSG")) {
        messages.emplace(archive.Extract());
      } else if (SameFolded(*member, "HEADERS.DAT")) {
        headers.emplace(archive.Extract());
      }
    }
  } catch (const ArchiveError& e) {
    throw PacketError("Damaged archive", name, e.what());
  }
  if (!messages) {
    throw PacketError("No .MSG", name, "the archive holds no <QWKID>.MSG");
  }
  ReplyPacket packet;
  std::string first(kPacketBlock, '\0');
  first.resize(messages->ReadAt(first.data(), first.size(), 0));
  packet.bbs_id = TrimmedView(first);
  PacketMessages read(PacketControl{}, &*messages, headers ? &*headers : nullptr, false);
  while (auto header = read.NextMessage()) {
    Reply& reply = packet.replies.emplace_back();
    std::string_view record = read.record();
    if (read.section() && read.section()->message_id) {
      reply.id = IdOfMessageId(*read.section()->message_id);
    }
    reply.conference = header->conference;
    reply.to = Cp437ToUtf8(header->to);
    reply.from = Cp437ToUtf8(header->from);
    reply.subject = Cp437ToUtf8(header->subject);
    reply.replied_to = FieldText(record, qwk_header::kRepliedTo);
    reply.date = header->date;
    reply.time = FieldText(record, qwk_header::kTime);
    reply.is_private = !record.empty() && record[0] == kPrivate;
    while (auto line = read.NextText()) {
      reply.lines.push_back(Cp437ToUtf8(*line));
    }
  }
  return packet;
}

}  // namespace twk
