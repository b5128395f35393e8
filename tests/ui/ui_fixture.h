// A console toolkit test: an in-memory console installed for the test and, for the choosers, a spill
// file of the paged lists kept in a scratch directory and erased afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lists/paged_list.h"
#include "lists/sort_spill.h"
#include "platform/memory_console.h"
#include "support/screen_sizes.h"
#include "support/temp_dir.h"

namespace dbf {

using dbftest::kScreenSizes;
using dbftest::ScreenSize;

class UiTest : public ::testing::Test {
 protected:
  UiTest() : use_(con_) { testing_hooks::setSpillDirectories(spillDir_.path(), spillDir_.path()); }
  ~UiTest() override {
    releaseSpillFile();
    testing_hooks::setSpillDirectories("", "");
  }

  // A list of `count` items "ITEM01", "ITEM02", ... tagged 1, 2, ...
  static std::unique_ptr<PagedList> numberedList(int count, int width = 12) {
    auto list = std::make_unique<PagedList>(width, kInsertionOrder);
    for (int i = 1; i <= count; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "ITEM%02d", i);
      list->add(i, text);
    }
    return list;
  }

  static std::string cp437(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
  }

  dbftest::TempDir spillDir_;
  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
};

}  // namespace dbf
