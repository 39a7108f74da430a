// SPDX-License-Identifier: MIT
#pragma once
// Replies as a failed expectation shows them.

#include <ostream>

#include "formats/qwk_reply.h"

namespace twk {

inline void PrintTo(const Reply& reply, std::ostream* out) {
  *out << "{" << reply.id << ", conf " << reply.conference << ", to \"" << reply.to << "\", from \""
       << reply.from << "\", subject \"" << reply.subject << "\", re \"" << reply.replied_to
       << "\", " << reply.date << " " << reply.time << ", " << reply.lines.size() << " lines}";
}

}  // namespace twk
