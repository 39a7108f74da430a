// SPDX-License-Identifier: MIT
#include "formats/reply_text.h"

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

std::string Cut(std::string_view value) {
  return std::string(TrimmedView(value).substr(0, kQwkValueLimit));
}

std::string Utf8Of(std::string_view cp437) {
  return Cp437ToUtf8(cp437);
}

// A line the user typed, in code page 437: tabs to the next eighth column, no blanks at the end.
std::string TypedLine(std::string_view utf8) {
  std::string expanded;
  std::size_t column = 0;
  for (char c : Utf8ToCp437(utf8)) {
    if (c == '\t') {
      std::size_t next = (column / kTabWidth + 1) * kTabWidth;
      expanded.append(next - column, ' ');
      column = next;
    } else {
      expanded += c;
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
  reply->to = read.from;
  const std::string& subject = read.subject;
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
    reply->lines.push_back(kept.empty() ? ">" : "> " + std::string(kept));
  }
  reply->lines.emplace_back();
  return reply;
}

std::string ReplyFileText(const Reply& reply, std::string_view conference_name) {
  std::string conference = std::to_string(reply.conference);
  if (!conference_name.empty()) {
    conference = std::string(conference_name) + " (" + conference + ")";
  }
  std::string text = std::string(kTo) + Utf8Of(reply.to) + "\n" + std::string(kSubject) +
                     Utf8Of(reply.subject) + "\n" + std::string(kConference) + Utf8Of(conference) +
                     "\n\n";
  for (const std::string& line : reply.lines) {
    text += Utf8Of(line) + "\n";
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
      reply.to = Cut(Utf8ToCp437(ValueAfter(line, kTo)));
    } else if (HasLabel(line, kSubject)) {
      reply.subject = Cut(Utf8ToCp437(ValueAfter(line, kSubject)));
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
