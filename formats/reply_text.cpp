// SPDX-License-Identifier: MIT
#include "formats/reply_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "formats/board_info.h"
#include "formats/lead_lines.h"
#include "formats/message_details.h"
#include "formats/message_text.h"
#include "platform/cp437.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Makes a draft reply from a message, writes the draft as a plain text file, reads the edited file
// back, and says in words why a reply cannot go to its board. ReplyTo gets its conference through
// NewMessageBeside and then adds the quoted text. ReplyFileText and ReadReplyFile share the labels
// below, so what one writes the other finds. Message text comes in as code page 437 and is UTF-8
// from the draft on. An empty string from CannotWriteIn or WaitsFor means no objection.
constexpr std::string_view kTo = "To: ";
constexpr std::string_view kSubject = "Subject: ";
constexpr std::string_view kConference = "Conference: ";
constexpr std::size_t kTabWidth = 8;
constexpr std::size_t kQuoteWidth = 79;  // the columns a quoted line takes at most
constexpr std::string_view kPrivate = "Private: ";

// A value as far as a board reads it from HEADERS.DAT, never cut inside a character.
std::string Cut(std::string_view value) {
  std::string_view kept = TrimmedView(value);
  std::size_t end = std::min(kept.size(), kHeadersValueLimit);
  // UTF-8 continuation bytes have the form 10xxxxxx. With a limit of 10 and a two-byte character
  // at bytes 9 and 10, the end steps back to 9 and the character is left out whole. At the full
  // length there is no byte to test.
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
      // A tab at column 3 fills up to 8 and one at column 8 up to 16, so it gives at least one
      // blank. Columns count characters, not bytes.
      std::size_t next = (column / kTabWidth + 1) * kTabWidth;
      expanded.append(next - column, ' ');
      column = next;
    } else if (c >= 0x20 && c != 0x7F) {
      expanded += Utf8(c);
      ++column;
    }
  }
  // For a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0: the result is
  // empty.
  return expanded.substr(0, expanded.find_last_not_of(' ') + 1);
}

// A quoted line: "> " and the line ("> DV> " where it quotes already, its initials kept), wrapped
// at the last blank within 79 columns, each piece under the same mark.
std::vector<std::string> Quoted(std::string_view line) {
  if (line.empty()) {
    return {">"};
  }
  std::u32string text = Utf8Characters(line);
  std::size_t mark = 0;
  std::size_t gt = text.find(U'>');
  // In "DV> hi" the '>' is at 2 and only letters precede it, so it is a mark; in "a -> b" the '-'
  // rules it out. The test against 0x80 comes first because isalpha is undefined for values beyond
  // a byte.
  if (gt != std::u32string::npos && gt <= 4 &&
      std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(gt), [](char32_t c) {
        return c == U' ' || (c < 0x80 && std::isalpha(static_cast<int>(c)));
      })) {
    mark = gt + 1;  // " DV>" or ">": a line that quotes already
    while (mark < text.size() && text[mark] == U' ') {
      ++mark;
    }
  }
  std::u32string prefix = U"> " + text.substr(0, mark);
  std::u32string rest = text.substr(mark);
  std::vector<std::string> out;
  // A plain "> " leaves 77 columns for text. The comparison keeps the unsigned subtraction from
  // wrapping under a very long mark, where pieces of 10 characters run past the width instead.
  const std::size_t room = kQuoteWidth > prefix.size() + 10 ? kQuoteWidth - prefix.size() : 10;
  // The body runs once even with no text after the mark, so a quoted "DV>" keeps its line.
  do {
    std::size_t cut = rest.size();
    if (cut > room) {
      // The search includes position `room` itself, so a piece that fills the room exactly before
      // a blank stays whole. With no blank, or one only at 0, the word is cut, so that each turn
      // takes something and the loop ends.
      std::size_t blank = rest.rfind(U' ', room);
      cut = blank == std::u32string::npos || blank == 0 ? room : blank;
    }
    std::u32string piece = prefix + rest.substr(0, cut);
    std::string utf8;
    for (char32_t c : piece) {
      utf8 += Utf8(c);
    }
    out.push_back(utf8.substr(0, utf8.find_last_not_of(' ') + 1));
    rest = rest.substr(cut);
    while (!rest.empty() && rest.front() == U' ') {
      rest.erase(rest.begin());
    }
  } while (!rest.empty());
  return out;
}

