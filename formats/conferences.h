// SPDX-License-Identifier: MIT
#pragma once
// The conferences of a system's stored messages: each packet message names its conference in
// the first line of its text (formats/lead_lines.h); messages of captures have no such line and
// belong to no conference.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/lead_lines.h"
#include "formats/system_records.h"

namespace twk {

inline constexpr std::int32_t kNoConference = -1;

struct MessageConferences {
  // Every conference a message names, in the order of their numbers; a conference that several
  // messages name differently bears the name of the last of them in the index.
  std::vector<Conference> conferences;
  // For record n of the message index (element n, from 1): the position of its conference in
  // `conferences`, or kNoConference.
  std::vector<std::int32_t> of_record;
};

// Reads the first text line of the messages 1 to `total` of the message index (as far as it
// holds them): the index in runs, the text file in runs of neighbouring first lines.
MessageConferences ReadConferences(const SystemRecords& records, std::int64_t total);

}  // namespace twk
