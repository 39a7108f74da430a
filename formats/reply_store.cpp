// SPDX-License-Identifier: MIT
#include "formats/reply_store.h"

#include <algorithm>
#include <functional>

#include "formats/labelled_lines.h"
#include "formats/qwk_packet.h"
#include "platform/cp437.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// A value as typed, in UTF-8: files of earlier versions kept code page 437, which is no UTF-8
// where it holds a byte over 127.
std::string AsTyped(std::string_view value) {
  // Decided value by value: bytes that happen to form valid UTF-8 are kept as they are, whatever
  // the other values of the file hold.
  return IsUtf8(value) ? std::string(value) : Cp437ToUtf8(value);
}

// Reads one reply, label by label, in the order in which EncodeWaiting writes the lines; a change
// to that order has to be made in both. The three optional values may be missing, the others may
// not.
std::optional<Reply> DecodeReply(LabelledLines& lines) {
  Reply reply;
  auto id = lines.Value("Reply: ");
  auto conference = lines.Value("Conference: ");
  auto to = lines.Value("To: ");
  auto from = lines.Value("From: ");
  auto subject = lines.Value("Subject: ");
  auto replied_to = lines.Value("Replied-To: ");
  auto written = lines.Value("Written: ");
  auto board = lines.OptionalValue("Board: ");
  auto is_private = lines.OptionalValue("Private: ");
  auto in_reply_to = lines.OptionalValue("In-Reply-To: ");
  auto count = lines.Value("Lines: ");
  long long number = WholeNumber(conference);
  long long line_count = WholeNumber(count);
  // "mm-dd-yy hh:mm" is 8 + 1 + 5 = 14 characters with the blank at index 8. The length is tested
  // before that index is read, and the substr calls below rely on both tests.
  if (!id || id->empty() || number < 0 || number > 65535 || !to || !from || !subject ||
      !replied_to || !written || written->size() != 14 || (*written)[8] != ' ' || line_count < 0) {
    return std::nullopt;
  }
  if (is_private && *is_private != "yes" && *is_private != "no") {
    return std::nullopt;
  }
  reply.id = std::move(*id);
  reply.conference = static_cast<int>(number);
  reply.to = AsTyped(*to);
  reply.from = AsTyped(*from);
  reply.subject = AsTyped(*subject);
  reply.replied_to = std::move(*replied_to);
  reply.date = written->substr(0, 8);
  reply.time = written->substr(9);
  reply.board = board.value_or("");
  // A missing line compares unequal to "yes", so a reply without one is public.
  reply.is_private = is_private == "yes";
  reply.in_reply_to = in_reply_to.value_or("");
  // The text is taken by count, not by label, so a typed line such as "Reply: x" or "Change: x"
  // stays text. A count larger than the lines left refuses the reply instead of returning it cut
  // short.
  for (long long i = 0; i < line_count; ++i) {
    auto line = lines.Next();
    if (!line) {
      return std::nullopt;
    }
    reply.lines.push_back(AsTyped(*line));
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
  // The five characters of "ADD -" are skipped: "ADD -25" gives 25, while "ADD -0" and "ADD
  // -10000" are refused. The change is not touched before the number has passed.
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
  // ReadAction comes last because it needs an action that is there and writes into the change.
  if (!id || id->empty() || number < 0 || number > 65535 || !action ||
      !ReadAction(*action, change)) {
    return std::nullopt;
  }
  change.id = std::move(*id);
  change.conference = static_cast<int>(number);
  return change;
}

// Makes undecodable bytes an exception. Within ChangeWaiting it is thrown before there are new
// bytes to hand back, which is what keeps a damaged file from being replaced by an emptier one.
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
                       // No bytes go back when nothing changed, so deleting an id that does not
                       // wait costs no rewrite.
                       if (!change(waiting)) {
                         return std::nullopt;
                       }
                       return EncodeWaiting(waiting);
                     });
}

}  // namespace

// Without a QWK ID the system key is returned as given, with no change of case.
std::string RepliesKey(std::string_view qwk_id, std::string_view system_key) {
  if (qwk_id.empty()) {
    return std::string(system_key);
  }
  std::string key = BoardKey(qwk_id);
  // One case for the whole key, so that "Tarn" and "TARN" lead to the same KEY.OUT in both
  // programs.
  for (char& c : key) {
    c = UpperAscii(c);
  }
  return key;
}

namespace {

// The lines "ID ADDRESS" of the record.
std::vector<BoardId> DecodeBoardIds(std::string_view bytes) {
  std::vector<BoardId> ids;
  LabelledLines lines(bytes);
  while (auto line = lines.Next()) {
    std::size_t blank = line->find(' ');
    // The ID ends at the first blank. A line without a blank, or beginning with one, names no ID
    // and is passed over. The line has the ID first, BoardId the address, hence the swapped
    // halves.
    if (blank != std::string_view::npos && blank > 0) {
      ids.push_back({std::string(line->substr(blank + 1)), std::string(line->substr(0, blank))});
    }
  }
  return ids;
}

}  // namespace

std::vector<BoardId> BoardIds(Dos& dos) {
  try {
    return DecodeBoardIds(ReadLabelledFile(dos, std::string(kBoardIdsName)).value_or(""));
  } catch (const RuntimeError&) {
    return {};  // unreadable, it names no board: replies wait until it can be read
  }
}

