/*
 * Drives the platform console on behalf of the screens. setColours only stores the five numbers; a
 * use...Colours call sends one pair of them to the console. drawBox leaves the window shrunk to
 * the frame's inside, so a second call would frame that smaller area. initConsole fills the drive
 * table and count by selecting each drive in turn.
 */
#include "ui/screen.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/drives.h"
#include "ui/colours.h"
#include "ui/view.h"

namespace dbf {

ColourPreset colourPreset;
std::string driveTable;
int driveCount = 0;

namespace {

// Drive letters run from A to Z; a service that reports more has nothing to name them with.
constexpr int kMaxDrives = 26;

constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kVertical = static_cast<char>(186);

}  // namespace

void setColours(uint8_t normalFg, uint8_t accentFg, uint8_t background, uint8_t selectFg, uint8_t selectBg) {
  colourPreset = ColourPreset{normalFg, accentFg, background, selectFg, selectBg};
}

void useNormalColours() {
  platform::setTextColour(colourPreset.normalFg);
  platform::setBackground(colourPreset.background);
}

void useAccentColours() {
  platform::setTextColour(colourPreset.accentFg);
  platform::setBackground(colourPreset.background);
}

void useSelectColours() {
  platform::setTextColour(colourPreset.selectFg);
  platform::setBackground(colourPreset.selectBg);
}

void beep(int /*milliseconds*/, int hertz) {
  platform::sound(hertz);
  platform::noSound();
}

void usePreset(const ColourPreset& p) {
  setColours(p.normalFg, p.accentFg, p.background, p.selectFg, p.selectBg);
  useNormalColours();
}

platform::KeyStroke nextKey() {
  for (;;) {
    // Runs on each pass, so what redrawViews has just drawn is presented before the next wait.
    platform::console().present();
    platform::KeyStroke k = platform::console().readKeyStroke();
    if (k.resized()) {
      redrawViews();  // everything on screen again, at the new size
      continue;
    }
    switch (k.ch) {
      case kSecondCtrlHome: return platform::key::kCtrlHome;
      case kSecondCtrlEnd: return platform::key::kCtrlEnd;
      case kSecondCtrlPgUp: return platform::key::kCtrlPgUp;
      case kSecondCtrlPgDn: return platform::key::kCtrlPgDn;
      default: return k;
    }
  }
}

void drawBox(const std::string& title) {
  int x1 = platform::windowLeft(), y1 = platform::windowTop();
  int x2 = platform::windowRight(), y2 = platform::windowBottom();
  int w = x2 - x1 + 1;

  useAccentColours();
  // The edges are read before this, while the window is still the caller's; with the whole screen
  // as window they serve directly as cursor positions.
  platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());

  std::string top(static_cast<size_t>(w), kHorizontal);
  top.front() = kTopLeft;
  top.back() = kTopRight;
  if (!title.empty()) {
    // At most w - 2 characters, so both corners survive. For w = 20 a five-letter title starts at
    // index (20 - 5) / 2 = 7, and the odd column falls on its right.
    std::string shown = title.substr(0, static_cast<size_t>(std::max(w - 2, 0)));
    int p = (w - static_cast<int>(shown.size())) / 2;
    top.replace(static_cast<size_t>(p), shown.size(), shown);
  }
  platform::moveCursor(x1, y1);
  platform::writeText(top);

  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    platform::moveCursor(x1, y);
    platform::writeChar(static_cast<uint8_t>(kVertical));
    platform::moveCursor(x2, y);
    platform::writeChar(static_cast<uint8_t>(kVertical));
  }

  // Stops one column short of the right edge; the corner is written separately so that it can be
  // left out.
  std::string bottom(1, kBottomLeft);
  bottom.append(static_cast<size_t>(std::max(w - 2, 0)), kHorizontal);
  platform::moveCursor(x1, y2);
  platform::writeText(bottom);
  if (x2 != platform::screenColumns()) platform::writeChar(static_cast<uint8_t>(kBottomRight));

  platform::setWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  useNormalColours();
}

void initConsole() {

  platform::DriveService& system = platform::drives();
  int current = system.currentDrive();
  // Selecting the drive that is already current serves to get the number of drives, held to 0..26.
  driveCount = std::clamp(system.selectDrive(current), 0, kMaxDrives);
  driveTable.assign(static_cast<size_t>(driveCount), ' ');
  for (int d = 0; d < driveCount; ++d) {
    system.selectDrive(d);
    // A drive exists if selecting it really made it the current one.
    driveTable[static_cast<size_t>(d)] = system.currentDrive() == d ? 'P' : ' ';
  }
  // The probing moved the current drive, so the one found at the start is put back.
  system.selectDrive(current);
}

}  // namespace dbf
