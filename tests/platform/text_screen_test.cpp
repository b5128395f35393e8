// The text screen model: windows, cursor, wrapping and scrolling, clearing, colours.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextScreenTest, StartsBlankLightGreyOnBlackWithFullWindow) {
  TextScreen s;
  EXPECT_EQ(s.text(1), std::string(80, ' '));
  // cell() takes column then line, while text() takes the line first, then a start column and a
  // count.
  EXPECT_EQ(s.cell(80, 25).attr, 0x07);
  EXPECT_EQ(s.windowWidth(), 80);
  EXPECT_EQ(s.windowHeight(), 25);
  EXPECT_EQ(s.cursorScreenColumn(), 1);
  EXPECT_EQ(s.cursorScreenLine(), 1);
}

TEST(TextScreenTest, CursorIsInWindowCoordinatesAndStaysInside) {
  TextScreen s;
  s.setWindow(10, 5, 19, 7);
  // Setting a window puts the cursor in its top-left corner.
  EXPECT_EQ(s.cursorScreenColumn(), 10);
  s.moveCursor(3, 2);
  // Window coordinates count from 1, so column 3 in a window starting at 10 is screen column 10 +
  // 3 - 1 = 12.
  EXPECT_EQ(s.cursorScreenColumn(), 12);
  EXPECT_EQ(s.cursorScreenLine(), 6);
  s.moveCursor(11, 1);  // outside the window: ignored
  s.moveCursor(1, 4);
  s.moveCursor(0, 1);
  EXPECT_EQ(s.cursorColumn(), 3);
  EXPECT_EQ(s.cursorLine(), 2);
}

TEST(TextScreenTest, InvalidWindowIsIgnored) {
  TextScreen s;
  s.setWindow(10, 5, 19, 7);
  // In order: left below 1, right past 80, bottom past 25, left beyond right, top beyond bottom.
  for (auto [l, t, r, b] : {std::array{0, 1, 10, 10}, std::array{1, 1, 81, 10}, std::array{1, 1, 10, 26},
                            std::array{11, 1, 10, 10}, std::array{1, 11, 10, 10}}) {
    s.setWindow(l, t, r, b);
    EXPECT_EQ(s.windowLeft(), 10);
    EXPECT_EQ(s.windowBottom(), 7);
  }
}

TEST(TextScreenTest, WritingWrapsAtTheWindowEdgeAndScrollsAtItsBottom) {
  TextScreen s;
  s.setWindow(3, 2, 6, 3);  // 4 x 2
  s.setTextColour(14);
  s.setBackground(1);
  s.write("abcdefgh");
  // The 8th character filled the bottom-right cell, which scrolls the window at once.
  EXPECT_EQ(s.text(2, 3, 4), "efgh");
  EXPECT_EQ(s.text(3, 3, 4), "    ");
  EXPECT_EQ(s.cell(3, 3).attr, 0x1E);  // the new line takes the current colours
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorLine(), 2);
  // Nothing outside the window moved or changed.
  EXPECT_EQ(s.text(1), std::string(80, ' '));
  EXPECT_EQ(s.text(2, 1, 2), "  ");
  EXPECT_EQ(s.text(2, 7, 2), "  ");
  EXPECT_EQ(s.cell(7, 2).attr, 0x07);
}

TEST(TextScreenTest, ControlBytesAreGlyphsNotCommands) {
  TextScreen s;
  s.write(std::string("a\r\n\x07\x08z", 6));
  EXPECT_EQ(s.text(1, 1, 6), std::string("a\r\n\x07\x08z", 6));
  EXPECT_EQ(s.cursorColumn(), 7);
}

TEST(TextScreenTest, ClearWindowAndClearToEndOfLineStayInTheWindow) {
  TextScreen s;
  s.write(std::string(80 * 3, 'x'));
  s.setWindow(5, 1, 10, 2);
  s.setBackground(4);
  s.clearWindow();
  // Reads columns 4 to 11: the window's six columns are blank, and the x on either side survives.
  EXPECT_EQ(s.text(1, 4, 8), "x      x");
  EXPECT_EQ(s.text(2, 4, 8), "x      x");
  EXPECT_EQ(s.cell(5, 1).attr, 0x47);
  EXPECT_EQ(s.text(3, 5, 6), "xxxxxx");

  s.setWindow(1, 3, 20, 3);
  s.moveCursor(15, 1);
  s.setBackground(2);
  s.clearToEndOfLine();
  // Columns 15 to 20 are cleared; 21 and 22 lie beyond the window's right edge and keep their x.
  EXPECT_EQ(s.text(3, 13, 10), "xx      xx");
  EXPECT_EQ(s.cell(20, 3).attr, 0x27);
  EXPECT_EQ(s.cursorColumn(), 15);  // the cursor stays
}

TEST(TextScreenTest, ColoursSetTheirOwnBitsOnly) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  };
  // The attribute holds the text colour in its low four bits and the background in bits 4 to 6.
  // Text colour 16 + 4 sets the top bit as well, giving 0x84, and background 9 keeps only its low
  // three bits: 3 on 9 gives 0x13.
  for (Case c : {Case{14, 1, 0x1E}, Case{1, 7, 0x71}, Case{15, 4, 0x4F}, Case{0, 2, 0x20},
                 Case{16 + 4, 0, 0x84}, Case{3, 9, 0x13}}) {
    TextScreen s;
    s.setTextColour(c.fg);
    s.setBackground(c.bg);
    EXPECT_EQ(s.attribute(), c.attr) << c.fg << " on " << c.bg;
  }
}

TEST(TextScreenTest, NewLineScrollsAtTheBottom) {
  TextScreen s;
  s.setWindow(1, 24, 80, 25);
  s.write("top");
  s.newLine();
  s.write("bottom");
  s.newLine();
  EXPECT_EQ(s.text(24, 1, 6), "bottom");
  EXPECT_EQ(s.cursorLine(), 2);
}

}  // namespace
}  // namespace platform
