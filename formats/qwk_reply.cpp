// SPDX-License-Identifier: MIT
#include "formats/qwk_reply.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

#include "formats/qwk_header.h"
#include "formats/qwk_packet.h"
#include "platform/archive.h"
#include "platform/text_field.h"

namespace twk {

namespace {

constexpr char kPublicUnread = ' ';
constexpr std::size_t kHeaderValue = qwk_header::kTo.width;  // To, From and Subject
constexpr std::string_view kIdDomain = "@tarnwick>";

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = UpperAscii(c);
  }
  return out;
}

// A value in the text, where the byte that ends a line would end it early.
std::string InText(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) == kQwkLineEnd) {
      c = '?';
    }
  }
  return out;
}

// The text of a reply as it goes into its blocks: the kludge lines of the values longer than
// their fields and a blank line after them, then the lines, each ended by 0xE3.
std::string TextBytes(const Reply& reply) {
  std::string text;
  auto line = [&text](std::string_view value) {
    text += InText(value);
    text += static_cast<char>(kQwkLineEnd);
  };
  bool kludges = false;
  for (auto [label, value] : {std::pair<std::string_view, const std::string&>{"To: ", reply.to},
                              {"From: ", reply.from},
                              {"Subject: ", reply.subject}}) {
    if (value.size() > kHeaderValue) {
      line(std::string(label) + value);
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

std::string HeaderBlock(const Reply& reply, std::size_t blocks) {
  using namespace qwk_header;
  std::string block(kLength, ' ');
  auto put = [&block](RecordField field, std::string_view value) {
    PutFixed(block.data() + field.at, value, field.width);
  };
  block[kStatus.at] = kPublicUnread;
  // Boards read the conference from the number field, left-justified, or from the conference
  // field.
  put(kNumber, std::to_string(reply.conference));
  put(kDate, reply.date);
  put(kTime, reply.time);
  put(kTo, reply.to);
  put(kFrom, reply.from);
  put(kSubject, reply.subject);
  put(kRepliedTo, reply.replied_to);
  put(kBlockCount, std::to_string(blocks));
  block[kActive.at] = static_cast<char>(kActiveMark);
  block[kConference.at] = static_cast<char>(reply.conference & 0xFF);
  block[kConference.at + 1] = static_cast<char>((reply.conference >> 8) & 0xFF);
  return block;
}

std::string Hex(std::size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%zx", value);
  return text;
}

// The id a Message-ID of ours holds, or nothing.
std::string IdOfMessageId(std::string_view message_id) {
  if (!message_id.starts_with('<') || !message_id.ends_with(kIdDomain)) {
    return {};
  }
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

std::string ReplyMessages(std::string_view bbs_id, std::span<const Reply> replies) {
  std::string bytes = Fixed(Upper(bbs_id), kPacketBlock);
  for (const Reply& reply : replies) {
    std::string text = TextBytes(reply);
    std::size_t blocks = (text.size() + kPacketBlock - 1) / kPacketBlock;
    text.resize(blocks * kPacketBlock, ' ');
    bytes += HeaderBlock(reply, blocks + 1);
    bytes += text;
  }
  return bytes;
}

std::string ReplyHeaders(std::string_view bbs_id, std::span<const Reply> replies) {
  std::string bytes;
  std::size_t offset = kPacketBlock;
  for (const Reply& reply : replies) {
    bytes += "[" + Hex(offset) + "]\r\n";
    bytes += "Message-ID: " + MessageIdOf(reply, bbs_id) + "\r\n";
    bytes += "To: " + reply.to + "\r\n";
    bytes += "Sender: " + reply.from + "\r\n";
    bytes += "Subject: " + reply.subject + "\r\n\r\n";
    std::size_t text = TextBytes(reply).size();
    offset += (1 + (text + kPacketBlock - 1) / kPacketBlock) * kPacketBlock;
  }
  return bytes;
}

InputFile WriteReplyPacket(const std::string& directory, std::string_view bbs_id,
                           std::span<const Reply> replies, std::string_view to_door) {
  std::string messages = ReplyMessages(bbs_id, replies);
  std::string headers = ReplyHeaders(bbs_id, replies);
  std::vector<ArchiveMember> members{{ReplyMessagesName(bbs_id), messages},
                                     {"HEADERS.DAT", headers}};
  if (!to_door.empty()) {
    members.push_back({"TODOOR.EXT", to_door});
  }
  return WriteZip(directory, Upper(bbs_id) + ".REP", members);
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
    reply.to = header->to;
    reply.from = header->from;
    reply.subject = header->subject;
    reply.replied_to = FieldText(record, qwk_header::kRepliedTo);
    reply.date = header->date;
    reply.time = FieldText(record, qwk_header::kTime);
    while (auto line = read.NextText()) {
      reply.lines.emplace_back(*line);
    }
  }
  return packet;
}

}  // namespace twk