// The label's last blank is left out of the comparison, so "to:Ann" counts as well as "To: Ann".
bool HasLabel(std::string_view line, std::string_view label) {
  return StartsFolded(line, label.substr(0, label.size() - 1));
}

// Call this only after HasLabel has matched: substr throws when the line is shorter than the
// label.
std::string_view ValueAfter(std::string_view line, std::string_view label) {
  return line.substr(label.size() - 1);  // the blank after the colon is trimmed with the rest
}

}  // namespace

std::string ConferenceNameOf(std::span<const std::string> text) {
  auto conference = text.empty() ? std::nullopt : ParseConferenceLine(text[0]);
  return conference ? conference->name : std::string();
}

Reply NewMessageIn(int number, const std::optional<BoardInfo>& info) {
  Reply reply;
  reply.conference = number;
  // E-mail has no one to default to; WaitsFor holds the message until a person is named.
  reply.to = info && IsEmailConference(*info, number) ? "" : "All";
  return reply;
}

std::optional<Reply> NewMessageBeside(std::span<const std::string> text,
                                      const std::optional<BoardInfo>& info) {
  auto conference = text.empty() ? std::nullopt : ParseConferenceLine(text[0]);
  if (!conference) {
    return std::nullopt;
  }
  return NewMessageIn(conference->number, info);
}

std::optional<Reply> ReplyTo(const MessageRecord& message, std::span<const std::string> text,
                             const MessageDetails* details) {
  // No board information is passed, so To starts as "All"; the sender replaces it below.
  std::optional<Reply> reply = NewMessageBeside(text);
  if (!reply) {
    return std::nullopt;
  }
  ReadLead read = ReadLeadLines(text, message, details);
  std::size_t lead = read.count;
  // The message's details win where they have a value, and the lead lines of the text fill in
  // otherwise.
  reply->to = Cp437ToUtf8(details != nullptr && !details->from.empty() ? details->from : read.from);
  const std::string subject = Cp437ToUtf8(
      details != nullptr && !details->subject.empty() ? details->subject : read.subject);
  // An existing "Re:" in any case is not doubled. The cut comes last, so an added "Re: " counts
  // towards the limit.
  reply->subject = Cut(StartsFolded(subject, "Re:") ? subject : "Re: " + subject);
  reply->replied_to = TrimmedView(message.number);
  if (details != nullptr) {
    reply->is_private = details->Private();
    reply->in_reply_to = details->message_id;
  }
  reply->lines.push_back("On " + std::string(TrimmedView(message.date)) + " " + reply->to +
                         " wrote:");
  std::vector<std::string> quoted(text.begin() + static_cast<std::ptrdiff_t>(lead), text.end());
  // Blank lines at the end go before quoting, or each would become a line with a bare ">".
  while (!quoted.empty() && IsBlankText(quoted.back())) {
    quoted.pop_back();
  }
  for (const std::string& line : quoted) {
    std::string_view kept = std::string_view(line).substr(0, line.find_last_not_of(' ') + 1);
    for (std::string& wrapped : Quoted(Cp437ToUtf8(kept))) {
      reply->lines.push_back(std::move(wrapped));
    }
  }
  reply->lines.emplace_back();
  return reply;
}

bool IsEmailConference(const BoardInfo& info, int number) {
  // Only conference 0 can be e-mail: either the board information says so or the board is
  // Synchronet.
  return number == 0 && (info.IsEmail(0) || SameFolded(info.control_name, "SBBS"));
}

