// SPDX-License-Identifier: MIT
#include "dial/reply_upload.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "formats/board_info.h"
#include "formats/board_requests.h"
#include "formats/file_marks.h"
#include "formats/reply_store.h"
#include "formats/reply_text.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"

namespace twk {

namespace {

using Kind = RepliesSent::Kind;
using Outcome = TransferResult::Outcome;

// What a REP takes to the board, read from the board's files.
struct Outgoing {
  std::vector<Reply> replies;
  BoardTelling told;
  ReplyTarget target;
  std::string kept;        // what waits and cannot go, for the line
  bool too_large = false;  // a reply can never go

  // The caller's replies come first, then the messages TellBoard made for the changes and
  // requests. This is the list that goes into the packet.
  std::vector<Reply> Messages() const {
    std::vector<Reply> all = replies;
    all.insert(all.end(), told.messages.begin(), told.messages.end());
    return all;
  }
  // "2 replies, 1 conference change", as much as goes.
  std::string Counted() const {
    std::string text;
    auto add = [&text](std::size_t count, std::string_view one, std::string_view many) {
      if (count > 0) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " +
                std::string(count == 1 ? one : many);
      }
    };
    // Changes and requests are counted from their own lists, not from told.messages, so the line
    // names what the caller did.
    add(replies.size(), "reply", "replies");
    add(told.changes.size(), "conference change", "conference changes");
    add(told.requests.size(), "file request", "file requests");
    return text;
  }
  // Looks only at what can go. What is held back stands in `kept`, which SendReplies reads
  // separately when this is true.
  bool Empty() const { return replies.empty() && told.changes.empty() && told.requests.empty(); }
};

// The time of day as mm-dd-yy and hh:mm.
std::pair<std::string, std::string> Now() {
  // One reading of the clock serves both texts, so date and time belong together even around
  // midnight.
  std::time_t now = std::time(nullptr);
  char date[16];
  char time[8];
  std::strftime(date, sizeof date, "%m-%d-%y", std::localtime(&now));
  std::strftime(time, sizeof time, "%H:%M", std::localtime(&now));
  return {date, time};
}

// "; " between the parts of a line.
void AddPart(std::string& text, const std::string& part) {
  text += (text.empty() ? "" : "; ") + part;
}

// The replies of this call: those for the board that fit in one REP, in the order they were
// written; what stays behind is said in `out.kept`.
void TakeReplies(Dos& dos, const ReplyBoard& board, const std::optional<BoardInfo>& info,
                 std::vector<Reply> waiting, Outgoing& out) {
  std::vector<BoardId> ids = BoardIds(dos);
  // Replies for other boards leave first and without a word, so the counts below concern this
  // board alone.
  std::erase_if(waiting, [&](const Reply& reply) {
    return !RepliesGoTo(reply, ids, board.address, board.qwk_id);
  });
  // One the board would drop or set aside waits until it is changed, and the line says why.
  std::string reason;
  // An empty answer from WaitsFor lets the reply go. Only the first reason found is told, though
  // the count covers all the replies held.
  std::size_t held = std::erase_if(waiting, [&](const Reply& reply) {
    std::string why = WaitsFor(reply, info);
    if (reason.empty()) {
      reason = why;
    }
    return !why.empty();
  });
  if (held > 0) {
    AddPart(out.kept, std::to_string(held) + (held == 1 ? " reply waits" : " replies wait") + " (" +
                          reason + ")");
  }
  // Each reply is measured alone, and 0 means it does not fit even in a REP of its own. These must
  // leave before the count below, which keeps only the replies at the front: one too large would
  // hold back those behind it.
  std::size_t too_large = std::erase_if(waiting, [&](const Reply& reply) {
    return RepliesThatFit(board.qwk_id, {&reply, 1}, out.target) == 0;
  });
  // With 10 waiting and room for 7, the first 7 go and the line says "3 more for the next call".
  std::size_t fit = RepliesThatFit(board.qwk_id, waiting, out.target);
  if (fit < waiting.size()) {
    AddPart(out.kept,
            std::to_string(waiting.size() - fit) + " more for the next call (a REP holds 4 MiB)");
    waiting.resize(fit);
  }
  if (too_large > 0) {
    AddPart(out.kept, std::to_string(too_large) + (too_large == 1 ? " reply" : " replies") +
                          " too large for any REP, never sent");
    // Makes SendReplies report a failure even when everything else is sent, since this reply will
    // not go on a later call either.
    out.too_large = true;
  }
  out.replies = std::move(waiting);
}

Outgoing ReadOutgoing(Dos& dos, const ReplyBoard& board, bool request_files) {
  Outgoing out;
  const std::string key = RepliesKey(board.qwk_id);
  WaitingEntries waiting = WaitingForBoard(dos, key);
  std::optional<BoardInfo> info = ReadBoardInfo(dos, BoardInfoKey(dos, board.qwk_id));
  // Must be set before TakeReplies, which measures the replies against it; the packet is later
  // written for the same target.
  out.target = ReplyTargetOf(info);
  TakeReplies(dos, board, info, std::move(waiting.replies), out);
  std::vector<MarkedFile> requests;
  if (request_files) {
    requests = MarkedFiles(dos, key);
    // A file already asked for on an earlier call is not asked for again.
    std::erase_if(requests, [](const MarkedFile& m) { return m.requested; });
  }
  // Returns with `told` empty, so only replies can go.
  if (waiting.changes.empty() && requests.empty()) {
    return out;
  }
  auto [date, time] = Now();
  out.told = TellBoard(info.value_or(BoardInfo{}), waiting.changes, requests, date, time);
  // TellBoard may take fewer changes than it was given; the difference stays waiting and is only
  // explained here.
  if (out.told.changes.size() < waiting.changes.size()) {
    AddPart(out.kept, "conference changes kept: the board takes no changes from the reader");
  }
  if (out.told.requests.size() < requests.size()) {
    // Two causes are possible: the board takes requests but some names do not fit one, or it takes
    // none at all.
    AddPart(out.kept, TakesFileRequests(info.value_or(BoardInfo{}))
                          ? "files kept marked whose names a request cannot hold (over " +
                                std::to_string(kMostRequestName) + " characters, or a blank)"
                          : "files kept marked: the board takes no requests of them");
  }
  return out;
}

// After the board took the REP: what went waits no more; what changed meanwhile waits.
std::size_t MarkSent(Dos& dos, const std::string& key, const Outgoing& out) {
  // The removal returns how many it took away: with 3 replies sent and 2 removed, 1 counts as
  // changed since.
  std::size_t changed = out.replies.size() - RemoveSentReplies(dos, key, out.replies);
  changed += out.told.changes.size() - RemoveSentChanges(dos, key, out.told.changes);
  if (!out.told.requests.empty()) {
    ChangeMarks(dos, key, [&](std::vector<MarkedFile>& marks) {
      for (MarkedFile& mark : marks) {
        for (const MarkedFile& asked : out.told.requests) {
          // Only ever sets the mark: one requested earlier stays so, and files not in this packet
          // keep their state.
          mark.requested = mark.requested || mark.SameFile(asked);
        }
      }
      return true;
    });
  }
  return changed;
}

}  // namespace

