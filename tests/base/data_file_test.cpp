/*
 * Checks DataFile against real files in a temporary directory, from opening and block transfers to
 * locks, refusals and the list of live objects. A test names the file in the constructor, which
 * already sets exists, and then calls openFile with the size of the unit in which later positions
 * and lengths are counted. The plain class raises a RuntimeError on failure, while RecordingFile
 * keeps the code and info and returns, so a test can go on after a refusal. The testing hooks
 * outlast the call that sets them, so they are switched off again straight after the open they are
 * meant for.
 */
#include "base/data_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/runtime_error.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

using dbf::DataFile;
using dbf::RuntimeError;

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary and closes at the end of this statement, so the bytes are in the
  // file before the caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A data file whose error() records the report and continues, as the work areas' table does.
class RecordingFile : public DataFile {
 public:
  using DataFile::DataFile;
  void error(int code, int info) override {
    lastCode = code;
    lastInfo = info;
  }
  // Holds the latest report; 0 means nothing has been reported since the last reset.
  int lastCode = 0, lastInfo = 0;
};

TEST(DataFile, BlockTransfersAtPositionsAndUnits) {
  dbftest::TempDir dir;
  writeFile(dir.file("a.dat"), std::string(1024, 'x'));
  DataFile f(dir.file("a.dat"), 0x42);
  EXPECT_TRUE(f.exists);
  // With units of 512 bytes the 1024-byte file has size 2, and reading one unit at position 1
  // leaves the position at 2.
  f.openFile(512);
  EXPECT_EQ(f.fileSize(), 2);
  char block[512];
  f.readBlock(1, block, 1);
  EXPECT_EQ(f.transferred, 1);
  EXPECT_EQ(f.position, 2);
  f.readBlock(-1, block, 1);  // continues at the position: past the end, no error
  EXPECT_EQ(f.transferred, 0);
  std::string y(512, 'y');
  // Adds one unit, so the size becomes 3 and the new block is found at position 2.
  f.writeAtEnd(y.data(), 1, 0);
  EXPECT_EQ(f.fileSize(), 3);
  f.readBlock(2, block, 1);
  EXPECT_EQ(std::string(block, 512), y);
}

TEST(DataFile, NamesAreCaseBlind) {
  dbftest::TempDir dir;
  writeFile(dir.file("cust.dbf"), "abc");
  DataFile f(dir.file("CUST.DBF"), 0x42);
  EXPECT_TRUE(f.exists);
  f.openFile(1);
  EXPECT_EQ(f.fileSize(), 3);
}

TEST(DataFile, MissingFileIsRuntimeError2) {
  dbftest::TempDir dir;
  DataFile f(dir.file("none.dbf"), 0x42);
  EXPECT_FALSE(f.exists);
  // A missing file is no error for the constructor, which just leaves exists false; the open is
  // what raises.
  try {
    f.openFile(1);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.info(), 1107);
    EXPECT_NE(e.explanation().find("none.dbf"), std::string::npos);
  }
}

// Two programs that pick one new name at the same moment: only the first gets the file, the second
// is told the name is taken, and the first one's bytes stay (in any case of the name).
TEST(DataFile, CreatingANewFileNeverTakesAnExistingOne) {
  dbftest::TempDir dir;
  DataFile first(dir.file("SPILL.CPL"), 0x42);
  ASSERT_TRUE(first.createNewFile(1));
  first.writeBlock(0, "abc", 3);
  DataFile second(dir.file("spill.cpl"), 0x42);
  EXPECT_FALSE(second.createNewFile(1));
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(first.fileSize(), 3);
}

// A file that may not be written opens for reading; every write is refused before it is tried.
TEST(DataFile, AFileThatMayNotBeWrittenOpensForReading) {
  dbftest::TempDir dir;
  writeFile(dir.file("a.dat"), "0123456789");
  dbf::testing_hooks::refuseWriteAccess(dir.file("a.dat"));
  RecordingFile f(dir.file("a.dat"), 0x42);
  f.openFile(1);
  // The refusal is lifted as soon as the file is open, so the writes below are turned down because
  // of f.readOnly and not by the hook.
  dbf::testing_hooks::refuseWriteAccess("");
  ASSERT_TRUE(f.isOpen());
  EXPECT_TRUE(f.readOnly);
  // Four zeroed bytes for a read of three leave a terminator for the string comparison.
  char bytes[4] = {};
  f.readBlock(2, bytes, 3);
  EXPECT_EQ(std::string(bytes), "234");
  const std::pair<std::function<void()>, int> writes[] = {
      {[&] { f.writeBlock(0, "abc", 3); }, 1102},
      {[&] { f.writeAtEnd("abc", 3, 0); }, 1112},
      {[&] { f.truncate(2); }, 1109},
  };
  for (const auto& [write, info] : writes) {
    // Clearing the last report makes each write prove its own refusal instead of passing on the
    // one before.
    f.lastCode = f.lastInfo = 0;
    write();
    EXPECT_EQ(f.lastCode, 5);
    EXPECT_EQ(f.lastInfo, info);
  }
  f.close();
  EXPECT_EQ(dbftest::readAll(dir.file("a.dat")), "0123456789");
  DataFile writable(dir.file("a.dat"), 0x42);
  writable.openFile(1);
  EXPECT_FALSE(writable.readOnly);
}

