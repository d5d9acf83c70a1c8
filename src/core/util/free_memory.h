#pragma once

namespace kolvex {

// Hands the allocator's free pages back to the system. A large one-time load (the collection's
// snapshots decoded, every row enqueued and read back) frees far more than it keeps, and the
// allocator holds on to those pages, in every thread's arena. Returns false where the allocator
// has no such call.
bool releaseFreeMemory();

}  // namespace kolvex
