// The fixture of end-to-end tests that run dbfedit on a fresh copy of the demo folder: skipped where
// tmux is missing; `demo_` is the folder's path, inside the scratch directory `dir_`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace dbftest {

class DemoFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(dbfeditBinary())) << dbfeditBinary();
    std::string why;
    demo_ = writeDemoFolder(dir_, why);
    ASSERT_FALSE(demo_.empty()) << why;
  }

  TempDir dir_;
  std::string demo_;
};

}  // namespace dbftest