TEST(DataFile, OneRegionPerObject) {
  dbftest::TempDir dir;
  writeFile(dir.file("a.dat"), "0123456789");
  DataFile f(dir.file("a.dat"), 0x42);
  f.openFile(1);
  EXPECT_TRUE(f.shared);
  EXPECT_EQ(f.lock(100, 10), 0);
  // Asking again for the region already held succeeds, while a different region gives 33. Repeated
  // locks are not counted: the single unlock below frees the region.
  EXPECT_EQ(f.lock(100, 10), 0);
  EXPECT_EQ(f.lock(0, 8), 33);
  EXPECT_EQ(f.unlock(), 0);
  EXPECT_FALSE(f.locked);
}

TEST(DataFile, LocksExcludeOtherHandlesAndProcesses) {
  dbftest::TempDir dir;
  writeFile(dir.file("a.dat"), "0123456789");
  DataFile a(dir.file("a.dat"), 0x42), b(dir.file("a.dat"), 0x42);
  a.openFile(1);
  b.openFile(1);
  ASSERT_EQ(a.lock(0x40000000, 10), 0);
  // The first region covers offsets 0x40000000 to 0x40000009, so this one overlaps it in five
  // bytes. Both lie far past the end of the 10-byte file, which does not matter for a lock.
  EXPECT_EQ(b.lock(0x40000005, 10), 33);
  // The child opens a handle of its own and passes its verdict back as the exit status, 0 when its
  // lock was refused.
  pid_t pid = fork();
  if (pid == 0) {
    DataFile c(dir.file("a.dat"), 0x42);
    c.openFile(1);
    _exit(c.lock(0x40000000, 1) == 33 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  a.unlock();
  EXPECT_EQ(b.lock(0x40000005, 10), 0);
}

TEST(DataFile, WithoutLockServiceFileIsUnshared) {
  dbftest::TempDir dir;
  writeFile(dir.file("a.dat"), "0123456789");
  dbf::testing_hooks::setLocksUnsupported(true);
  DataFile f(dir.file("a.dat"), 0x42);
  f.openFile(1);
  // Lock support is tested while opening: the hook is already off when lock is called, yet the
  // call still gives 1.
  dbf::testing_hooks::setLocksUnsupported(false);
  EXPECT_FALSE(f.shared);
  EXPECT_EQ(f.lock(0, 1), 1);
}

TEST(DataFile, SharedFileRefusesEraseRenameTruncate) {
  dbftest::TempDir dir;
  writeFile(dir.file("a.dat"), "0123456789");
  RecordingFile f(dir.file("a.dat"), 0x42);
  f.openFile(1);
  const std::pair<void (*)(RecordingFile&), int> cases[] = {
      {[](RecordingFile& r) { r.erase(); }, 1104},
      {[](RecordingFile& r) { r.rename("b.dat"); }, 1106},
      {[](RecordingFile& r) { r.truncate(2); }, 1109},
  };
  for (auto& [op, info] : cases) {
    op(f);
    EXPECT_EQ(f.lastCode, 5);
    EXPECT_EQ(f.lastInfo, info);
  }
  // The unchanged size shows that truncate was turned down before it touched the file.
  EXPECT_EQ(f.fileSize(), 10);
}

TEST(DataFile, CloseOfUnopenedFileReportsNothing) {
  RecordingFile f("never-opened.dat", 0x42);
  f.close();
  EXPECT_EQ(f.lastCode, 0);
}

TEST(DataFile, RegistryFollowsLifetime) {
  size_t before = DataFile::openFiles().size();
  {
    // Construction alone enters the object in the list; the file is never opened and need not
    // exist.
    DataFile f("x.dat", 2);
    EXPECT_EQ(DataFile::openFiles().size(), before + 1);
    EXPECT_FALSE(f.shared);
  }
  EXPECT_EQ(DataFile::openFiles().size(), before);
}

}  // namespace
