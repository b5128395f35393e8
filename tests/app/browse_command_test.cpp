// The Browse command in the program: Edit after Browse starts on the record Browse highlighted (not on
// the last record Browse read), and goes on from it in the table's order, in record and in index order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browse_test_support.h"
#include "app/main_program.h"
#include "platform/console.h"

namespace {

namespace key = platform::key;
namespace areas = dbf::areas;

class BrowseCommandTest : public ::testing::Test {
 protected:
  BrowseCommandTest() : use_(con_) {
    dbf::testing_hooks::setSpillDirectories(dir_.path(), dir_.path());
    program_.startEngine();
    std::vector<browsetest::RecordSpec> records;
    for (int r = 1; r <= 100; ++r) records.push_back(browsetest::person(r, 100));  // names run backwards
    dbf::writer::writeDbfFile(dir_.file("PEOPLE.DBF"), browsetest::peopleFields(), records, {});
    dbf::IndexedTable maker(dir_.file("PEOPLE"));
    maker.open();
    dbf::createIndex(maker, dir_.file("BYNAME"), "NAME");
  }
  ~BrowseCommandTest() override {
    areas::closeAll();
    program_.mainMenu.reset();
    dbf::releaseSpillFile();
    dbf::testing_hooks::setSpillDirectories("", "");
    dbf::resetDateSettings();
  }

  dbftest::TempDir dir_;
  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
  dbf::MainProgram program_;
};

TEST_F(BrowseCommandTest, EditStartsOnTheRecordBrowseHighlighted) {
  struct Case {
    bool byName;
    std::vector<platform::KeyStroke> browseKeys;  // Escape leaves
    int32_t highlighted, next;                    // the record Edit starts on, and the one after it
  };
  const Case kCases[] = {
      {false, {key::kDown, key::kDown, key::kDown}, 4, 5},
      {false, {key::kPgDn, key::kUp}, 21, 22},           // Browse read record 43 last
      {true, {key::kDown, key::kDown, key::kDown}, 97, 96},
      {true, {key::kCtrlEnd, key::kUp}, 23, 22},         // Browse read the index's first entry last
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.highlighted));
    program_.openNamedFiles(dir_.file("PEOPLE.DBF"), c.byName ? std::vector<std::string>{dir_.file("BYNAME.NDX")}
                                                               : std::vector<std::string>{});
    for (platform::KeyStroke k : c.browseKeys) con_.pushKey(k);
    con_.pushKey(key::kEscape);
    program_.carryOutCommand(dbf::kCommandBrowse);
    EXPECT_EQ(areas::recNo(), c.highlighted);

    std::vector<std::string> status;
    con_.onKeyRead([&] { status.push_back(dbf::trimRight(con_.text(25, 12, 19))); });
    con_.pushKeys({key::functionKey(10), key::kEscape});  // F10 with nothing changed: the next record
    program_.carryOutCommand(dbf::kCommandEdit);
    con_.onKeyRead(nullptr);
    EXPECT_EQ(status, (std::vector<std::string>{"Update " + std::to_string(c.highlighted) + "/100",
                                                "Update " + std::to_string(c.next) + "/100"}));
    EXPECT_EQ(con_.pendingKeys(), 0u);
  }
}

}  // namespace
