// Ctrl+F in the record form: in Edit the record found is shown next (a changed record is written first);
// a search that finds nothing beeps and keeps the record and what was typed into it; there is nothing to
// search in record order or on a record being appended; from F2 in Browse the grid shows the record found.
#include <gtest/gtest.h>

#include "app/browse_view.h"
#include "app/main_program.h"
#include "form_fixture.h"
#include "index/index_maintenance.h"

namespace dbf {
namespace {

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }
const KeyStroke kCtrlF = platform::keyForCharacter(6);
const KeyStroke kF10 = key::functionKey(10);

class FormFindTest : public FormTest {
 protected:
  // Ten people, their names running backwards (record 1 is P10), ordered by an index on NAME.
  void openPeople(bool indexed) {
    std::vector<writer::RecordSpec> records;
    for (int r = 1; r <= 10; ++r) records.push_back({{"P" + std::to_string(11 - r), std::to_string(r)}, false});
    openTable({{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}}, records);
    if (!indexed) return;
    createIndex(areas::currentTable(), dir_.file("BYNAME"), "NAME");
    areas::setIndex(dir_.file("BYNAME"));
  }
  void find(const std::string& text) {
    con_.pushKey(kCtrlF);
    type(text);
    con_.pushKey(key::kEnter);
  }
  // The status line's mode and position, at every key read.
  void recordStatus() {
    con_.onKeyRead([&] { statuses.push_back(trimLeft(trimRight(con_.text(25, 2, 29)))); });
  }

  MainProgram program_;
  std::vector<std::string> statuses;
};

TEST_F(FormFindTest, EditShowsTheRecordFoundAfterWritingTheChangedOne) {
  openPeople(true);
  recordStatus();
  keys({key::kEnter, ch('4'), ch('2')});  // AGE of the first record in name order (P1, record 10) typed
  find("P5");
  keys({kF10});  // record 6 (P5) as it was: on to the next in name order, P6 (record 5)
  keys({key::kEscape});
  areas::goTop();
  program_.editRecords();
  EXPECT_EQ(con_.pendingKeys(), 0u);
  EXPECT_EQ(storedRecord(10), " P1     42");
  ASSERT_EQ(statuses.size(), 9u);
  EXPECT_EQ(statuses[0], "Update 10/10");
  EXPECT_EQ(statuses[6], "Find: P5") << "the prompt takes the status line";
  EXPECT_EQ(statuses[7], "Update 6/10");
  EXPECT_EQ(statuses[8], "Update 5/10");
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(FormFindTest, NothingFoundBeepsAndKeepsTheRecordAndWhatWasTyped) {
  openPeople(true);
  recordStatus();
  keys({key::kEnter, ch('7')});
  find("Q");
  keys({kF10, key::kEscape});
  areas::goTop();
  program_.editRecords();
  EXPECT_EQ(con_.beepCount(), 1);
  EXPECT_EQ(storedRecord(10), " P1      7") << "F10 wrote what was typed before the search";
  EXPECT_EQ(statuses.back(), "Update 1/10") << "and moved on in name order: P1, then P10";
}

TEST_F(FormFindTest, NoSearchInRecordOrderOrOnARecordBeingAppended) {
  openPeople(false);
  keys({kCtrlF, key::kEscape});
  areas::goTo(1);
  program_.editRecords();
  EXPECT_EQ(con_.beepCount(), 1);

  openPeople(true);
  const std::string before = dbfBytes();
  keys({kCtrlF, key::kEscape});
  program_.appendRecords();
  EXPECT_EQ(con_.beepCount(), 2);
  EXPECT_EQ(dbfBytes(), before) << "nothing appended";
  EXPECT_EQ(con_.pendingKeys(), 0u);
}

TEST_F(FormFindTest, FromBrowsesF2TheGridShowsTheRecordFound) {
  openPeople(true);
  setColours(14, 11, 1, 1, 7);
  std::string status;
  con_.onKeyRead([&] { status = trimRight(con_.text(25, 12, 19)); });
  keys({key::functionKey(2)});
  find("P7");
  keys({key::kEscape});
  BrowseView view;
  EXPECT_EQ(view.run(form_).highlighted, 4);
  EXPECT_EQ(status, "Browse 4/10");
  // P1, P10, P2 ... P9: the page of all ten, P7 on its eighth line.
  EXPECT_EQ(view.highlightedRow(), 8);
  EXPECT_EQ(con_.foregroundAt(1, 10), 11) << "highlighted";
}

}  // namespace
}  // namespace dbf
