/*
 * Holds two settable memory figures; nothing is measured, and a negative value resets only the
 * figure it was given for.
 */
#include "platform/heap.h"

namespace platform {

static int64_t gLargest = kDefaultHeapBudget;
static int64_t gTotal = kDefaultHeapBudget;

int64_t largestFreeBlock() { return gLargest; }
int64_t freeMemory() { return gTotal; }

void setHeapFiguresForTesting(int64_t largestBlock, int64_t total) {
  gLargest = largestBlock < 0 ? kDefaultHeapBudget : largestBlock;
  gTotal = total < 0 ? kDefaultHeapBudget : total;
}

}  // namespace platform
