// The Edit and Append commands: the loop over the records (written only when changed), the end of the
// table and the empty table (nothing written), and Append's blank forms.
#include <gtest/gtest.h>

#include "app/main_program.h"
#include "form_fixture.h"
#include "index/index_maintenance.h"

namespace dbf {
namespace {

// The cast to uint8_t keeps a character above 127 from being sign-extended into a negative code.
KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }
const KeyStroke kF10 = key::functionKey(10);

// Each test queues its keys before it starts a command, because the command reads them in process
// and returns only when one of them leaves the form. An empty queue afterwards proves that no key
// was left unread.
class RecordCommandsTest : public FormTest {
 protected:
  MainProgram program_;
};

TEST_F(RecordCommandsTest, EditWritesChangedRecordsAndStopsAtTheEnd) {
  openTable({{"NAME", 'C', 4, 0}}, {{{"AAA"}}, {{"BBB"}}, {{"CCC"}}});
  const std::string before = dbfBytes();
  std::vector<std::string> screens;
  // Sampled at every key read, so screens[i] shows the effect of the keys before key i: screens[3]
  // follows X, Enter and F10.
  con_.onKeyRead([&] { screens.push_back(con_.text(25, 12, 12) + "|" + trimRight(con_.text(1, 13, 47))); });
  con_.pushKeys({ch('X'), key::kEnter, kF10,  // record 1 changed, on to 2
                 kF10,                        // record 2 as it was, on to 3
                 key::kPgUp,                  // back to 2
                 kF10, key::kPgDn,            // on to 3, then past the end
                 ch('a'), key::kEscape});     // refused, then out
  areas::goTo(1);
  program_.editRecords();
  EXPECT_EQ(con_.pendingKeys(), 0u);
  // One byte for the deletion mark, then NAME padded to 4; the X typed first replaced the whole
  // AAA.
  EXPECT_EQ(storedRecord(1), " X   ");
  EXPECT_EQ(storedRecord(2), " BBB ");
  EXPECT_EQ(storedRecord(3), " CCC ");
  // Going past the end and typing there must not add a record, so the file keeps its length.
  EXPECT_EQ(dbfBytes().size(), before.size());
  ASSERT_EQ(screens.size(), 9u);
  EXPECT_EQ(screens[3], "Update 2/3  |BBB");
  EXPECT_EQ(screens[4], "Update 3/3  |CCC");
  EXPECT_EQ(screens[5], "Update 2/3  |BBB");
  EXPECT_EQ(screens[7], "Update EOF/3|There is no record here. Press Escape to leave.");
  EXPECT_EQ(con_.beepCount(), 1);
}

TEST_F(RecordCommandsTest, PgUpOnTheFirstRecordShowsItAgain) {
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "with an index" : "in record order");
    // Stored against name order: by index AAA, record 2, comes first, so the two passes expect
    // different first records.
    openTable({{"NAME", 'C', 4, 0}}, {{{"BBB"}}, {{"AAA"}}});
    if (indexed) {
      createIndex(areas::currentTable(), dir_.file("BYNAME"), "NAME");
      areas::setIndex(dir_.file("BYNAME"));
    }
    std::vector<std::string> screens;
    con_.onKeyRead([&] { screens.push_back(con_.text(25, 12, 10) + "|" + trimRight(con_.text(1, 13, 47))); });
    con_.pushKeys({key::kPgUp, key::kEscape});
    areas::goTop();
    program_.editRecords();
    const std::string first = indexed ? "Update 2/2|AAA" : "Update 1/2|BBB";
    // Two keys give two samples, and the equal second one shows that PgUp neither left the form
    // nor reached the end-of-table screen.
    EXPECT_EQ(screens, (std::vector<std::string>{first, first}));
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(RecordCommandsTest, TheFormWithoutARecordLeavesOnTheKeysThatLeaveAForm) {
  for (const KeyStroke k : {key::kEscape, kF10, key::kPgUp, key::kPgDn}) {
    openTable({{"NAME", 'C', 4, 0}}, {});
    con_.pushKeys({ch('x'), k});
    // The count runs on across the passes, so only the difference belongs to this one: the refused
    // x beeps, the leaving key does not.
    const int beeps = con_.beepCount();
    program_.editRecords();
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(con_.beepCount() - beeps, 1);
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(RecordCommandsTest, EditOnAnEmptyTableWritesNothing) {
  openTable({{"NAME", 'C', 4, 0}}, {});
  const std::string before = dbfBytes();
  std::string shown;
  // The message is exactly 47 characters long, so it needs no trimming.
  con_.onKeyRead([&] { shown = con_.text(1, 13, 47); });
  con_.pushKeys({kF10});
  program_.editRecords();
  EXPECT_EQ(shown, "There is no record here. Press Escape to leave.");
  EXPECT_EQ(dbfBytes(), before);
  EXPECT_EQ(con_.pendingKeys(), 0u);
}

TEST_F(RecordCommandsTest, AppendAddsEveryFormLeftToMoveOn) {
  openTable({{"NAME", 'C', 4, 0}, {"QTY", 'N', 3, 0}}, {{{"AAA", "1"}}});
  // Two forms: one typed into, one left blank (appended all the same), then Escape on the third.
  con_.pushKeys({ch('N'), ch('E'), ch('W'), key::kEnter, ch('7'), kF10, kF10, key::kEscape});
  program_.appendRecords();
  EXPECT_EQ(areas::recCount(), 3);
  // Mark, "NEW " and the 7 right-aligned in 3 places make 8 bytes; the blank record below is 8
  // spaces.
  EXPECT_EQ(storedRecord(2), " NEW   7");
  EXPECT_EQ(storedRecord(3), "        ");
  // Escape on the third form appends nothing and leaves the last appended record current.
  EXPECT_EQ(areas::recNo(), 3);
  EXPECT_EQ(con_.pendingKeys(), 0u);
}

}  // namespace
}  // namespace dbf
