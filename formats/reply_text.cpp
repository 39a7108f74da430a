// SPDX-License-Identifier: MIT
#include "formats/reply_text.h"

#include <algorithm>
#include <vector>

#include "formats/lead_lines.h"
#include "formats/message_text.h"
#include "platform/cp437.h"
#include "platform/text_field.h"

namespace twk {

namespace {

constexpr std::string_view kTo = "To: ";
constexpr std::string_view kSubject = "Subject: ";
constexpr std::string_view kConference = "Conference: ";
constexpr std::size_t kTabWidth = 8;

// A value as far as a board reads it from HEADERS.DAT, never cut inside a character.
std::string Cut(std::string_view value) {
  std::string_view kept = TrimmedView(value);
  std::size_t end = std::min(kept.size(), kReplyValueLimit);
  while (end < kept.size() && end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) {
    --end;
  }
  return std::string(kept.substr(0, end));
}

// A line the user typed, as typed: tabs to the next eighth column, no other control code, no
// blanks at the end.
std::string TypedLine(std::string_view utf8) {
  std::string expanded;
  std::size_t column = 0;
  for (char32_t c : Utf8Characters(utf8)) {
    if (c == '\t') {
      std::size_t next = (column / kTabWidth + 1) * kTabWidth;
      expanded.append(next - column, ' ');
      column = next;
    } else if (c >= 0x20 && c != 0x7F) {
      expanded += Utf8(c);
      ++column;
    }
  }
  return expanded.substr(0, expanded.find_last_not_of(' ') + 1);
}

bool HasLabel(std::string_view line, std::string_view label) {
  return StartsFolded(line, label.substr(0, label.size() - 1));
}

std::string_view ValueAfter(std::string_view line, std::string_view label) {
  return line.substr(label.size() - 1);  // the blank after the colon is trimmed with the rest
}

}  // namespace

std::string ConferenceNameOf(std::span<const std::string> text) {
  auto conference = text.empty() ? std::nullopt : ParseConferenceLine(text[0]);
  return conference ? conference->name : std::string();
}

std::optional<Reply> NewMessageBeside(std::span<const std::string> text) {
  auto conference = text.empty() ? std::nullopt : ParseConferenceLine(text[0]);
  if (!conference) {
    return std::nullopt;
  }
  Reply reply;
  reply.conference = conference->number;
  reply.to = "All";
  return reply;
}

std::optional<Reply> ReplyTo(const MessageRecord& message, std::span<const std::string> text,
                             const MessageDetails* details) {
  std::optional<Reply> reply = NewMessageBeside(text);
  if (!reply) {
    return std::nullopt;
  }
  ReadLead read = ReadLeadLines(text, message, details);
  std::size_t lead = read.count;
  reply->to = Cp437ToUtf8(read.from);
  const std::string subject = Cp437ToUtf8(read.subject);
  reply->subject = Cut(StartsFolded(subject, "Re:") ? subject : "Re: " + subject);
  reply->replied_to = TrimmedView(message.number);
  reply->lines.push_back("On " + std::string(TrimmedView(message.date)) + " " + reply->to +
                         " wrote:");
  std::vector<std::string> quoted(text.begin() + static_cast<std::ptrdiff_t>(lead), text.end());
  while (!quoted.empty() && IsBlankText(quoted.back())) {
    quoted.pop_back();
  }
  for (const std::string& line : quoted) {
    std::string_view kept = std::string_view(line).substr(0, line.find_last_not_of(' ') + 1);
    reply->lines.push_back(kept.empty() ? ">" : "> " + Cp437ToUtf8(kept));
  }
  reply->lines.emplace_back();
  return reply;
}

std::string ReplyFileText(const Reply& reply, std::string_view conference_name) {
  std::string conference = std::to_string(reply.conference);
  if (!conference_name.empty()) {
    conference = std::string(conference_name) + " (" + conference + ")";
  }
  std::string text = std::string(kTo) + reply.to + "\n" + std::string(kSubject) + reply.subject +
                     "\n" + std::string(kConference) + Cp437ToUtf8(conference) + "\n\n";
  for (const std::string& line : reply.lines) {
    text += line + "\n";
  }
  return text;
}

EditedReply ReadReplyFile(std::string_view file, const Reply& draft) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  EditedReply edited;
  Reply reply = draft;
  std::size_t n = 0;
  for (; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (HasLabel(line, kTo)) {
      reply.to = Cut(TypedLine(ValueAfter(line, kTo)));
    } else if (HasLabel(line, kSubject)) {
      reply.subject = Cut(TypedLine(ValueAfter(line, kSubject)));
    } else if (HasLabel(line, kConference)) {
      std::string value(TrimmedView(Utf8ToCp437(ValueAfter(line, kConference))));
      auto conference = ParseConferenceLine("Conf: " + value);
      if (conference) {
        reply.conference = conference->number;
      } else {
        edited.conference_kept = true;
      }
    } else {
      break;
    }
  }
  if (reply.to.empty()) {
    reply.to = "All";
  }
  reply.lines.clear();
  for (; n < lines.size(); ++n) {
    reply.lines.push_back(TypedLine(lines[n]));
  }
  while (!reply.lines.empty() && reply.lines.front().empty()) {
    reply.lines.erase(reply.lines.begin());
  }
  while (!reply.lines.empty() && reply.lines.back().empty()) {
    reply.lines.pop_back();
  }
  if (!reply.lines.empty()) {
    edited.reply = std::move(reply);
  }
  return edited;
}

}  // namespace twk
