// The colour presets of every screen, named in one place (DOS colour numbers: 0 black, 1 blue, 2 green,
// 4 red, 5 magenta, 7 light grey, 11 light cyan, 14 yellow, 15 white).
#pragma once

#include "ui/screen.h"

namespace dbf::colours {

// The main area, the record form and Browse: yellow on blue, the highlight blue on light grey.
constexpr ColourPreset kMain{14, 11, 1, 1, 7};
// The menu bar on the last line: yellow on red, white titles, the highlight blue on light grey.
constexpr ColourPreset kMenuBar{14, 15, 4, 1, 7};
// The file dialog and the " Save before exit? " box: black on green, yellow frame.
constexpr ColourPreset kDialog{0, 14, 2, 15, 2};
// Messages of what could not be done: white on red.
constexpr ColourPreset kMessage{15, 14, 4, 15, 4};
// The question of a record another program changed meanwhile: white on magenta.
constexpr ColourPreset kConflict{15, 14, 5, 15, 5};

}  // namespace dbf::colours

namespace dbf {

// Makes `preset` the colours in force, the normal pair selected.
void usePreset(const ColourPreset& preset);

}  // namespace dbf
