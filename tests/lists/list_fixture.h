// Shared set-up of the paged-list tests: the spill file goes into a scratch directory and is erased
// after each test; heap figures are back to their defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lists/paged_list.h"
#include "lists/sort_spill.h"
#include "platform/heap.h"
#include "support/temp_dir.h"

namespace listtest {

using Item = std::pair<std::string, int32_t>;

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::testing_hooks::setSpillDirectories(dir.path(), dir.path()); }
  void TearDown() override {
    dbf::releaseSpillFile();
    dbf::testing_hooks::setSpillDirectories("", "");
    platform::setHeapFiguresForTesting(-1, -1);
  }

  // Every entry of the merged order.
  static std::vector<Item> drain(dbf::PagedList& list) {
    std::vector<Item> out;
    while (const dbf::ListEntry* e = list.nextSorted()) out.emplace_back(e->text(), e->tag());
    list.releaseMergeBuffers();
    return out;
  }

  dbftest::TempDir dir;
};

// A list whose reports are recorded instead of ending the program.
class RecordingList : public dbf::PagedList {
 public:
  using PagedList::PagedList;
  void error(int code, int info) override { errors.emplace_back(code, info); }
  std::vector<std::pair<int, int>> errors;
};

}  // namespace listtest