std::string CannotWriteIn(const std::optional<BoardInfo>& info, int number, bool reply) {
  if (!info) {
    return {};
  }
  std::string conference = "conference " + std::to_string(number);
  // A board file that lists no conference (none came in CONTROL.DAT) says nothing of them.
  bool listed = info->conferences.empty() ||
                std::any_of(info->conferences.begin(), info->conferences.end(),
                            [&](const BoardConference& c) { return c.number == number; });
  if (!listed) {
    return conference + " is not on the board";
  }
  if (info->ReadOnly(number)) {
    return conference + " is read-only for you";
  }
  const BoardArea* area = info->Area(number);
  // The flag stops new messages only; an answer passes.
  if (!reply && area != nullptr && area->flags.find('P') != std::string::npos) {
    return conference + " takes private messages only (R answers one)";
  }
  return {};
}

std::string WaitsFor(const Reply& reply, const std::optional<BoardInfo>& info) {
  if (IsBlankText(reply.subject)) {
    return "no subject";
  }
  if (std::string refused = CannotWriteIn(info, reply.conference, true); !refused.empty()) {
    return refused;
  }
  bool to_nobody = IsBlankText(reply.to) || SameFolded(TrimmedView(reply.to), "All");
  // E-mail is settled here, whatever the private flag says.
  if (info && IsEmailConference(*info, reply.conference)) {
    return to_nobody ? "e-mail needs a person in To" : "";
  }
  if (reply.is_private && to_nobody) {
    return "a private message needs a person in To";
  }
  if (reply.is_private && info) {
    // Without TOREADER.EXT the board says nothing of its conferences: private only in e-mail.
    bool allowed = info->qwke ? info->PrivateAllowed(reply.conference) : reply.conference == 0;
    if (!allowed) {
      return "no private messages in conference " + std::to_string(reply.conference);
    }
  }
  return {};
}

std::string ReplyFileText(const Reply& reply, std::string_view conference_name) {
  std::string conference = std::to_string(reply.conference);
  if (!conference_name.empty()) {
    conference = std::string(conference_name) + " (" + conference + ")";
  }
  // The empty line after the labels ends them for ReadReplyFile, so a text that begins with "To:"
  // is not taken for a label.
  std::string text = std::string(kTo) + reply.to + "\n" + std::string(kSubject) + reply.subject +
                     "\n" + std::string(kConference) + Cp437ToUtf8(conference) + "\n" +
                     std::string(kPrivate) + (reply.is_private ? "yes" : "no") + "\n\n";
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
  // Starting from the draft keeps what the file does not show, such as the board and the message
  // answered, and the value of any label line the user deleted.
  Reply reply = draft;
  std::size_t n = 0;
  // Labels may come in any order, and of two alike the later one wins. The first other line, even
  // an empty one, ends them, and `n` carries on from there into the text.
  for (; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (HasLabel(line, kTo)) {
      reply.to = Cut(TypedLine(ValueAfter(line, kTo)));
    } else if (HasLabel(line, kSubject)) {
      reply.subject = Cut(TypedLine(ValueAfter(line, kSubject)));
    } else if (HasLabel(line, kPrivate)) {
      std::string_view value = TrimmedView(ValueAfter(line, kPrivate));
      reply.is_private = SameFolded(value, "yes") || SameFolded(value, "y");
    } else if (HasLabel(line, kConference)) {
      std::string value(TrimmedView(Utf8ToCp437(ValueAfter(line, kConference))));
      // The prefix gives the value the form of a message's conference line, so "General (12)" is
      // read by the same parser. If that fails, the draft's conference stays and the flag reports
      // it.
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
  // This also takes away the empty line that ReplyFileText puts after the labels.
  while (!reply.lines.empty() && reply.lines.front().empty()) {
    reply.lines.erase(reply.lines.begin());
  }
  while (!reply.lines.empty() && reply.lines.back().empty()) {
    reply.lines.pop_back();
  }
  // With no text left the reply is not handed over, whatever the labels said.
  if (!reply.lines.empty()) {
    edited.reply = std::move(reply);
  }
  return edited;
}

}  // namespace twk
