// A table that may not be written: Edit shows its records without editing them ("Display"), F9 and
// Append refuse with a message, a memo is only viewed, and no byte of its files changes.
#include <gtest/gtest.h>

#include "app/main_program.h"
#include "base/data_file.h"
#include "form_fixture.h"
#include "platform/heap.h"

namespace dbf {
namespace {

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

class ReadOnlyFormTest : public FormTest {
 protected:
  ~ReadOnlyFormTest() override { testing_hooks::refuseWriteAccess(""); }

  // The table with its memo file, one of its files refused for writing.
  void openReadOnly(const std::string& unwritable) {
    testing_hooks::refuseWriteAccess("");
    testing_hooks::refuseWriteAccess(dir_.file(unwritable));
    openTable({{"NAME", 'C', 5, 0}, {"NOTES", 'M', 10, 0}}, {{{"Ann", "#1"}}}, 0x83, {"Hello\r\n"});
    ASSERT_FALSE(areas::currentTable().writable());
  }
  std::string files() const { return dbfBytes() + dbtBytes(); }

  MainProgram program_;
};

TEST_F(ReadOnlyFormTest, EditShowsAndRefusesEveryChange) {
  for (const char* unwritable : {"T.DBF", "T.DBT"}) {
    SCOPED_TRACE(unwritable);
    openReadOnly(unwritable);
    const std::string before = files();
    std::vector<std::string> seen;
    con_.onKeyRead([&] { seen.push_back(con_.text(25, 12, 11) + "|" + con_.text(2, 13, 10)); });
    // Typed characters only move on; F9 is refused with a message (any key leaves it); the memo is viewed.
    con_.pushKeys({ch('X'), key::functionKey(9), key::kEnter, ch('y'), ch('Z'), key::functionKey(10), key::kEscape});
    areas::goTo(1);
    program_.editRecords();
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(files(), before);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].substr(0, 11), "Display 1/1");
    EXPECT_EQ(seen[3].substr(12), "  View ? N");
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(ReadOnlyFormTest, AppendRefusesWithAMessage) {
  openReadOnly("T.DBF");
  const std::string before = files();
  std::string message;
  con_.onKeyRead([&] { message = con_.text(12, 1, 80); });
  con_.pushKeys({key::kEnter});
  program_.appendRecords();
  EXPECT_NE(message.find("read-only: records cannot be appended"), std::string::npos) << message;
  EXPECT_EQ(con_.pendingKeys(), 0u);
  EXPECT_EQ(files(), before);
}

TEST_F(FormTest, AMemoTooLargeToLoadWholeIsOnlyViewed) {
  std::string memo;
  for (int i = 0; i < 40; ++i) memo += "A line of the memo that is long enough to matter here.\r\n";
  openTable({{"NAME", 'C', 5, 0}, {"NOTES", 'M', 10, 0}}, {{{"Ann", "#1"}}}, 0x83, {memo});
  const std::string before = dbfBytes() + dbtBytes();
  platform::setHeapFiguresForTesting(600, 600);
  std::vector<std::string> seen;
  con_.onKeyRead([&] {
    std::string screen;
    for (int line = 1; line <= platform::screenLines(); ++line) screen += con_.text(line) + "|";
    seen.push_back(screen);
  });
  // NOTES, "Edit ? y", the message (any key), the viewer (a typed character is refused), F10, Escape.
  con_.pushKeys({key::kEnter, ch('y'), key::kEnter, ch('Z'), key::functionKey(10), key::kEscape});
  areas::goTo(1);
  const bool answer = runForm();
  platform::setHeapFiguresForTesting(-1, -1);
  EXPECT_FALSE(answer);
  EXPECT_EQ(con_.pendingKeys(), 0u);
  ASSERT_GE(seen.size(), 4u);
  // The message says how much of the memo is shown: 10 lines of 56 bytes of the 40 stored.
  EXPECT_NE(seen[2].find("larger than the memory can hold"), std::string::npos) << seen[2];
  EXPECT_NE(seen[2].find("Only its first 10 lines are shown (560 bytes of about 2,560 bytes)"), std::string::npos)
      << seen[2];
  EXPECT_EQ(seen[3].substr(0, 20), "A line of the memo t");  // the viewer shows what was loaded
  EXPECT_FALSE(outcome_.written);
  EXPECT_EQ(dbfBytes() + dbtBytes(), before);
}

}  // namespace
}  // namespace dbf
