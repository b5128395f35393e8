// Mapped reads: another handle's writes, appends and cuts are seen exactly as with plain reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

constexpr size_t kWindow = 65536;  // the unit the mapping promotes

std::vector<char> filled(size_t count, char value) { return std::vector<char>(count, value); }

void writeAll(DosFile& file, uint64_t offset, const std::vector<char>& bytes) {
  size_t put = 0;
  ASSERT_EQ(file.writeAt(offset, bytes.data(), bytes.size(), put), kDosOk);
  ASSERT_EQ(put, bytes.size());
}

// Reads [offset, offset + count) often enough that its window is served from the mapping.
std::string readMany(DosFile& file, uint64_t offset, size_t count, size_t& transferred, int times = 20) {
  std::string buffer(count, '?');
  for (int i = 0; i < times; ++i) {
    EXPECT_EQ(file.readAt(offset, buffer.data(), count, transferred), kDosOk);
  }
  buffer.resize(transferred);
  return buffer;
}

class MappedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("PAGES.NDX");
    ASSERT_EQ(writer_.create(path_, kOpenReadWriteDenyNone), kDosOk);
    writeAll(writer_, 0, filled(2 * kWindow, 'a'));
    ASSERT_EQ(reader_.open(path_, kOpenReadWriteDenyNone), kDosOk);
    reader_.setMappedReads(true);
  }

  dbftest::TempDir dir_;
  std::string path_;
  DosFile writer_;
  DosFile reader_;
};

TEST_F(MappedReadTest, SeesAnotherHandlesWritesAndAppends) {
  size_t got = 0;
  EXPECT_EQ(readMany(reader_, 512, 512, got), std::string(512, 'a'));

  // A change inside the hot window shows on the next read.
  writeAll(writer_, 512, filled(512, 'b'));
  EXPECT_EQ(readMany(reader_, 512, 512, got, 1), std::string(512, 'b'));

  // Pages appended far beyond the mapped size: the mapping widens and serves them.
  const uint64_t farOffset = 40 * kWindow + 1024;
  writeAll(writer_, farOffset, filled(512, 'c'));
  EXPECT_EQ(readMany(reader_, farOffset, 512, got), std::string(512, 'c'));
  writeAll(writer_, farOffset, filled(512, 'd'));
  EXPECT_EQ(readMany(reader_, farOffset, 512, got, 1), std::string(512, 'd'));

  // A read reaching past the end still reports the short count.
  EXPECT_EQ(readMany(reader_, farOffset + 256, 512, got), std::string(256, 'd'));
  EXPECT_EQ(got, 256u);
}

TEST_F(MappedReadTest, FileCutUnderTheMappingIsAShortReadNotACrash) {
  size_t got = 0;
  EXPECT_EQ(readMany(reader_, kWindow + 4096, 512, got), std::string(512, 'a'));
  EXPECT_EQ(readMany(reader_, 0, 512, got), std::string(512, 'a'));

  ASSERT_EQ(writer_.truncate(1024), kDosOk);
  EXPECT_EQ(readMany(reader_, kWindow + 4096, 512, got, 1), "");
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(readMany(reader_, 0, 512, got, 1), std::string(512, 'a'));

  // Grown again by the other handle: read from the mapping once more.
  writeAll(writer_, kWindow + 4096, filled(512, 'e'));
  EXPECT_EQ(readMany(reader_, kWindow + 4096, 512, got), std::string(512, 'e'));

  // Our own cut drops the mapping too.
  ASSERT_EQ(reader_.truncate(0), kDosOk);
  EXPECT_EQ(readMany(reader_, 0, 512, got, 1), "");
}

// The windows served from the mapping follow where the reads go: windows that were busy early and are no
// longer read give their places to the ones read now, at the end of a round of reads.
TEST_F(MappedReadTest, HotWindowsFollowTheReads) {
  writeAll(writer_, 0, filled(80 * kWindow, 'a'));
  size_t got = 0;
  char page[512];
  for (int pass = 0; pass < 10; ++pass) {
    for (uint64_t w = 0; w < 40; ++w) reader_.readAt(w * kWindow, page, sizeof page, got);
  }
  EXPECT_TRUE(reader_.readsMapped(0));
  EXPECT_FALSE(reader_.readsMapped(39 * kWindow));  // every place taken

  for (uint32_t read = 0; read < DosFile::kMappedRoundReads; ++read) {
    reader_.readAt((40 + read % 32) * kWindow + 512, page, sizeof page, got);
  }
  for (uint64_t w = 0; w < 40; ++w) EXPECT_FALSE(reader_.readsMapped(w * kWindow)) << w;
  for (uint64_t w = 40; w < 72; ++w) EXPECT_TRUE(reader_.readsMapped(w * kWindow)) << w;

  // What the windows hold is read the same either way.
  writeAll(writer_, 45 * kWindow + 512, filled(512, 'g'));
  writeAll(writer_, 5 * kWindow, filled(512, 'h'));
  EXPECT_EQ(readMany(reader_, 45 * kWindow + 512, 512, got, 1), std::string(512, 'g'));
  EXPECT_EQ(readMany(reader_, 5 * kWindow, 512, got, 1), std::string(512, 'h'));
}

TEST_F(MappedReadTest, MovedHandleKeepsReading) {
  size_t got = 0;
  readMany(reader_, 0, 512, got);
  DosFile moved(std::move(reader_));
  writeAll(writer_, 0, filled(512, 'f'));
  EXPECT_EQ(readMany(moved, 0, 512, got, 1), std::string(512, 'f'));
  EXPECT_EQ(reader_.readAt(0, nullptr, 0, got), kDosFileNotOpen);
}

}  // namespace
}  // namespace platform
