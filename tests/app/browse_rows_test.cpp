// BrowseRows: the row layout, view columns and slices, the moves at both ends in record and in index
// order, the rows fitted to a new size, an empty table, rebuilding a row, the page that starts at a found
// record, and the few index pages a move reads inside a long run of equal keys.
#include "app/browse_rows.h"

#include <gtest/gtest.h>

#include "app/browse_test_support.h"
#include "platform/utf8.h"

namespace {

using browsetest::FieldSpec;
using browsetest::RecordSpec;
namespace areas = dbf::areas;

const std::string kBar = "\u2502";

std::string utf8(const std::u32string& text) { return platform::toUtf8(text); }

class BrowseRowsTest : public browsetest::BrowseFixture {
 protected:
  // The record numbers the rows hold, top first.
  static std::vector<int32_t> shown(const dbf::BrowseRows& rows) {
    std::vector<int32_t> out;
    for (int i = 1; i <= rows.rowCount(); ++i) out.push_back(rows.rowRecNo(i));
    return out;
  }
  // The table's records in its current order.
  static std::vector<int32_t> tableOrder() {
    return itest::recordsInOrder(areas::currentTable());
  }
};

TEST_F(BrowseRowsTest, RowLayout) {
  struct Case {
    std::vector<FieldSpec> fields;
    bool century;
    int width;
    int lineWidth, visibleWidth, maxColumn;
    std::string header;  // the header slice at view column 1
  };
  const std::vector<FieldSpec> people = browsetest::peopleFields();
  const std::vector<FieldSpec> wide = {{"FIRST", 'C', 20, 0}, {"SECOND", 'C', 30, 0}, {"THIRD", 'C', 67, 0}};
  const Case kCases[] = {
      {people, false, 79, 26, 26, 1, "NAME      " + kBar + "AGE  " + kBar + "BORN    " + kBar},
      {people, true, 79, 28, 28, 1, "NAME      " + kBar + "AGE  " + kBar + "BORN      " + kBar},
      {people, true, 20, 28, 20, 9, "NAME      " + kBar + "AGE  " + kBar + "BOR"},
      {wide, false, 79, 120, 79, 42,
       "FIRST" + std::string(15, ' ') + kBar + "SECOND" + std::string(24, ' ') + kBar + "THIRD" + std::string(22, ' ')},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(n);
    dbf::setCenturyOn(c.century);
    openInArea(writeTable("T" + std::to_string(n++), c.fields, {}));
    dbf::BrowseRows rows(22, c.width);
    EXPECT_EQ(rows.browseLineWidth(), c.lineWidth);
    EXPECT_EQ(rows.blockSize, 4 * c.lineWidth + 4);
    EXPECT_EQ(rows.visibleWidth, c.visibleWidth);
    EXPECT_EQ(rows.maxColumn(), c.maxColumn);
    EXPECT_EQ(utf8(rows.headerText(1)), c.header);
    EXPECT_EQ(utf8(rows.headerText(c.maxColumn + 1)), "");
  }
}

TEST_F(BrowseRowsTest, ViewColumnsAndTheRule) {
  openInArea(writeTable("WIDE", {{"FIRST", 'C', 20, 0}, {"SECOND", 'C', 30, 0}, {"THIRD", 'C', 67, 0}},
                        {{{"a", "b", "c"}, false}}));
  dbf::BrowseRows wide(22, 79);
  wide.loadRows(dbf::kMoveFirst);
  struct Case {
    int (dbf::BrowseRows::*move)(int) const;
    int from, to;
  };
  const Case kCases[] = {
      {&dbf::BrowseRows::columnRight, 42, 42},         {&dbf::BrowseRows::columnRight, 1, 2},
      {&dbf::BrowseRows::columnLeft, 1, 1},            {&dbf::BrowseRows::columnLeft, 30, 29},
      {&dbf::BrowseRows::nextFieldColumn, 1, 21},      {&dbf::BrowseRows::previousFieldColumn, 21, 1},
      {&dbf::BrowseRows::nextFieldColumn, 21, 42},     {&dbf::BrowseRows::previousFieldColumn, 42, 21},
      {&dbf::BrowseRows::nextFieldColumn, 0, 21},      {&dbf::BrowseRows::previousFieldColumn, 1, 1},
  };
  for (const Case& c : kCases) EXPECT_EQ((wide.*c.move)(c.from), c.to) << c.from;
  // At the start of field 2 the separator in front of it shows first.
  EXPECT_EQ(utf8(wide.rowText(1, 21).substr(0, 2)), kBar + "b");
  EXPECT_EQ(wide.rowText(1, 43).size(), 0u);
  EXPECT_EQ(utf8(wide.rowText(2, 1)), "");

  openInArea(writeTable("TWO", {{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 0}}, {}));
  dbf::BrowseRows narrow(22, 79);
  EXPECT_EQ(utf8(narrow.ruleText(1)), "──────────┼─────┼");
  EXPECT_EQ(narrow.columnRight(1), 1);
  EXPECT_EQ(narrow.nextFieldColumn(1), 1);
}

TEST_F(BrowseRowsTest, RowTextsShowEveryFieldAsTheFormShowsIt) {
  openInArea(writeTable("KINDS",
                        {{"NAME", 'C', 4, 0}, {"AMOUNT", 'N', 7, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0},
                         {"NOTES", 'M', 10, 0}},
                        {{{"ABCD", "-1.50", "19991231", "y", "12"}, false}, {{"", "", "", "", ""}, true}}));
  dbf::BrowseRows rows(22, 79);
  rows.loadRows(dbf::kMoveFirst);
  EXPECT_EQ(utf8(rows.rowText(1, 1)), "ABCD" + kBar + "  -1.50" + kBar + "12/31/1999" + kBar + "y" + kBar + "---MEMO---" + kBar);
  // A blank date is blank, as in the form (not 00/00/0000).
  EXPECT_EQ(utf8(rows.rowText(2, 1)),
            "    " + kBar + "       " + kBar + "          " + kBar + " " + kBar + "---memo---" + kBar);
  EXPECT_FALSE(rows.rowDeleted(1));
  EXPECT_TRUE(rows.rowDeleted(2));
  EXPECT_EQ(rows.rowRecNo(2), 2);
  EXPECT_EQ(rows.rowRecNo(3), 0);
  EXPECT_EQ(rows.rowRecNo(0), 0);
}

TEST_F(BrowseRowsTest, MovesAtBothEndsInRecordAndIndexOrder) {
  const std::string table = writePeople("PEOPLE", 100);
  const std::string byName = makeIndex(table, "BYNAME", "NAME");  // the opposite order of the records
  struct Case {
    std::vector<int32_t> codes;
    int first, last;  // positions in the table's order of the top and bottom row
  };
  const Case kCases[] = {
      {{-3}, 1, 22},          {{-3, -5}, 22, 43},         {{-3, -5, -6}, 1, 22},  {{-4}, 79, 100},
      {{-4, -5}, 100, 100},   {{-4, -5, -6}, 79, 100},    {{-4, -5, -5}, 100, 100}, {{-3, -6}, 1, 22},
      {{-3, -2}, 1, 22},      {{-4, -1}, 79, 100},        {{-3, -1}, 2, 23},      {{-3, -1, -2}, 1, 22},
      {{-4, -2}, 78, 99},     {{-3, -5, -5, -5, -5}, 85, 100}, {{-3, -5, -5, -5, -5, -6}, 64, 85},
  };
  for (const std::string& index : {std::string(), byName}) {
    openInArea(table, index);
    const std::vector<int32_t> order = tableOrder();
    ASSERT_EQ(order.size(), 100u);
    for (const Case& c : kCases) {
      dbf::BrowseRows rows(22, 79);
      for (int32_t code : c.codes) rows.loadRows(code);
      std::vector<int32_t> expected(order.begin() + c.first - 1, order.begin() + c.last);
      EXPECT_EQ(shown(rows), expected) << (index.empty() ? "record order" : "index order") << ", case of "
                                       << c.codes.size() << " moves ending in " << c.codes.back();
    }
  }
}

TEST_F(BrowseRowsTest, FittedToANewSizeAroundARow) {
  const std::string table = writePeople("PEOPLE", 100);
  struct Case {
    std::vector<int32_t> codes;  // loaded with 22 rows
    int keep, rows;
    int first, last;  // positions in the table's order of the top and bottom row after the fit
    int kept;         // the row that holds the kept record now
  };
  const Case kCases[] = {
      {{-3}, 5, 40, 1, 40, 5},        // more rows: the records after the bottom row
      {{-3}, 5, 10, 1, 10, 5},        // fewer: from the bottom first
      {{-3}, 20, 10, 11, 20, 10},     // ... then from the top, so the kept row stays
      {{-4}, 22, 40, 61, 100, 40},    // nothing after the last record: the records before the top row
      {{-4}, 1, 5, 79, 83, 1},
      {{-3, -5}, 3, 97, 4, 100, 21},  // both ways
      {{-3}, 7, 200, 1, 100, 7},      // the whole table
      {{-3}, 22, 22, 1, 22, 22},      // the same size: nothing moves
  };
  for (const std::string& index : {std::string(), makeIndex(table, "BYNAME", "NAME")}) {
    openInArea(table, index);
    const std::vector<int32_t> order = tableOrder();
    for (const Case& c : kCases) {
      SCOPED_TRACE((index.empty() ? "record order, " : "index order, ") + std::to_string(c.rows) + " rows");
      dbf::BrowseRows rows(22, 79);
      for (int32_t code : c.codes) rows.loadRows(code);
      const int32_t kept = rows.rowRecNo(c.keep);
      EXPECT_EQ(rows.fit(c.rows, 79, c.keep), c.kept);
      EXPECT_EQ(rows.rowRecNo(c.kept), kept);
      EXPECT_EQ(shown(rows), std::vector<int32_t>(order.begin() + c.first - 1, order.begin() + c.last));
      EXPECT_EQ(rows.maxRows, c.rows);
      // The moves go on at the new size.
      rows.loadRows(dbf::kMoveFirst);
      EXPECT_EQ(rows.rowCount(), std::min(c.rows, 100));
    }
  }
  // The width: the slice as wide as the screen allows, never wider than the line.
  dbf::BrowseRows rows(22, 79);
  rows.loadRows(dbf::kMoveFirst);
  rows.fit(22, 20, 1);
  EXPECT_EQ(rows.visibleWidth, 20);
  EXPECT_EQ(rows.maxColumn(), 9);
  EXPECT_EQ(rows.rowText(1, 1).size(), 20u);
  rows.fit(22, 299, 1);
  EXPECT_EQ(rows.visibleWidth, 28);
  EXPECT_EQ(rows.maxColumn(), 1);
}

TEST_F(BrowseRowsTest, AnEmptyTableLoadsNoRowsAndNoMoveChangesThat) {
  const std::string table = writePeople("EMPTY", 0);
  for (const std::string& index : {std::string(), makeIndex(table, "BYNAME", "NAME")}) {
    openInArea(table, index);
    dbf::BrowseRows rows(22, 79);
    for (int32_t code : {-3, -1, -2, -5, -6, -4, -1}) {
      rows.loadRows(code);
      EXPECT_EQ(rows.rowCount(), 0) << code;
    }
    EXPECT_EQ(rows.loadRowsFromCurrent(), 0);
    EXPECT_EQ(rows.fit(40, 100, 1), 1);
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(utf8(rows.rowText(1, 1)), "");
    EXPECT_EQ(utf8(rows.headerText(1).substr(0, 4)), "NAME");
  }
}

TEST_F(BrowseRowsTest, RefreshRowShowsTheRecordAsWritten) {
  const std::string table = writePeople("PEOPLE", 30);
  openInArea(table, makeIndex(table, "BYNAME", "NAME"));
  dbf::BrowseRows rows(22, 79);
  rows.loadRows(dbf::kMoveFirst);
  const int32_t fifth = rows.rowRecNo(5);
  rows.goToRow(5);
  EXPECT_EQ(areas::recNo(), fifth);
  areas::putField(2, "777");
  areas::writeRecord();
  rows.loadRows(dbf::kMoveNext);  // moves the table and the index elsewhere
  rows.refreshRow(4);             // the same record, one row up now
  EXPECT_EQ(rows.rowRecNo(4), fifth);
  EXPECT_EQ(utf8(rows.rowText(4, 1).substr(11, 5)), "  777");
  rows.loadRows(dbf::kMoveNext);
  EXPECT_EQ(rows.rowRecNo(22), tableOrder()[23]) << "the moves go on from the rows, not from the refreshed record";
}

TEST_F(BrowseRowsTest, APageStartingAtTheCurrentRecord) {
  const std::string table = writePeople("PEOPLE", 100);
  openInArea(table, makeIndex(table, "BYNAME", "NAME"));
  const std::vector<int32_t> order = tableOrder();
  struct Case {
    int position;  // of the current record in index order
    int first;     // position of the top row
    int row;       // the row that holds the current record
  };
  for (Case c : {Case{40, 40, 1}, Case{1, 1, 1}, Case{95, 79, 17}, Case{100, 79, 22}}) {
    dbf::BrowseRows rows(22, 79);
    areas::goTo(order[c.position - 1]);
    EXPECT_EQ(rows.loadRowsFromCurrent(), c.row) << c.position;
    EXPECT_EQ(shown(rows), std::vector<int32_t>(order.begin() + c.first - 1, order.begin() + c.first + 21)) << c.position;
  }
}

TEST_F(BrowseRowsTest, ScrollingInALongRunOfEqualKeysReadsAFewIndexPages) {
  // 4000 records under one key: a move that found its row's record by the key would walk the run.
  std::vector<RecordSpec> records;
  for (int r = 1; r <= 4000; ++r) records.push_back({{"SAME", std::to_string(r), "20000101"}, false});
  const std::string table = writeTable("SAME", browsetest::peopleFields(), records);
  const std::string index = makeIndex(table, "BYNAME", "NAME");
  openInArea(table);
  auto counted = std::make_unique<itest::CountingIndex>(areas::currentTable(), index);
  itest::CountingIndex& counter = *counted;
  areas::currentTable().addIndex(std::move(counted));
  counter.find("SAME");
  const int depth = counter.path().depth();
  ASSERT_GE(depth, 3);

  dbf::BrowseRows rows(22, 79);
  rows.loadRows(dbf::kMoveFirst);
  for (int page = 0; page < 80; ++page) rows.loadRows(dbf::BrowseRows::kNextPage);
  const int32_t top = rows.rowRecNo(1);
  ASSERT_GT(top, 1500);
  struct Step {
    int32_t code;
    int32_t topAfter;  // the record expected on the top row
  };
  for (Step s : {Step{-2, top - 1}, Step{-1, top}, Step{-1, top + 1}, Step{-2, top}, Step{-6, top - 21},
                 Step{-5, top}, Step{-1, top + 1}}) {
    counter.reads = 0;
    rows.loadRows(s.code);
    // The way back to the row's entry (the header and one page per level), and the leaves a page move
    // steps into.
    EXPECT_LE(counter.reads, depth + 1 + (s.code <= -5 ? 2 : 0)) << s.code;
    EXPECT_EQ(rows.rowRecNo(1), s.topAfter) << s.code;
  }
  // F2's way to a row's record, and back to its entry, costs no more.
  counter.reads = 0;
  rows.goToRow(11);
  EXPECT_LE(counter.reads, depth + 1);
  EXPECT_EQ(counter.currentRecNo, rows.rowRecNo(11));
  // An edit that moves the record out of the run: the write and rebuilding its row read a few pages.
  areas::putField(1, "OTHER");
  counter.reads = 0;
  areas::writeRecord();
  rows.refreshRow(11);
  EXPECT_LE(counter.reads, 3 * depth + 3);
  EXPECT_EQ(utf8(rows.rowText(11, 1).substr(0, 6)), "OTHER ");
}

}  // namespace
