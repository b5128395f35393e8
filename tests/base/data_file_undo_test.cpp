// The undo record of DataFile: what an update's writes overwrote goes back, the file is cut to its old
// size, and a later restore of a taken image never cuts off what another writer added since.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/data_file.h"
#include "base/runtime_error.h"
#include "platform/write_faults.h"
#include "support/temp_dir.h"

namespace {

using dbf::DataFile;
using dbf::UndoScope;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path, std::ios::binary) << std::string("0123456789");
    file.openFile(1);
  }
  void write(int64_t at, const std::string& bytes) {
    file.writeBlock(at, bytes.data(), static_cast<int64_t>(bytes.size()));
  }

  dbftest::TempDir dir;
  std::string path = dir.file("u.dat");
  DataFile file{path, 0x42};
};

TEST_F(UndoTest, AnUncommittedScopePutsEveryOverwrittenByteBackAndCutsTheGrowth) {
  {
    UndoScope undo(file);
    write(2, "ab");
    write(3, "XYZ");      // overlaps the first write: byte 3 keeps its first image
    write(8, "tail!!");  // runs past the end
    file.writeAtEnd("++", 2, 0);
    EXPECT_EQ(readAll(path), "01aXYZ67tail!!++");
  }
  EXPECT_EQ(readAll(path), "0123456789");
}

TEST_F(UndoTest, ACommittedScopeAndNestedScopesKeepTheWrites) {
  {
    UndoScope outer(file);
    {
      UndoScope inner(file);
      write(0, "AB");
      inner.commit();  // the outer record still holds the write
    }
    write(9, "Z");
    outer.commit();
  }
  EXPECT_EQ(readAll(path), "AB2345678Z");
  {
    UndoScope outer(file);
    {
      UndoScope inner(file);
      write(0, "cd");
      inner.commit();
    }
    write(5, "e");
  }  // the outer one fails: the inner write goes back too
  EXPECT_EQ(readAll(path), "AB2345678Z");
}

TEST_F(UndoTest, AnUpdateThatFailsHalfWayIsPutBackWithTheFailureStillReported) {
  platform::testing_hooks::failOperation(2, false, platform::testing_hooks::kFaultWrite);
  bool raised = false;
  try {
    UndoScope undo(file);
    write(0, "aaaa");
    write(4, "bbbbbbbbbb");  // half of it lands, then the disk is full
    undo.commit();
  } catch (const dbf::RuntimeError& e) {
    raised = true;
    EXPECT_EQ(e.code(), 101);
  }
  platform::testing_hooks::clearWriteFaults();
  EXPECT_TRUE(raised);
  EXPECT_EQ(readAll(path), "0123456789");
}

TEST_F(UndoTest, ATakenImageCutsTheFileOnlyWhileItStillEndsWhereTheUpdateLeftIt) {
  DataFile::UndoImage image;
  file.beginUndo();
  write(1, "x");
  write(10, "NEW");
  image = file.takeUndoImage();
  file.endUndo();
  EXPECT_EQ(readAll(path), "0x23456789NEW");

  std::ofstream(path, std::ios::binary | std::ios::app) << "other";  // another writer appended meanwhile
  EXPECT_TRUE(file.restoreImage(image));
  EXPECT_EQ(readAll(path), "0123456789NEWother") << "bytes back, nothing cut";

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "0x23456789NEW";
  EXPECT_TRUE(file.restoreImage(image));
  EXPECT_EQ(readAll(path), "0123456789");
}

}  // namespace
