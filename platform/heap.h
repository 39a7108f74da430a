// SPDX-License-Identifier: MIT
#pragma once
// The C library's heap as the screen programs use it, set once at their start before any
// thread.

namespace twk {

// A block of 4 MB or more (a sort's buffer, the table of the messages an import took, the links
// of a board's threads) is mapped on its own and goes back to the system once freed, and a heap
// gives back what is free at its top beyond 8 MB. The library would otherwise raise the first
// bound to the size of each such block freed (and the second with it), and serve the next ones
// of up to 32 MB from the heaps of the threads, whose freed memory the program keeps: an import
// that holds large blocks for a while on helper threads would keep about twice what it uses at
// any time. Smaller blocks (a member's buffer, a run of records) are taken again from the heap
// from one import to the next, without new pages.
void ReturnLargeBlocks();

}  // namespace twk
