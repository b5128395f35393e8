// Heap figures as the DOS memory manager reports them: the largest free block and all free memory.
// The engine sizes its read cache and merge buffers from them. On Linux there is no such limit, so the
// figures are a fixed budget; tests set them to reach the low-memory paths.
#pragma once

#include <cstdint>

namespace platform {

constexpr int64_t kDefaultHeapBudget = 8 * 1024 * 1024;

int64_t largestFreeBlock();
int64_t freeMemory();

// Sets both figures (tests); a negative value restores the default budget.
void setHeapFiguresForTesting(int64_t largestBlock, int64_t total);

}  // namespace platform
