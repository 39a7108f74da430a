// SPDX-License-Identifier: MIT
#include "formats/reply_store.h"

#include <algorithm>
#include <functional>

#include "formats/labelled_lines.h"
#include "platform/text_field.h"

namespace twk {

namespace {

std::optional<Reply> DecodeReply(LabelledLines& lines) {
  Reply reply;
  auto id = lines.Value("Reply: ");
  auto conference = lines.Value("Conference: ");
  auto to = lines.Value("To: ");
  auto from = lines.Value("From: ");
  auto subject = lines.Value("Subject: ");
  auto replied_to = lines.Value("Replied-To: ");
  auto written = lines.Value("Written: ");
  auto count = lines.Value("Lines: ");
  long long number = WholeNumber(conference);
  long long line_count = WholeNumber(count);
  if (!id || id->empty() || number < 0 || number > 65535 || !to || !from || !subject ||
      !replied_to || !written || written->size() != 14 || (*written)[8] != ' ' || line_count < 0) {
    return std::nullopt;
  }
  reply.id = std::move(*id);
  reply.conference = static_cast<int>(number);
  reply.to = std::move(*to);
  reply.from = std::move(*from);
  reply.subject = std::move(*subject);
  reply.replied_to = std::move(*replied_to);
  reply.date = written->substr(0, 8);
  reply.time = written->substr(9);
  for (long long i = 0; i < line_count; ++i) {
    auto line = lines.Next();
    if (!line) {
      return std::nullopt;
    }
    reply.lines.emplace_back(*line);
  }
  return reply;
}

// "ADD", "DROP", "ADD -N" into the change; false for any other text.
bool ReadAction(std::string_view action, ConferenceChange& change) {
  using Kind = ConferenceChange::Kind;
  if (action == "ADD" || action == "DROP") {
    change.kind = action == "ADD" ? Kind::kAdd : Kind::kDrop;
    return true;
  }
  if (!action.starts_with("ADD -")) {
    return false;
  }
  long long count = WholeNumber(std::string(action.substr(5)));
  if (count < 1 || count > kMostAgain) {
    return false;
  }
  change.kind = Kind::kAddLast;
  change.count = static_cast<int>(count);
  return true;
}

std::optional<ConferenceChange> DecodeChange(LabelledLines& lines) {
  ConferenceChange change;
  auto id = lines.Value("Change: ");
  long long number = WholeNumber(lines.Value("Conference: "));
  auto action = lines.Value("Action: ");
  if (!id || id->empty() || number < 0 || number > 65535 || !action ||
      !ReadAction(*action, change)) {
    return std::nullopt;
  }
  change.id = std::move(*id);
  change.conference = static_cast<int>(number);
  return change;
}

WaitingEntries Decoded(const std::string& name, std::string_view bytes) {
  auto waiting = DecodeWaiting(bytes);
  if (!waiting) {
    throw DamagedReplies(name);
  }
  return std::move(*waiting);
}

// One change of what waits for the board, under the file's lock: `change` gets it and answers
// whether it is to be written back.
void ChangeWaiting(Dos& dos, std::string_view key, bool create,
                   const std::function<bool(WaitingEntries&)>& change) {
  std::string name = ReplyStoreName(key);
  ChangeLabelledFile(dos, name, create,
                     [&](const std::string& bytes) -> std::optional<std::string> {
                       WaitingEntries waiting = Decoded(name, bytes);
                       if (!change(waiting)) {
                         return std::nullopt;
                       }
                       return EncodeWaiting(waiting);
                     });
}

}  // namespace

std::string ReplyStoreName(std::string_view key) {
  return std::string(key) + ".OUT";
}

std::string ChangeAction(const ConferenceChange& change) {
  switch (change.kind) {
    case ConferenceChange::Kind::kAdd:
      return "ADD";
    case ConferenceChange::Kind::kDrop:
      return "DROP";
    case ConferenceChange::Kind::kAddLast:
      break;
  }
  return "ADD -" + std::to_string(change.count);
}

std::string EncodeWaiting(const WaitingEntries& waiting) {
  std::string bytes;
  for (const Reply& reply : waiting.replies) {
    AddLabelled(bytes, "Reply: ", reply.id);
    AddLabelled(bytes, "Conference: ", std::to_string(reply.conference));
    AddLabelled(bytes, "To: ", reply.to);
    AddLabelled(bytes, "From: ", reply.from);
    AddLabelled(bytes, "Subject: ", reply.subject);
    AddLabelled(bytes, "Replied-To: ", reply.replied_to);
    AddLabelled(bytes, "Written: ", Fixed(reply.date, 8) + " " + Fixed(reply.time, 5));
    AddLabelled(bytes, "Lines: ", std::to_string(reply.lines.size()));
    for (const std::string& text : reply.lines) {
      AddLabelled(bytes, "", text);
    }
  }
  for (const ConferenceChange& change : waiting.changes) {
    AddLabelled(bytes, "Change: ", change.id);
    AddLabelled(bytes, "Conference: ", std::to_string(change.conference));
    AddLabelled(bytes, "Action: ", ChangeAction(change));
  }
  return bytes;
}

std::optional<WaitingEntries> DecodeWaiting(std::string_view bytes) {
  WaitingEntries waiting;
  LabelledLines lines(bytes);
  while (!lines.AtEnd()) {
    if (lines.NextIs("Change: ")) {
      auto change = DecodeChange(lines);
      if (!change) {
        return std::nullopt;
      }
      waiting.changes.push_back(std::move(*change));
      continue;
    }
    auto reply = DecodeReply(lines);
    if (!reply) {
      return std::nullopt;
    }
    waiting.replies.push_back(std::move(*reply));
  }
  return waiting;
}

std::string EncodeReplies(std::span<const Reply> replies) {
  return EncodeWaiting({{replies.begin(), replies.end()}, {}});
}

std::optional<std::vector<Reply>> DecodeReplies(std::string_view bytes) {
  auto waiting = DecodeWaiting(bytes);
  if (!waiting || !waiting->changes.empty()) {
    return std::nullopt;
  }
  return std::move(waiting->replies);
}

WaitingEntries WaitingForBoard(Dos& dos, std::string_view key) {
  std::string name = ReplyStoreName(key);
  std::optional<std::string> bytes = ReadLabelledFile(dos, name);
  return bytes ? Decoded(name, *bytes) : WaitingEntries{};
}

std::vector<Reply> WaitingReplies(Dos& dos, std::string_view key) {
  return WaitingForBoard(dos, key).replies;
}

std::vector<ConferenceChange> WaitingChanges(Dos& dos, std::string_view key) {
  return WaitingForBoard(dos, key).changes;
}

void KeepReply(Dos& dos, std::string_view key, const Reply& reply, std::string_view replaces) {
  ChangeWaiting(dos, key, true, [&](WaitingEntries& waiting) {
    auto same = std::find_if(waiting.replies.begin(), waiting.replies.end(),
                             [&](const Reply& w) { return !replaces.empty() && w.id == replaces; });
    if (same != waiting.replies.end()) {
      *same = reply;
    } else {
      waiting.replies.push_back(reply);
    }
    return true;
  });
}

void DeleteReply(Dos& dos, std::string_view key, std::string_view id) {
  ChangeWaiting(dos, key, false, [&](WaitingEntries& waiting) {
    return std::erase_if(waiting.replies, [&](const Reply& w) { return w.id == id; }) > 0;
  });
}

std::size_t RemoveSentReplies(Dos& dos, std::string_view key, std::span<const Reply> sent) {
  std::size_t removed = 0;
  ChangeWaiting(dos, key, false, [&](WaitingEntries& waiting) {
    removed = std::erase_if(waiting.replies, [&](const Reply& w) {
      return std::find(sent.begin(), sent.end(), w) != sent.end();
    });
    return removed > 0;
  });
  return removed;
}

void KeepChange(Dos& dos, std::string_view key, const ConferenceChange& change) {
  ChangeWaiting(dos, key, true, [&](WaitingEntries& waiting) {
    auto same =
        std::find_if(waiting.changes.begin(), waiting.changes.end(),
                     [&](const ConferenceChange& w) { return w.conference == change.conference; });
    if (same != waiting.changes.end()) {
      *same = change;
    } else {
      waiting.changes.push_back(change);
    }
    return true;
  });
}

bool UndoChange(Dos& dos, std::string_view key, int conference) {
  bool undone = false;
  ChangeWaiting(dos, key, false, [&](WaitingEntries& waiting) {
    undone = std::erase_if(waiting.changes, [&](const ConferenceChange& w) {
               return w.conference == conference;
             }) > 0;
    return undone;
  });
  return undone;
}

std::size_t RemoveSentChanges(Dos& dos, std::string_view key,
                              std::span<const ConferenceChange> sent) {
  std::size_t removed = 0;
  ChangeWaiting(dos, key, false, [&](WaitingEntries& waiting) {
    removed = std::erase_if(waiting.changes, [&](const ConferenceChange& w) {
      return std::find(sent.begin(), sent.end(), w) != sent.end();
    });
    return removed > 0;
  });
  return removed;
}

}  // namespace twk