RepliesSent SendReplies(Dos& dos, const ReplyBoard& board, bool request_files,
                        const std::function<TransferResult(const InputFile&)>& upload) {
  const std::string key = RepliesKey(board.qwk_id);
  Outgoing out;
  try {
    // Only reads, so a failure up to here leaves replies, changes and marks as they were.
    out = ReadOutgoing(dos, board, request_files);
  } catch (const RuntimeError& e) {
    return {Kind::kFailed, CauseAndFile(e) + ", no replies sent"};
  } catch (const std::runtime_error& e) {  // the files marked for download, damaged
    return {Kind::kFailed, e.what() + std::string(", no replies sent")};
  }
  const Kind sent = out.too_large ? Kind::kFailed : Kind::kSent;
  if (out.Empty()) {
    // Nothing can go, so `upload` is not called. The result is kNone when nothing is held back
    // either, kFailed when a reply is too large for any REP, else kWaiting with the reason.
    return {out.kept.empty() ? Kind::kNone
            : out.too_large  ? Kind::kFailed
                             : Kind::kWaiting,
            out.kept};
  }
  std::string waiting = out.Counted();
  std::string kept = out.kept.empty() ? "" : "; " + out.kept;
  TransferResult result;
  try {
    // Building the packet and sending it share one handler: an error in either comes before
    // MarkSent, so everything still waits.
    result = upload(WriteReplyPacket(dos.directory(), board.qwk_id, out.Messages(), out.target,
                                     out.told.to_door));
  } catch (const RuntimeError& e) {
    return {Kind::kFailed, waiting + " not sent: " + CauseAndFile(e) + ", kept for the next call"};
  }
  // This and the next two tests return for every outcome but kDone, so MarkSent runs only after
  // the board took the packet.
  if (result.outcome == Outcome::kStopped) {
    return {Kind::kStopped, waiting + " not sent"};
  }
  if (result.outcome == Outcome::kPending) {
    return {Kind::kWaiting, waiting +
                                " kept for the next call: the board has replies of an "
                                "earlier call to take in (" +
                                Printable(result.cause) + ")"};
  }
  if (result.outcome != Outcome::kDone) {
    return {Kind::kFailed,
            waiting + " not sent: " + Printable(result.cause) + ", kept for the next call"};
  }
  try {
    // The board has the packet by now, so an error from here on must not be told as "not sent";
    // the handlers below say that it went but still waits.
    std::size_t changed = MarkSent(dos, key, out);
    // Gives, for example, "2 replies, 1 conference change sent, 1 of them changed since: waiting
    // again", followed by what was held back.
    return {sent, waiting + " sent" +
                      (changed == 0 ? ""
                                    : ", " + std::to_string(changed) +
                                          " of them changed since: waiting again") +
                      kept};
  } catch (const RuntimeError& e) {
    return {Kind::kFailed, waiting + " sent, but still waiting: " + CauseAndFile(e)};
  } catch (const std::runtime_error& e) {
    return {Kind::kFailed, waiting + " sent, but still waiting: " + std::string(e.what())};
  }
}

}  // namespace twk
