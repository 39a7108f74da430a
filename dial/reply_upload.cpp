// SPDX-License-Identifier: MIT
#include "dial/reply_upload.h"

#include <algorithm>
#include <vector>

#include "formats/reply_store.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"

namespace twk {

namespace {

using Kind = RepliesSent::Kind;
using Outcome = TransferResult::Outcome;

// Sends a board's waiting replies and remembers which QWK ID belongs to which address. SendReplies
// collects the replies, has them built into a packet and hands it to the caller's upload function;
// the replies are removed only after that reports success. Most trouble on the way comes back as a
// result with a text for the board's line instead of an exception. The remembered IDs live in a
// text file that is read whole and rewritten whole.
constexpr std::string_view kIdFile = "TWKDIAL.QID";

std::string Count(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " reply" : " replies");
}

// A cause as it stands in a line: no control codes of a server's reply.
std::string OneLine(std::string text) {
  // The cast keeps bytes of 128 and above as they are; as plain signed chars they would compare
  // below 32 and become "?".
  std::replace_if(
      text.begin(), text.end(),
      [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }, '?');
  return text;
}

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
      // The pair is turned round against the file: the line "TARN host/path" gives the address
      // "host/path" first and "TARN" second. Splitting at the first blank works because RememberId
      // stores no ID with a blank in it.
      ids.emplace_back(line->substr(blank + 1), line->substr(0, blank));
    }
  }
  return ids;
}

}  // namespace

RepliesSent SendReplies(Dos& dos, const std::string& key, const std::string& bbs_id,
                        const std::function<TransferResult(const InputFile&)>& upload) {
  std::vector<Reply> replies;
  try {
    replies = WaitingReplies(dos, key);
  } catch (const DamagedReplies& e) {
    return {Kind::kFailed, e.what() + std::string(", no replies sent")};
  } catch (const RuntimeError& e) {
    return {Kind::kFailed, std::string(e.what()) + " (" + e.file() + "), no replies sent"};
  }
  if (replies.empty()) {
    return {};
  }
  std::string waiting = Count(replies.size());
  TransferResult result;
  try {
    // Building and uploading share one handler, so a RuntimeError from either leaves the replies
    // untouched for the next call.
    result = upload(WriteReplyPacket(dos.directory(), bbs_id, replies));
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
                                OneLine(result.cause) + ")"};
  }
  if (result.outcome != Outcome::kDone) {
    return {Kind::kFailed,
            waiting + " not sent: " + OneLine(result.cause) + ", kept for the next call"};
  }
  // Those changed or added while the packet went stay for the next call.
  try {
    // RemoveSentReplies gives the number it took away. With 5 replies sent and 4 removed, the text
    // is "5 replies sent, 1 of them changed since: waiting again".
    std::size_t changed = replies.size() - RemoveSentReplies(dos, key, replies);
    return {Kind::kSent, waiting + " sent" +
                             (changed == 0 ? ""
                                           : ", " + std::to_string(changed) +
                                                 " of them changed "
                                                 "since: waiting again")};
  } catch (const std::runtime_error& e) {
    // The board already has the packet here, so the text must not say "not sent": replies still in
    // the store can go out a second time.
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
  // An ID with a blank or a line end would break the "ID ADDRESS" lines. An unchanged ID needs no
  // write.
  if (RememberedId(dos, address) == id || id.find_first_of(" \r\n") != std::string::npos) {
    return;
  }
  // RememberedId hides a read error, but this second read lets it through, so an unreadable file
  // is not overwritten with a single entry.
  std::vector<std::pair<std::string, std::string>> ids = ReadIds(dos);
  // Dropping the old entry before adding the new one keeps one line per address.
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
