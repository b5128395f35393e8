// Saving a record from the form while another program works on the same record: only the fields typed
// here are written over the record as stored, a field both changed is asked about, F9 writes the mark
// alone; a save the disk refuses is shown and keeps what was typed; and fields of one name are two fields.
#include <gtest/gtest.h>

#include <memory>

#include "app/main_program.h"
#include "form_fixture.h"
#include "index/indexed_table.h"
#include "platform/write_faults.h"

namespace dbf {
namespace {

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }
const KeyStroke kF9 = key::functionKey(9);
const KeyStroke kF10 = key::functionKey(10);

const std::vector<FieldSpec> kPeople = {{"NAME", 'C', 8, 0}, {"CITY", 'C', 8, 0}, {"QTY", 'N', 4, 0}};

class RecordSaveTest : public FormTest {
 protected:
  // Another program's change of record 1, made with a table object of its own: `change` edits its
  // buffer, which is then written.
  void otherProgramWrites(const std::function<void(IndexedTable&)>& change) {
    IndexedTable other(table_);
    other.open();
    other.goTo(1);
    change(other);
    other.writeRecordAt(1);
  }
  // Runs `change` as another program's write just before the form reads its first key.
  void changeWhileTheFormIsOpen(const std::function<void(IndexedTable&)>& change) {
    con_.onKeyRead([this, change, done = false]() mutable {
      if (done) return;
      done = true;
      otherProgramWrites(change);
    });
  }
};

TEST_F(RecordSaveTest, EachUserKeepsTheFieldsTheyTyped) {
  struct Case {
    const char* name;
    std::function<void(IndexedTable&)> other;
    std::vector<KeyStroke> keys;  // in the form, on record 1
    std::string record;           // record 1 afterwards
  };
  const Case kCases[] = {
      {"they change NAME, the form CITY", [](IndexedTable& t) { t.putField("NAME", "Jones"); },
       {key::kEnter, ch('R'), ch('o'), ch('m'), ch('e'), kF10}, " Jones   Rome       1"},
      {"they delete the record, the form changes CITY", [](IndexedTable& t) { t.recordBuffer[0] = '*'; },
       {key::kEnter, ch('R'), ch('o'), ch('m'), ch('e'), kF10}, "*Ann     Rome       1"},
      {"both type the same name: no question", [](IndexedTable& t) { t.putField("NAME", "Bob"); },
       {ch('B'), ch('o'), ch('b'), key::kEnter, key::kEnter, ch('9'), kF10}, " Bob     Bern       9"},
      {"nothing typed: nothing written over their change", [](IndexedTable& t) { t.putField("QTY", "7"); },
       {key::kEnter, key::kEnter, kF10}, " Ann     Bern       7"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    openTable(kPeople, {{{"Ann", "Bern", "1"}}});
    changeWhileTheFormIsOpen(c.other);
    for (KeyStroke k : c.keys) con_.pushKey(k);
    EXPECT_TRUE(runOn(1));
    EXPECT_EQ(storedRecord(1), c.record);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(RecordSaveTest, AFieldBothChangedIsAskedAbout) {
  struct Case {
    const char* name;
    std::vector<KeyStroke> answer;  // in the box, and after it
    bool saved;
    std::string record;
  };
  const Case kCases[] = {
      {"keep mine", {ch('k')}, true, " Smith   Rome       1"},
      {"take theirs: the other fields typed are still saved", {ch('T')}, true, " Jones   Rome       1"},
      {"back to the form, then leave without saving", {key::kEscape, key::kEscape, ch('n')}, false,
       " Jones   Bern       1"},
      {"back to the form, and F10 asks again", {key::kEscape, kF10, ch('K')}, true, " Smith   Rome       1"},
      {"other keys beep", {ch('x'), key::kEnter, ch('k')}, true, " Smith   Rome       1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    openTable(kPeople, {{{"Ann", "Bern", "1"}}});
    std::vector<std::string> boxes;
    con_.onKeyRead([&, done = false]() mutable {
      if (!done) {
        done = true;
        otherProgramWrites([](IndexedTable& t) { t.putField("NAME", "Jones"); });
      }
      if (con_.text(10).find("Changed meanwhile") != std::string::npos)
        boxes.push_back(trimRight(con_.text(12)) + "|" + trimRight(con_.text(13)));
    });
    con_.typeText("Smith");
    con_.pushKeys({key::kEnter, ch('R'), ch('o'), ch('m'), ch('e'), kF10});
    for (KeyStroke k : c.answer) con_.pushKey(k);
    EXPECT_EQ(runOn(1), c.saved);
    EXPECT_EQ(storedRecord(1), c.record);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("Saved there: Jones"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Typed here:  Smith"), std::string::npos) << boxes[0];
    EXPECT_EQ(con_.pendingKeys(), 0u);
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(RecordSaveTest, F9WritesTheMarkOverTheRecordAsStored) {
  openTable(kPeople, {{{"Ann", "Bern", "1"}}});
  // They change NAME; CITY is typed here, then F9 (written at once), then F10 saves CITY over their NAME.
  con_.pushKeys({key::kEnter, ch('R'), ch('o'), ch('m'), ch('e'), kF9});
  std::string afterF9;
  con_.pushKeys({key::kUp});
  con_.onKeyRead([&, reads = 0]() mutable {
    if (++reads == 1) otherProgramWrites([](IndexedTable& t) { t.putField("NAME", "Jones"); });
    if (reads == 7) afterF9 = storedRecord(1);
  });
  con_.pushKeys({kF10});
  EXPECT_TRUE(runOn(1));
  EXPECT_EQ(afterF9, "*Jones   Bern       1");
  EXPECT_EQ(storedRecord(1), "*Jones   Rome       1");
}

TEST_F(RecordSaveTest, TwoFieldsOfOneNameAreTwoFields) {
  openTable({{"PART", 'C', 4, 0}, {"PART", 'C', 4, 0}}, {{{"AAA", "BBB"}}});
  con_.pushKeys({key::kEnter, ch('X'), kF10});
  std::string second;
  con_.onKeyRead([&] {
    if (second.empty()) second = con_.text(2, 1, 17);
  });
  EXPECT_TRUE(runOn(1));
  EXPECT_EQ(second, "      PART: BBB  ");
  EXPECT_EQ(storedRecord(1), " AAA X   ");
}

TEST_F(RecordSaveTest, AppendedRecordsHoldZerosInBinaryFields) {
  openTable({{"NAME", 'C', 4, 0}, {"COUNT", 'I', 4, 0}, {"WHEN", 'T', 8, 0}, {"PRICE", 'Y', 8, 4},
             {"RATE", 'B', 8, 0}},
            {});
  MainProgram program;
  con_.pushKeys({ch('N'), ch('e'), ch('w'), kF10, key::kEscape});
  program.appendRecords();
  EXPECT_EQ(storedRecord(1), " New " + std::string(28, '\0'));
}

TEST_F(RecordSaveTest, ASaveTheDiskRefusesIsShownAndTheTypedRecordStaysForAnotherTry) {
  namespace hooks = platform::testing_hooks;
  struct Case {
    const char* name;
    bool append;
  };
  auto wholeScreen = [this] {
    std::string all;
    for (int line = 1; line <= 25; ++line) all += con_.text(line) + "\n";
    return all;
  };
  for (const Case& c : {Case{"a record of the table", false}, Case{"a new record", true}}) {
    SCOPED_TRACE(c.name);
    openTable(kPeople, {{{"Ann", "Bern", "1"}}});
    const std::string before = dbfBytes();
    // The first save's record write fails as on a full disk; the box is read, then the second F10 saves.
    hooks::failOperation(1, false, hooks::kFaultWrite);
    std::string box, tableWhileShown, formAfter;
    con_.onKeyRead([&, reads = 0]() mutable {
      ++reads;
      if (box.empty() && wholeScreen().find("not saved") != std::string::npos) {
        box = wholeScreen();
        tableWhileShown = dbfBytes();
      } else if (!box.empty() && formAfter.empty()) {
        formAfter = wholeScreen();
      }
    });
    areas::goTo(1);
    con_.pushKeys({key::kEnter, ch('R'), ch('o'), ch('m'), ch('e'), kF10, key::kEnter, kF10});
    form_.run(c.append ? RecordForm::Mode::kAppend : RecordForm::Mode::kEdit);
    hooks::clearWriteFaults();
    EXPECT_NE(box.find("what you typed is still in the form"), std::string::npos) << box;
    EXPECT_EQ(tableWhileShown, before);  // nothing of the failed save is left in the file
    EXPECT_NE(formAfter.find("Rome"), std::string::npos) << formAfter;
    if (c.append) EXPECT_EQ(storedRecord(2), "         Rome        ");
    else EXPECT_EQ(storedRecord(1), " Ann     Rome       1");
    EXPECT_EQ(con_.pendingKeys(), 0u);
    areas::closeAll();
    areas::selectArea(1);
  }
}

}  // namespace
}  // namespace dbf
