/*
 * Wraps glibc's malloc_trim and mallopt; built against another C library, both functions leave the
 * allocator alone.
 */
#include "util/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kolvex {

bool releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

void limitAllocatorArenas()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace kolvex
