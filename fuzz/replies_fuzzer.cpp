// SPDX-License-Identifier: MIT
// Any bytes as a board's waiting replies (KEY.OUT): read without a crash or a hang; what reads
// as replies writes back to the same bytes and lays out as whole blocks of a REP; what reads as
// replies and conference changes reads back the same once written.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/qwk_reply.h"
#include "formats/reply_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto waiting = twk::DecodeWaiting(bytes);
      waiting && twk::DecodeWaiting(twk::EncodeWaiting(*waiting)) != waiting) {
    std::abort();
  }
  auto replies = twk::DecodeReplies(bytes);
  if (!replies) {
    return 0;
  }
  if (twk::EncodeReplies(*replies) != bytes) {
    std::abort();
  }
  std::string messages = twk::ReplyMessages("FUZZ", *replies);
  if (messages.size() % 128 != 0 || messages.size() < 128 * (1 + replies->size())) {
    std::abort();
  }
  return 0;
}
