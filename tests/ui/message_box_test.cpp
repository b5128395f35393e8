// The boxes in the middle of the screen: a message left with any key, and a yes/no question that takes
// only its answers.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "ui/screen.h"
#include "ui_fixture.h"

namespace dbf {
namespace {

namespace key = platform::key;
using platform::KeyStroke;

// Runs the two boxes and the line wrapping against the in-memory console con_. The boxes wait for
// keys, so each test queues its keys, and any change of size, before the call; a call with too few
// keys would have nothing to end it. Afterwards the test reads back the screen, the keys left over
// and the beeps. Texts are found with shows, and the frame is measured with findBox.
KeyStroke typed(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

class MessageBoxTest : public UiTest {
 protected:
  // Searches line by line, so a text that wrapping has split over two lines is not found. Expected
  // texts must be short pieces that stay together.
  bool shows(const std::string& text) const {
    for (int line = 1; line <= platform::screenLines(); ++line)
      if (con_.utf8Text(line).find(text) != std::string::npos) return true;
    return false;
  }
  // The box's frame: the first and last columns and lines of the top-left corner's row and column.
  struct Box {
    // Columns and lines count from 1, so a top of 0 means that no box was found.
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Box findBox() const {
    Box b;
    // The break leaves only the column loop; the test of b.top then ends the line loop, so the
    // first corner in reading order wins.
    for (int line = 1; line <= platform::screenLines() && b.top == 0; ++line)
      for (int column = 1; column <= platform::screenColumns(); ++column)
        if (con_.charAt(column, line) == 201) {
          b.left = column;
          b.top = line;
          break;
        }
    if (b.top == 0) return b;
    // Both walks stop only at a corner character, so they need a frame that is drawn whole along
    // its top and left side.
    for (b.right = b.left; con_.charAt(b.right, b.top) != 187;) ++b.right;
    for (b.bottom = b.top; con_.charAt(b.left, b.bottom) != 200;) ++b.bottom;
    return b;
  }
};

TEST_F(MessageBoxTest, AMessageWaitsForAnyKey) {
  con_.pushKeys({typed('q'), typed('x')});
  showMessage({"Something went wrong", "with a file"});
  EXPECT_TRUE(shows("Something went wrong"));
  EXPECT_TRUE(shows("Press any key"));
  // Of the two keys queued, 'q' closes the message and 'x' must still be there for whoever reads
  // next.
  EXPECT_EQ(con_.pendingKeys(), 1u);
  EXPECT_EQ(con_.beepCount(), 1);
}

TEST_F(MessageBoxTest, LongLinesAreWrappedWithTheirStartKept) {
  const std::string path = "/home/someone/a/rather/long/folder/name/that/goes/on/and/on/CUSTOMER.DBF";
  // The second line has 14 + 72 + 40 = 126 characters, more than an 80-column screen can hold.
  const std::vector<std::string> lines = {"Runtime error 1009", "Opening table " + path +
                                                                    " failed: the file holds 7 bytes, too few"};
  for (auto [columns, rows] : {std::pair{80, 24}, {132, 43}}) {
    con_.resize(columns, rows);
    con_.pushKey(key::kEnter);
    showMessage(lines);
    EXPECT_TRUE(shows("Opening table /home/")) << "the operation stays readable";
    EXPECT_TRUE(shows("CUSTOMER.DBF")) << "and the file's name";
    EXPECT_TRUE(shows("7 bytes"));
  }
  const std::vector<std::u32string> wrapped = wrapMessage(lines, 40);
  for (const std::u32string& line : wrapped) EXPECT_LE(line.size(), 40u);
  // The break falls after a slash: these are 37 characters, and "long/" would make 42, over the
  // limit of 40. Index 0 is the short first line.
  EXPECT_EQ(wrapped[1], U"Opening table /home/someone/a/rather/");
}

TEST_F(MessageBoxTest, AQuestionTakesOnlyItsAnswers) {
  struct Case {
    std::vector<KeyStroke> keys;
    bool answer;
    int beeps;  // for the keys that are no answer
  };
  // In the last row x, space and F10 are refused with a beep each, and only the n ends the
  // question.
  const Case cases[] = {
      {{typed('y')}, true, 0},         {{typed('Y')}, true, 0},          {{key::kEnter}, true, 0},
      {{typed('n')}, false, 0},        {{typed('N')}, false, 0},         {{key::kEscape}, false, 0},
      {{typed('x'), typed(' '), key::functionKey(10), typed('n')}, false, 3},
  };
  for (const Case& c : cases) {
    // Wipes the whole screen, so that the box of the case before cannot satisfy the text checks.
    platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
    platform::clearWindow();
    for (KeyStroke k : c.keys) con_.pushKey(k);
    // The console's count runs on from case to case, so only the difference belongs to this
    // question.
    const int beepsBefore = con_.beepCount();
    EXPECT_EQ(askYesNo({"Two lines", "of text"}, "Go on?"), c.answer);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
    EXPECT_TRUE(shows("Two lines"));
    EXPECT_TRUE(shows("Go on? (Y/N)"));
    EXPECT_FALSE(shows("Press any key"));
  }
}

// At every size a box (a message or a question) is centred, as wide as its longest line, and wrapped
// within the screen; a name in a line (UTF-8) shows as its characters; a change of size while it waits
// draws it again, centred.
TEST_F(MessageBoxTest, BoxesAreCentredAtEverySizeAndFollowAChange) {
  const std::string path = "/data/M\xc3\xbcller/\xe6\x97\xa5\xe6\x9c\xac.dbf";
  const std::string longLine = "Opening table " + path + " failed: " + std::string(300, 'x');
  for (const ScreenSize& size : kScreenSizes) {
    for (bool question : {false, true}) {
      con_.resize(size.columns, size.lines);
      std::vector<Box> boxes;
      // Measures the box at each key read, while it is still waiting: first at the starting size,
      // then after the resize has redrawn it.
      con_.onKeyRead([&] { boxes.push_back(findBox()); });
      con_.pushResize(size.columns + 20, size.lines + 5);
      // An n suits both kinds of box: it is any key to the message and a no to the question.
      con_.pushKey(typed('n'));
      if (question)
        EXPECT_FALSE(askYesNo({"Runtime error 1009", longLine}, "Go on?"));
      else
        showMessage({"Runtime error 1009", longLine});
      // Stops here on a wrong count, because the loop below indexes both entries.
      ASSERT_EQ(boxes.size(), 2u) << size.label();
      for (size_t i = 0; i < 2; ++i) {
        const int columns = size.columns + (i == 0 ? 0 : 20), lines = size.lines + (i == 0 ? 0 : 5);
        const Box& b = boxes[i];
        // On 80 columns the box is 76 wide, which leaves margins of 4, so 2 free columns on the
        // left and b.left at 3.
        const int margins = columns - (b.right - b.left + 1);
        EXPECT_EQ(b.left - 1, margins / 2) << size.label() << " " << i << ": centred";
        EXPECT_EQ(b.right - b.left + 1, columns - 4) << size.label() << " " << i << ": the long line is wrapped";
        EXPECT_GE(b.top, 1) << size.label();
        EXPECT_LE(b.bottom, lines) << size.label();
      }
      EXPECT_TRUE(shows("M\xc3\xbcller/\xe6\x97\xa5\xe6\x9c\xac.dbf")) << size.label();
      EXPECT_TRUE(shows(question ? "Go on? (Y/N)" : "Press any key")) << size.label();
      // The hook holds a reference to boxes, which ends with this pass of the loop.
      con_.onKeyRead(nullptr);
    }
  }
}

}  // namespace
}  // namespace dbf
