// SPDX-License-Identifier: MIT
#include "platform/heap.h"

#include <malloc.h>

namespace twk {

void ReturnLargeBlocks() {
#ifdef M_MMAP_THRESHOLD
  // A bound that is set stays: the library no longer raises it.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace twk
