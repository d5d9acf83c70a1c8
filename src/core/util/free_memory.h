#pragma once

namespace kolvex {

// Hands the allocator's free pages back to the system. A large one-time load (the collection's
// snapshots decoded, every row enqueued and read back) frees far more than it keeps, and the
// allocator holds on to those pages, in every thread's arena. Returns false where the allocator
// has no such call.
bool releaseFreeMemory();

// Caps the allocator at two arenas for the whole process; called first thing in main(). The
// collection is decoded and read on other threads (the stream's, the database worker) and kept
// on the UI thread, and each thread's own arena kept its free pages beside the others': with
// the largest collections that cost a tenth of the process's memory. Threads still get their
// small blocks from their own caches.
void limitAllocatorArenas();

}  // namespace kolvex
