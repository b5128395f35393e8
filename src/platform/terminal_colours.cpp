/*
 * Swaps the red and blue bits by table, keeping the bright bit: 12 gives 1 + 8 = 9.
 */
#include "platform/terminal_colours.h"

namespace platform {

int ansiColourFor(int dosColour) {
  static constexpr int kBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int c = dosColour & 0x0F;
  return kBase[c & 7] + (c & 8);
}

}  // namespace platform
