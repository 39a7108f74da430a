// SPDX-License-Identifier: MIT
#include "formats/board_requests.h"

#include "platform/text_field.h"

namespace twk {

namespace {

using Kind = ConferenceChange::Kind;

// Builds the message that carries one command to a board: the command is the subject, and the
// addressee is the control name. TellBoard calls it for scan changes and for file requests, and
// both times only after a check that covers the control name.
Reply ControlMessage(const BoardInfo& info, std::string id, int conference, std::string subject,
                     std::string_view date, std::string_view time) {
  // One empty line: a message of no text block is no message to the board.
  return {std::move(id),
          conference,
          info.control_name,
          "",
          std::move(subject),
          "",
          std::string(date),
          std::string(time),
          {""}};
}

// Dropping conference 12 gives "AREA 12 D"; adding it with its last 50 messages gives "AREA 12 a",
// then "RESET 12 50".
void AddDoorLines(std::string& to_door, const ConferenceChange& change) {
  const std::string n = std::to_string(change.conference);
  to_door += "AREA " + n + (change.kind == Kind::kDrop ? " D" : " a") + "\r\n";
  if (change.kind == Kind::kAddLast) {
    to_door += "RESET " + n + " " + std::to_string(change.count) + "\r\n";
  }
}

}  // namespace

bool TakesFileRequests(const BoardInfo& info) {
  return !info.control_name.empty() && !info.IsMystic();
}

BoardTelling TellBoard(const BoardInfo& info, std::span<const ConferenceChange> changes,
                       std::span<const MarkedFile> requests, std::string_view date,
                       std::string_view time) {
  BoardTelling told;
  if (info.TakesChanges()) {
    for (const ConferenceChange& change : changes) {
      // A QWKE board gets door lines even when it also has a control name, so a change is never
      // sent both ways.
      if (info.qwke) {
        AddDoorLines(told.to_door, change);
      } else {
        ConferenceChange sent = change;
        if (info.IsMystic() && sent.kind == Kind::kAddLast) {
          sent.kind = Kind::kAdd;
        }
        told.messages.push_back(
            ControlMessage(info, change.id, change.conference, ChangeAction(sent), date, time));
      }
      // The change is recorded as the caller asked for it, so a kAddLast sent to a Mystic board as
      // kAdd still stands here with its count.
      told.changes.push_back(change);
    }
  }
  if (TakesFileRequests(info)) {
    for (const MarkedFile& file : requests) {
      // A name that is too long or holds a blank is left out of `requests` too, so the caller can
      // tell which files were asked for.
      if (file.name.size() <= kMostRequestName && file.name.find(' ') == std::string::npos) {
        told.messages.push_back(
            ControlMessage(info, NewReplyId(), 0, "FREQ " + file.name, date, time));
        told.requests.push_back(file);
      }
    }
  }
  return told;
}

}  // namespace twk
