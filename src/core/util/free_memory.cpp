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

}  // namespace kolvex
