/*
 * Fixes the allocator's mmap threshold, which also ends its automatic adjustment.
 */
#include "utils/large_allocations.h"

#include <malloc.h>

void map_large_allocations()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}
