// SPDX-License-Identifier: MIT
#include "dial/reply_upload.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "formats/board_info.h"
#include "formats/board_requests.h"
#include "formats/file_marks.h"
#include "formats/reply_store.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"

namespace twk {

namespace {

using Kind = RepliesSent::Kind;
using Outcome = TransferResult::Outcome;

constexpr std::string_view kIdFile = "TWKDIAL.QID";

// The addresses and IDs of TWKDIAL.QID: lines "ID ADDRESS".
std::vector<std::pair<std::string, std::string>> ReadIds(Dos& dos) {
  std::vector<std::pair<std::string, std::string>> ids;
  if (!dos.CanOpen(kIdFile)) {
    return ids;
  }
  TextIn in = dos.OpenInput(kIdFile);
  while (auto line = in.NextLine()) {
    std::size_t blank = line->find(' ');
    if (blank != std::string::npos && blank > 0) {
      ids.emplace_back(line->substr(blank + 1), line->substr(0, blank));
    }
  }
  return ids;
}

// What a REP takes to the board, read from the board's files.
struct Outgoing {
  std::vector<Reply> replies;
  BoardTelling told;
  std::string kept;  // what waits and cannot go, for the line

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
    add(replies.size(), "reply", "replies");
    add(told.changes.size(), "conference change", "conference changes");
    add(told.requests.size(), "file request", "file requests");
    return text;
  }
  bool Empty() const { return replies.empty() && told.changes.empty() && told.requests.empty(); }
};

// The time of day as mm-dd-yy and hh:mm.
std::pair<std::string, std::string> Now() {
  std::time_t now = std::time(nullptr);
  char date[16];
  char time[8];
  std::strftime(date, sizeof date, "%m-%d-%y", std::localtime(&now));
  std::strftime(time, sizeof time, "%H:%M", std::localtime(&now));
  return {date, time};
}

Outgoing ReadOutgoing(Dos& dos, const std::string& key, bool request_files) {
  Outgoing out;
  WaitingEntries waiting = WaitingForBoard(dos, key);
  out.replies = std::move(waiting.replies);
  std::vector<MarkedFile> requests;
  if (request_files) {
    requests = MarkedFiles(dos, key);
    std::erase_if(requests, [](const MarkedFile& m) { return m.requested; });
  }
  if (waiting.changes.empty() && requests.empty()) {
    return out;
  }
  std::optional<BoardInfo> info = ReadBoardInfo(dos, key);
  auto [date, time] = Now();
  out.told = TellBoard(info.value_or(BoardInfo{}), waiting.changes, requests, date, time);
  if (out.told.changes.size() < waiting.changes.size()) {
    out.kept = "conference changes kept: the board takes no changes from the reader";
  }
  if (out.told.requests.size() < requests.size()) {
    out.kept += std::string(out.kept.empty() ? "" : "; ") +
                "files kept marked: the board takes no requests of them";
  }
  return out;
}

// After the board took the REP: what went waits no more; what changed meanwhile waits.
std::size_t MarkSent(Dos& dos, const std::string& key, const Outgoing& out) {
  std::size_t changed = out.replies.size() - RemoveSentReplies(dos, key, out.replies);
  changed += out.told.changes.size() - RemoveSentChanges(dos, key, out.told.changes);
  if (!out.told.requests.empty()) {
    ChangeMarks(dos, key, [&](std::vector<MarkedFile>& marks) {
      for (MarkedFile& mark : marks) {
        for (const MarkedFile& asked : out.told.requests) {
          mark.requested = mark.requested || mark.SameFile(asked);
        }
      }
      return true;
    });
  }
  return changed;
}

}  // namespace

RepliesSent SendReplies(Dos& dos, const std::string& key, const std::string& bbs_id,
                        bool request_files,
                        const std::function<TransferResult(const InputFile&)>& upload) {
  Outgoing out;
  try {
    out = ReadOutgoing(dos, key, request_files);
  } catch (const RuntimeError& e) {
    return {Kind::kFailed, std::string(e.what()) + " (" + e.file() + "), no replies sent"};
  } catch (const std::runtime_error& e) {
    return {Kind::kFailed, e.what() + std::string(", no replies sent")};
  }
  if (out.Empty()) {
    return {out.kept.empty() ? Kind::kNone : Kind::kWaiting, out.kept};
  }
  std::string waiting = out.Counted();
  std::string kept = out.kept.empty() ? "" : "; " + out.kept;
  TransferResult result;
  try {
    result = upload(WriteReplyPacket(dos.directory(), bbs_id, out.Messages(), out.told.to_door));
  } catch (const RuntimeError& e) {
    return {Kind::kFailed,
            waiting + " not sent: " + e.what() + " (" + e.file() + "), kept for the next call"};
  }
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
    std::size_t changed = MarkSent(dos, key, out);
    return {Kind::kSent, waiting + " sent" +
                             (changed == 0 ? ""
                                           : ", " + std::to_string(changed) +
                                                 " of them changed since: waiting again") +
                             kept};
  } catch (const std::runtime_error& e) {
    return {Kind::kFailed, waiting + " sent, but still waiting: " + std::string(e.what())};
  }
}

std::string RememberedId(Dos& dos, const std::string& address) {
  try {
    for (const auto& [known, id] : ReadIds(dos)) {
      if (known == address) {
        return id;
      }
    }
  } catch (const RuntimeError&) {
    // Unreadable, it names no board: replies wait until it can be read.
  }
  return {};
}

void RememberId(Dos& dos, const std::string& address, const std::string& id) {
  if (RememberedId(dos, address) == id || id.find_first_of(" \r\n") != std::string::npos) {
    return;
  }
  std::vector<std::pair<std::string, std::string>> ids = ReadIds(dos);
  std::erase_if(ids, [&](const auto& entry) { return entry.first == address; });
  ids.emplace_back(address, id);
  std::string bytes;
  for (const auto& [known, known_id] : ids) {
    bytes += known_id + " " + known + "\r\n";
  }
  // Never through a link; twkdial's directory lock keeps out any other writer.
  dos.Lock(kIdFile, true).Replace(bytes);
}

}  // namespace twk
