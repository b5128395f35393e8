// A CSV dump of dbftool (a header row, then per record its number, its deleted mark and its fields) set
// beside an independent reader's records of the same table (dbf/expected_readings.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv_rows.h"
#include "dbf/expected_readings.h"

namespace dbftest {

// Checks the number of rows, each row's width, the deleted marks and the header's field names, and hands
// every field to `check(dumped, read, name, field)` (field counts from 0, the first field of the table).
template <class Check>
void expectDumpMatchesReading(const std::string& csv, const std::vector<JsonRecord>& expected, Check check) {
  const auto rows = parseCsv(csv);
  ASSERT_EQ(rows.size(), expected.size() + 1);
  for (size_t r = 0; r < expected.size(); ++r) {
    const auto& e = expected[r];
    const auto& row = rows[r + 1];
    SCOPED_TRACE("record " + row[0]);
    ASSERT_EQ(row.size(), e.size());
    EXPECT_EQ(row[1], e[1].second.boolean ? "*" : "");
    for (size_t i = 2; i < e.size(); ++i) {
      EXPECT_EQ(rows[0][i], e[i].first);
      check(row[i], e[i].second, e[i].first, i - 2);
    }
  }
}

}  // namespace dbftest
