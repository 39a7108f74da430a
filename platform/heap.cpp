// SPDX-License-Identifier: MIT
#include "platform/heap.h"

#include <malloc.h>

namespace twk {

void ReturnLargeBlocks() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Bounds that are set stay: the library no longer raises them.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

}  // namespace twk
