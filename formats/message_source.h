// SPDX-License-Identifier: MIT
#pragma once
// What the import takes messages from: a message capture of the dialer's or a board's packet.
// Both hand out one message at a time, its header fields first, then its text lines; neither
// holds a message whole.

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/message_details.h"

namespace twk {

// The header fields of one message as its source gives them; the writer cuts each to its record
// field and adds the text link.
struct MessageHeader {
  std::string number;
  std::string date;  // mm-dd-yy
  std::string to;
  std::string from;
  std::string subject;
  int conference = -1;  // a packet's conference number; -1 for a message of a capture
  // What a packet's message is beyond its record (formats/message_details.h); none for a
  // message of a capture.
  std::optional<MessageDetails> details = std::nullopt;
  // A packet's message as the board sent it, codes and all, where it holds a code: filled by the
  // source as it reads the text, complete once NextText has answered nothing (a source read on
  // another thread hands the next message over only after that). Null for a capture's.
  std::shared_ptr<std::vector<std::string>> coded = nullptr;
};

// A source of messages: NextMessage moves to the next message and fills `header` (its strings
// keep their room from one message to the next), false when there is none; NextText gives that
// message's text lines one by one, each valid until the next call, nothing when it is over.
template <typename Source>
concept MessageSource = requires(Source source, MessageHeader& header) {
  { source.NextMessage(header) } -> std::same_as<bool>;
  { source.NextText() } -> std::same_as<std::optional<std::string_view>>;
};

}  // namespace twk
