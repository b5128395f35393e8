// Colour presets, key reading, the beep, the double-line frame and the toolkit's start-up.
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/drives.h"
#include "ui/view.h"
#include "ui_fixture.h"

namespace dbf {
namespace {

using platform::key::functionKey;
using platform::keyForCharacter;
using platform::KeyStroke;

class ScreenTest : public UiTest {};

TEST_F(ScreenTest, PresetsSwitchTheColoursOfWhatIsWritten) {
  setColours(14, 11, 1, 1, 7);
  useNormalColours();
  platform::writeText("n");
  useAccentColours();
  platform::writeText("a");
  useSelectColours();
  platform::writeText("s");
  EXPECT_EQ(con_.foregroundAt(1, 1), 14);
  EXPECT_EQ(con_.backgroundAt(1, 1), 1);
  EXPECT_EQ(con_.foregroundAt(2, 1), 11);
  EXPECT_EQ(con_.backgroundAt(2, 1), 1);
  EXPECT_EQ(con_.foregroundAt(3, 1), 1);
  EXPECT_EQ(con_.backgroundAt(3, 1), 7);
}

TEST_F(ScreenTest, SecondKeysArriveAsTheKeysTheyStandFor) {
  // Ctrl+T, Ctrl+E, Ctrl+U and Ctrl+D are the Ctrl-Home, Ctrl-End, Ctrl-PgUp and Ctrl-PgDn of terminals
  // that swallow those; other control keys stay what they are.
  const std::pair<char, KeyStroke> kCases[] = {{20, platform::key::kCtrlHome},
                                               {5, platform::key::kCtrlEnd},
                                               {21, platform::key::kCtrlPgUp},
                                               {4, platform::key::kCtrlPgDn},
                                               {25, keyForCharacter(25)},
                                               {'D', keyForCharacter('D')}};
  for (const auto& [ch, meant] : kCases) {
    con_.pushKey(keyForCharacter(static_cast<uint8_t>(ch)));
    EXPECT_EQ(nextKey(), meant) << int(ch);
  }
  // A change of the window's size is not a key: the views are drawn again and the next key comes.
  int drawn = 0;
  ViewScope view([&] { ++drawn; });
  con_.pushResize(100, 30);
  con_.pushKey(functionKey(10));
  EXPECT_EQ(nextKey(), functionKey(10));
  EXPECT_EQ(drawn, 1);
}

// Keys typed faster than a tone lasts must not pile up behind it: a refusal rings and goes on.
TEST_F(ScreenTest, BeepRingsAndNeverWaits) {
  for (int i = 0; i < 50; ++i) beep(kBeepMilliseconds, kBeepHertz);
  ASSERT_EQ(con_.beepCount(), 50);
  for (const auto& tone : con_.tones()) {
    EXPECT_EQ(tone.hertz, 600);
    EXPECT_EQ(tone.milliseconds, 0) << "no wait while the tone sounds";
  }
}

struct BoxCase {
  const char* name;
  int left, top, right, bottom;
  std::string title;
  std::string topLine;  // expected, as code page 437 bytes
};

TEST_F(ScreenTest, DrawBoxTopLineCentresAndCutsTheTitle) {
  const std::string H(1, static_cast<char>(205));
  auto line = [&](const std::string& middle) {
    return std::string(1, static_cast<char>(201)) + middle + std::string(1, static_cast<char>(187));
  };
  auto rule = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += H;
    return s;
  };
  const BoxCase kCases[] = {
      {"file dialog", 25, 3, 54, 20, "Select File", line(rule(8) + "Select File" + rule(9))},
      {"no title", 10, 5, 15, 8, "", line(rule(4))},
      {"title of w - 2 fills the line", 10, 5, 15, 8, "ABCD", line("ABCD")},
      {"longer title is cut after the corner", 10, 5, 15, 8, "ABCDEFGH", line("ABCD")},
      {"odd room puts the extra rule on the right", 10, 5, 16, 8, "AB", line(rule(1) + "AB" + rule(2))},
  };
  for (const BoxCase& c : kCases) {
    platform::setWindow(1, 1, 80, 25);
    platform::clearWindow();
    platform::setWindow(c.left, c.top, c.right, c.bottom);
    setColours(0, 14, 2, 15, 2);
    drawBox(c.title);
    int w = c.right - c.left + 1;
    EXPECT_EQ(con_.text(c.top, c.left, w), c.topLine) << c.name;
    EXPECT_EQ(con_.foregroundAt(c.left + 1, c.top), 14) << c.name;  // the frame is in the accent colours
    EXPECT_EQ(con_.backgroundAt(c.left + 1, c.top), 2) << c.name;
    EXPECT_EQ(con_.text(c.top, c.left - 1, 1), " ") << c.name;
    EXPECT_EQ(con_.text(c.top, c.right + 1, 1), " ") << c.name;
  }
}

TEST_F(ScreenTest, DrawBoxFramesTheWindowAndShrinksItToTheInside) {
  platform::setWindow(25, 3, 54, 20);
  setColours(0, 14, 2, 15, 2);
  useNormalColours();
  platform::clearWindow();
  drawBox("Select File");

  EXPECT_EQ(con_.charAt(25, 3), 201);
  EXPECT_EQ(con_.charAt(54, 3), 187);
  EXPECT_EQ(con_.charAt(25, 20), 200);
  EXPECT_EQ(con_.charAt(54, 20), 188);
  for (int y = 4; y <= 19; ++y) {
    EXPECT_EQ(con_.charAt(25, y), 186) << y;
    EXPECT_EQ(con_.charAt(54, y), 186) << y;
    EXPECT_EQ(con_.text(y, 26, 28), std::string(28, ' ')) << y;  // the inside is left as it was
  }
  EXPECT_EQ(con_.text(20, 26, 28), std::string(28, static_cast<char>(205)));
  EXPECT_EQ(con_.text(3, 34, 11), "Select File");  // p = (30 - 11) div 2 = 9
  EXPECT_EQ(con_.foregroundAt(54, 20), 14);

  EXPECT_EQ(platform::windowLeft(), 26);
  EXPECT_EQ(platform::windowTop(), 4);
  EXPECT_EQ(platform::windowRight(), 53);
  EXPECT_EQ(platform::windowBottom(), 19);
  EXPECT_EQ(con_.cursorX(), 26);
  EXPECT_EQ(con_.cursorY(), 4);
  platform::writeText("x");  // normal colours are in force
  EXPECT_EQ(con_.foregroundAt(26, 4), 0);
  EXPECT_EQ(con_.backgroundAt(26, 4), 2);
}

TEST_F(ScreenTest, DrawBoxAtTheRightEdgeOfAnyScreenLeavesOutTheBottomRightCorner) {
  for (const ScreenSize& size : kScreenSizes) {
    con_.resize(size.columns, size.lines);
    const int right = size.columns, bottom = size.lines;
    platform::setWindow(right - 19, bottom - 4, right, bottom);
    setColours(0, 14, 2, 15, 2);
    drawBox("T");
    EXPECT_EQ(con_.charAt(right, bottom - 4), 187) << size.label();
    EXPECT_EQ(con_.charAt(right - 1, bottom), 205) << size.label();
    EXPECT_EQ(con_.charAt(right, bottom), ' ') << size.label() << ": not drawn, so nothing scrolled";
    EXPECT_EQ(con_.charAt(right - 19, bottom - 4), 201) << size.label();
  }
}

TEST_F(ScreenTest, DrawBoxAtTheRightEdgeLeavesOutTheBottomRightCorner) {
  platform::setWindow(1, 1, 80, 25);
  platform::writeText(std::string(80 * 25 - 1, 'x'));  // everything but the last cell
  platform::setWindow(61, 20, 80, 24);
  setColours(0, 14, 2, 15, 2);
  drawBox("T");
  EXPECT_EQ(con_.charAt(61, 20), 201);
  EXPECT_EQ(con_.charAt(80, 20), 187);
  EXPECT_EQ(con_.charAt(61, 24), 200);
  EXPECT_EQ(con_.charAt(79, 24), 205);
  EXPECT_EQ(con_.charAt(80, 24), 'x');  // not drawn
  EXPECT_EQ(con_.charAt(80, 23), 186);
  // Nothing scrolled: the line below the frame and the top line are intact.
  EXPECT_EQ(con_.text(25, 1, 79), std::string(79, 'x'));
  EXPECT_EQ(con_.text(1), std::string(80, 'x'));
}

class FakeDrives : public platform::DriveService {
 public:
  FakeDrives(std::string exists, int count, int current) : exists_(std::move(exists)), count_(count), current_(current) {}
  int currentDrive() override { return current_; }
  int selectDrive(int d) override {
    if (d >= 0 && d < static_cast<int>(exists_.size()) && exists_[d] == 'P') current_ = d;
    return count_;
  }
  std::string currentDirectory() override { return "C:\\"; }
  int changeDirectory(const std::string&) override { return 0; }

 private:
  std::string exists_;
  int count_;
  int current_;
};

TEST_F(ScreenTest, InitConsoleBuildsTheDriveTable) {
  FakeDrives fake("P PP ", 5, 2);  // A, C and D exist; C is current
  platform::setDriveServiceForTesting(&fake);
  initConsole();
  platform::setDriveServiceForTesting(nullptr);

  EXPECT_EQ(driveCount, 5);
  EXPECT_EQ(driveTable, "P PP ");
  EXPECT_EQ(fake.currentDrive(), 2);  // the current drive is selected again at the end
}

TEST_F(ScreenTest, InitConsoleOnLinuxFindsNoDrives) {
  initConsole();
  EXPECT_EQ(driveCount, 0);
  EXPECT_TRUE(driveTable.empty());
}

}  // namespace
}  // namespace dbf
