// DOS text colours in terminal terms. The PC numbers its colours blue-green-red (1 blue, 4 red), ANSI
// terminals red-green-blue (1 red, 4 blue); colours 8-15 are the bright forms of 0-7 in both.
#pragma once

namespace platform {

// The ANSI colour index (0-15) of DOS colour 0-15 (higher bits are ignored).
int ansiColourFor(int dosColour);

}  // namespace platform
