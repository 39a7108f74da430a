// SPDX-License-Identifier: MIT
// Any bytes as a board's waiting replies (KEY.OUT) or marked files (KEY.GET): read without a
// crash or a hang; what reads as replies, conference changes or marks reads back the same once
// written, and replies lay out as whole blocks of a REP.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/file_marks.h"
#include "formats/qwk_reply.h"
#include "formats/reply_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto waiting = twk::DecodeWaiting(bytes);
      waiting && twk::DecodeWaiting(twk::EncodeWaiting(*waiting)) != waiting) {
    std::abort();
  }
  if (auto marks = twk::DecodeMarks(bytes);
      marks && twk::DecodeMarks(twk::EncodeMarks(*marks)) != marks) {
    std::abort();
  }
  auto replies = twk::DecodeReplies(bytes);
  if (!replies) {
    return 0;
  }
  // Files of earlier versions lack the optional lines a file is written with now: what was
  // read reads back the same once written.
  if (twk::DecodeReplies(twk::EncodeReplies(*replies)) != replies) {
    std::abort();
  }
  std::string messages = twk::ReplyMessages("FUZZ", *replies);
  if (messages.size() % 128 != 0 || messages.size() < 128 * (1 + replies->size())) {
    std::abort();
  }
  return 0;
}
