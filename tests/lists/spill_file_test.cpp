// The spill file: where it is created, page reuse through the free chain, and erasure at exit.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/exit_hooks.h"
#include "list_fixture.h"

namespace {

using namespace dbf;
using listtest::ListTest;
namespace fs = std::filesystem;

std::vector<std::string> spillFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().extension() == ".CPL") names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_F(ListTest, CreatedWithTheFirstListAndErasedOnRelease) {
  EXPECT_EQ(spillFile(), nullptr);
  auto list = std::make_unique<PagedList>(8, kInsertionOrder);
  ASSERT_NE(spillFile(), nullptr);
  std::vector<std::string> names = spillFilesIn(dir.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].size(), 12u);  // 8 characters and ".CPL"
  PagedList second(12, kSortAscending);
  EXPECT_EQ(spillFilesIn(dir.path()).size(), 1u);  // one file shared by every list
  list.reset();
  releaseSpillFile();
  EXPECT_TRUE(spillFilesIn(dir.path()).empty());
}

// In the current directory by default, named by its absolute path: it is erased even after the program
// has moved to another directory (the file picker walks directories).
TEST_F(ListTest, DefaultsToTheCurrentDirectoryAndIsErasedFromElsewhere) {
  testing_hooks::setSpillDirectories("", "");
  fs::path previous = fs::current_path();
  dbftest::TempDir elsewhere;
  fs::current_path(dir.path());
  {
    PagedList list(8, kInsertionOrder);
    EXPECT_EQ(fs::path(spillFile()->fileName).parent_path(), fs::current_path());
    EXPECT_EQ(spillFilesIn(dir.path()).size(), 1u);
    fs::current_path(elsewhere.path());
  }
  releaseSpillFile();
  fs::current_path(previous);
  EXPECT_TRUE(spillFilesIn(dir.path()).empty());
}

// Where the directory refuses the file (here one that cannot exist: a path through a regular file,
// which stops root as well), the file goes to the fallback directory.
TEST_F(ListTest, FallsBackWhereTheDirectoryRefusesIt) {
  std::string blocker = dir.file("plain-file");
  { std::ofstream(blocker) << "x"; }
  dbftest::TempDir fallback;
  testing_hooks::setSpillDirectories(blocker, fallback.path());
  PagedList list(8, kInsertionOrder);
  for (int i = 0; i < 2000; ++i) list.add(i, "spilled");
  EXPECT_EQ(spillFilesIn(fallback.path()).size(), 1u);
  EXPECT_EQ(list.getItem(5)->tag(), 4);
  releaseSpillFile();
  EXPECT_TRUE(spillFilesIn(fallback.path()).empty());

  testing_hooks::setSpillDirectories(blocker, blocker);  // nowhere to go: a run-time error on creating
  try {
    PagedList none(8, kInsertionOrder);
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.info(), 1108);
    EXPECT_NE(e.subject().find(".CPL"), std::string::npos);
  }
  EXPECT_EQ(spillFile(), nullptr);
}

// A read-only directory. Root writes anywhere, so under root the child drops to an ordinary user first.
TEST_F(ListTest, FallsBackFromAReadOnlyDirectory) {
  dbftest::TempDir readOnly, fallback;
  fs::permissions(readOnly.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(fallback.path(), fs::perms::all);
  testing_hooks::setSpillDirectories(readOnly.path(), fallback.path());
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        { PagedList list(8, kInsertionOrder); }
        bool placed = spillFilesIn(fallback.path()).size() == 1 && spillFilesIn(readOnly.path()).empty();
        releaseSpillFile();
        _exit(placed && spillFilesIn(fallback.path()).empty() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  fs::permissions(readOnly.path(), fs::perms::owner_all);
}

TEST_F(ListTest, FreedPagesAreReusedLastFreedFirst) {
  auto first = std::make_unique<PagedList>(8, kInsertionOrder);
  for (int i = 0; i < 2520; ++i) first->add(i, "a");  // pages at 0 and 16384, a third in memory
  EXPECT_EQ(spillFile()->fileSize(), 32768);
  first.reset();
  EXPECT_EQ(spillFile()->nextFreePage, 16384);

  PagedList second(8, kInsertionOrder);
  for (int i = 0; i < 3780; ++i) second.add(i, "b");
  EXPECT_EQ(second.at(0)->spillOffset, 16384);
  EXPECT_EQ(second.at(1)->spillOffset, 0);
  EXPECT_EQ(second.at(2)->spillOffset, 32768);  // the chain is empty: the file grows
  EXPECT_EQ(spillFile()->fileSize(), 49152);
  for (int32_t n : {1, 1260, 1261, 2520, 2521, 3780}) EXPECT_EQ(second.getItem(n)->tag(), n - 1);
}

// A list that outlives its spill file (the exit hook ran first) gives nothing back to a later one.
TEST_F(ListTest, PagesOfAReleasedSpillFileAreNotReturned) {
  auto old = std::make_unique<PagedList>(8, kInsertionOrder);
  for (int i = 0; i < 2520; ++i) old->add(i, "old");
  releaseSpillFile();
  PagedList fresh(8, kInsertionOrder);
  for (int i = 0; i < 1260; ++i) fresh.add(i, "new");
  old.reset();
  EXPECT_EQ(spillFile()->nextFreePage, 16384);
  for (int i = 1260; i < 2520; ++i) fresh.add(i, "new");
  EXPECT_EQ(fresh.at(0)->spillOffset, 0);
  EXPECT_EQ(fresh.at(1)->spillOffset, 16384);
  EXPECT_EQ(fresh.getItem(1)->text(), "new");
  EXPECT_EQ(fresh.getItem(2520)->tag(), 2519);
}

// The exit hooks erase the spill file however the program ends; main runs them after a run-time error.
TEST_F(ListTest, ErasedByTheExitHook) {
  EXPECT_EXIT(
      {
        PagedList::initLayer();
        auto* list = new PagedList(8, kInsertionOrder);  // still alive at exit, as after a run-time error
        for (int i = 0; i < 3000; ++i) list->add(i, "x");
        if (spillFilesIn(dir.path()).size() != 1) _exit(2);
        try {
          raiseRuntimeError(1009, 1101, "TEST.DBF");
        } catch (const RuntimeError&) {
          runExitHooks();
        }
        _exit(spillFilesIn(dir.path()).empty() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(spillFilesIn(dir.path()).empty());
}

}  // namespace
