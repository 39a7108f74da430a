// SPDX-License-Identifier: MIT
#pragma once
// What a REP tells the board besides the replies, by the board's own rules: the changes of the
// caller's conferences as TODOOR.EXT lines for a caller with QWKE ("AREA n a", "AREA n D", and
// "RESET n N" after the add for the last N messages again), else as one message per change to
// the control name DOOR.ID gives, in that conference (subject ADD, DROP or "ADD -N"; MYSTICQWK
// takes ADD and DROP only); and the files asked for by name, one message each to the control
// name in conference 0 (subject "FREQ NAME"), which the board answers with the file in its next
// packet.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/board_info.h"
#include "formats/file_marks.h"
#include "formats/qwk_reply.h"
#include "formats/reply_store.h"

namespace twk {

// The longest name a request can ask for.
inline constexpr std::size_t kMostRequestName = 20;

// True when the board takes requests of files by name.
bool TakesFileRequests(const BoardInfo& info);

struct BoardTelling {
  std::vector<Reply> messages;            // the control messages, to go after the replies
  std::string to_door;                    // TODOOR.EXT's bytes; empty for none
  std::vector<ConferenceChange> changes;  // those told
  std::vector<MarkedFile> requests;       // those asked for
};

// What the REP holds for the changes and the requests, dated `date` (mm-dd-yy) and `time`
// (hh:mm). Without changes taken (see BoardInfo::TakesChanges) no change is told; a request
// only where the board takes them and the name is one of at most kMostRequestName characters.
BoardTelling TellBoard(const BoardInfo& info, std::span<const ConferenceChange> changes,
                       std::span<const MarkedFile> requests, std::string_view date,
                       std::string_view time);

}  // namespace twk