// The address must match exactly, case included. The first match will do, since RememberBoardId
// leaves one line per address.
std::string BoardIdOf(Dos& dos, std::string_view address) {
  for (const BoardId& id : BoardIds(dos)) {
    if (id.address == address) {
      return id.qwk_id;
    }
  }
  return {};
}

std::string BoardOfId(Dos& dos, std::string_view qwk_id) {
  std::vector<BoardId> ids = BoardIds(dos);
  // Searched from the end, where the latest packet is recorded: if boards A and B both handed out
  // the same ID, A first, the answer is B.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    if (SameFolded(id->qwk_id, qwk_id)) {
      return id->address;
    }
  }
  return {};
}

void RememberBoardId(Dos& dos, const std::string& address, const std::string& qwk_id) {
  // A blank or a line end inside either value would break the "ID ADDRESS" line when it is read
  // back, so such a pair is dropped without an error.
  if (qwk_id.empty() || (address + qwk_id).find_first_of(" \r\n") != std::string::npos) {
    return;
  }
  // Under its lock, never through a link.
  ChangeLabelledFile(dos, std::string(kBoardIdsName), true,
                     [&](const std::string& bytes) -> std::optional<std::string> {
                       std::vector<BoardId> ids = DecodeBoardIds(bytes);
                       // The pair must be the last one to be left alone: further up, it still has
                       // to move to the end, because BoardOfId goes by that order.
                       if (!ids.empty() && ids.back() == BoardId{address, qwk_id}) {
                         return std::nullopt;
                       }
                       // The address's old line goes before the new one is added: with A, B, C on
                       // record, remembering A leaves B, C, A. An ID the board no longer uses goes
                       // with it.
                       std::erase_if(ids, [&](const BoardId& id) { return id.address == address; });
                       ids.push_back({address, qwk_id});
                       std::string changed;
                       // The record is rebuilt from the decoded pairs, so lines that
                       // DecodeBoardIds passed over are gone after this write.
                       for (const BoardId& id : ids) {
                         changed += id.qwk_id + " " + id.address + std::string(kLabelledLineEnd);
                       }
                       return changed;
                     });
}

bool RepliesGoTo(const Reply& reply, std::span<const BoardId> ids, std::string_view address,
                 std::string_view qwk_id) {
  // A tie to an address decides alone; the QWK ID is not looked at, so a board that changes its ID
  // still gets its replies.
  if (!reply.board.empty()) {
    return reply.board == address;
  }
  // The address's own entry does not count against it. If a second board on record has the same
  // ID, an untied reply goes to neither of them.
  return std::none_of(ids.begin(), ids.end(), [&](const BoardId& id) {
    return id.address != address && SameFolded(id.qwk_id, qwk_id);
  });
}

std::string ReplyStoreName(std::string_view key) {
  return std::string(key) + ".OUT";
}

// ReadAction must be able to read back what this writes: a count of 25 becomes "ADD -25". The
// kAddLast case leaves the switch for the return below it.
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
    // The widths 8 and 5 with the blank between make up the 14 characters that DecodeReply insists
    // on.
    AddLabelled(bytes, "Written: ", Fixed(reply.date, 8) + " " + Fixed(reply.time, 5));
    AddLabelled(bytes, "Board: ", reply.board);
    AddLabelled(bytes, "Private: ", reply.is_private ? "yes" : "no");
    AddLabelled(bytes, "In-Reply-To: ", reply.in_reply_to);
    AddLabelled(bytes, "Lines: ", std::to_string(reply.lines.size()));
    // Text lines carry no label; the count written just before tells the reader where they end.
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

// One entry that does not read refuses the whole file. Skipping it would lose it for good at the
// next change, which writes back only what was decoded.
std::optional<WaitingEntries> DecodeWaiting(std::string_view bytes) {
  WaitingEntries waiting;
  LabelledLines lines(bytes);
  while (!lines.AtEnd()) {
    // This only looks ahead: DecodeChange reads the same label again for its id. Whatever does not
    // begin so is tried as a reply, so the two kinds may stand in any order.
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
  // Waiting changes are refused rather than dropped, since the caller would get no sign of them.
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
    // An empty `replaces` matches nothing, so the reply is added. It is also added when the one to
    // be replaced no longer waits, so an edit is not lost if the dialer took the old reply away
    // meanwhile. A replacement keeps its place in the order.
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
    // The whole reply is compared, not just its id: a difference in any field, such as one line of
    // text, keeps it waiting. The count is set inside the call under the lock and read after it,
    // and stays 0 if nothing matched.
    removed = std::erase_if(waiting.replies, [&](const Reply& w) {
      return std::find(sent.begin(), sent.end(), w) != sent.end();
    });
    return removed > 0;
  });
  return removed;
}

void KeepChange(Dos& dos, std::string_view key, const ConferenceChange& change) {
  ChangeWaiting(dos, key, true, [&](WaitingEntries& waiting) {
    // Matched by conference, not by id: ADD and then DROP for conference 12 leaves the DROP alone,
    // in the place of the ADD and with its own id.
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
    // The conference is enough to find the change, as KeepChange holds at most one for each.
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
    // As with sent replies, every field counts: if the user dropped conference 12 after its ADD
    // was sent, the DROP differs and goes on waiting.
    removed = std::erase_if(waiting.changes, [&](const ConferenceChange& w) {
      return std::find(sent.begin(), sent.end(), w) != sent.end();
    });
    return removed > 0;
  });
  return removed;
}

}  // namespace twk
