// The table file: header checks, navigation by number and move code, record writes and appends, the
// header upkeep, and the byte-range locks seen from a second handle on the same file.
#include "dbf/dbf_file.h"

#include <gtest/gtest.h>

#include "base/data_file.h"
#include "base/runtime_error.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "table_test_support.h"

using dbf::DbfFile;
using dbf::RuntimeError;
using dbf::writer::FieldSpec;
using dbf::writer::RecordSpec;
using dbftest::Recording;

namespace {

// Makes records of 14 bytes: the deletion flag at offset 0, NAME at 1 to 10 and AGE at 11 to 13.
const std::vector<FieldSpec> kFields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};

// Record i holds the name Pi and the age i, and record 2 is marked deleted, so moves can also be
// checked for the deleted flag.
std::vector<RecordSpec> people(int n) {
  std::vector<RecordSpec> records;
  for (int i = 1; i <= n; ++i) records.push_back({{"P" + std::to_string(i), std::to_string(i)}, i == 2});
  return records;
}

// The buffer is one byte longer than the record, so the text is cut at recordSize to leave out the
// end mark.
std::string recordText(const DbfFile& t) {
  return std::string(t.recordBuffer.begin(), t.recordBuffer.begin() + t.recordSize);
}

// The clock stands at 1 January 2031 in all these tests, so a header written by the table carries
// the date bytes 131, 1, 1.
class DbfFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf::DataFile::initLayer();
    platform::setClockForTesting([] {
      platform::DateTime t;
      t.year = 2031;
      t.month = 1;
      t.day = 1;
      return t;
    });
  }
  void TearDown() override { platform::setClockForTesting({}); }
  dbftest::TempDir dir;
};

TEST_F(DbfFileTest, ReadsHeaderAndDescriptors) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  DbfFile t(name);
  // The constructor reads the header and field descriptors and closes the file again; open() is a
  // separate step that record access needs.
  EXPECT_EQ(t.tableState, dbf::kTableClosed);
  EXPECT_FALSE(t.isOpen());  // construction leaves the file closed
  EXPECT_EQ(t.version, 0x03);
  // A 32-byte header, 32 bytes for each of the two fields and one closing byte make 97.
  EXPECT_EQ(t.headerSize, 32 + 2 * 32 + 1);
  EXPECT_EQ(t.recordSize, 14);
  EXPECT_EQ(t.recordCount, 3);
  ASSERT_EQ(t.fieldCount, 2);
  EXPECT_EQ(t.fields[1].name, "AGE");
  EXPECT_EQ(t.fields[1].type, 'N');
  EXPECT_EQ(t.fields[1].offset, 11);
  EXPECT_EQ(t.fields[1].number, 2);
  // The spare byte holds the end mark 0x1A, which in the file follows the last record.
  EXPECT_EQ(t.recordBuffer.size(), 15u);
  EXPECT_EQ(t.recordBuffer.back(), 0x1A);
}

TEST_F(DbfFileTest, MovesByNumberAndCode) {
  DbfFile t(dbftest::makeTable(dir, "PEOPLE", kFields, people(3)));
  t.open();
  struct Step {
    int32_t move;
    int32_t recNo;
    bool eof, bof, deleted;
  };
  // The steps build on one another, each starting where the one before stopped. A move past either
  // end sets eof or bof and keeps the record number: next from record 3 stays at 3, and going to 4
  // from record 1 stays at 1. A later successful move clears the flag.
  const Step steps[] = {
      {dbf::kMoveFirst, 1, false, false, false}, {dbf::kMoveNext, 2, false, false, true},
      {dbf::kMoveNext, 3, false, false, false},  {dbf::kMoveNext, 3, true, false, false},
      {dbf::kMoveLast, 3, false, false, false},  {dbf::kMovePrevious, 2, false, false, true},
      {1, 1, false, false, false},               {dbf::kMovePrevious, 1, false, true, false},
      {4, 1, true, false, false},                {2, 2, false, false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.move);
    t.goTo(s.move);
    EXPECT_EQ(t.recNo, s.recNo);
    EXPECT_EQ(t.eof, s.eof);
    EXPECT_EQ(t.bof, s.bof);
    EXPECT_EQ(t.deleted, s.deleted);
  }
  t.goTo(3);
  EXPECT_EQ(recordText(t), " P3          3");
}

TEST_F(DbfFileTest, EmptyTableSetsBothEnds) {
  DbfFile t(dbftest::makeTable(dir, "EMPTY", kFields, {}));
  t.open();
  for (int32_t move : std::initializer_list<int32_t>{1, dbf::kMoveFirst, dbf::kMoveLast, dbf::kMoveNext, dbf::kMovePrevious}) {
    // The flags are cleared by hand so that every move has to set both itself and cannot pass on
    // the result of the one before.
    t.eof = t.bof = false;
    t.goTo(move);
    EXPECT_TRUE(t.eof && t.bof) << move;
    EXPECT_EQ(t.recNo, 0);
  }
}

TEST_F(DbfFileTest, PreviousWithNoRecordCurrentReadsNothing) {
  DbfFile t(dbftest::makeTable(dir, "PEOPLE", kFields, people(3)));
  t.open();
  // After open no record is current and recNo is 0. Moving back from there counts as the beginning
  // of the table, not as a bad record number.
  t.goTo(dbf::kMovePrevious);
  EXPECT_TRUE(t.bof);
  EXPECT_EQ(t.recNo, 0);
}

TEST_F(DbfFileTest, RecordNumberBelowOneIsReported) {
  Recording<DbfFile> t(dbftest::makeTable(dir, "PEOPLE", kFields, people(3)));
  t.open();
  // Recording's error() returns, so the second bad number can be tried on the same object; the
  // plain class further down raises instead.
  t.goTo(0);
  t.goTo(-5);
  ASSERT_EQ(t.reports.size(), 2u);
  EXPECT_EQ(t.reports[0], std::make_pair(1002, 1207));
  EXPECT_EQ(t.reports[1], std::make_pair(1002, 1207));
  DbfFile plain(dir.file("PEOPLE"));
  plain.open();
  EXPECT_THROW(plain.goTo(0), RuntimeError);
}

TEST_F(DbfFileTest, RecordNumberWithLow16BitsOfAMoveCodeIsARecord) {
  std::vector<FieldSpec> fields = {{"N", 'C', 1}};
  // 131069 is 0x1FFFD, whose low 16 bits, 0xFFFD, read as -3 in a signed 16-bit number. A move
  // code compared in 16 bits would therefore swallow this record number. The last record alone
  // holds z, which proves that the right one was read.
  std::vector<RecordSpec> records(131069, RecordSpec{{"x"}});
  records.back().values = {"z"};
  DbfFile t(dbftest::makeTable(dir, "BIG", fields, records));
  t.open();
  t.goTo(131069);  // 0x1FFFD
  EXPECT_EQ(t.recNo, 131069);
  EXPECT_EQ(t.recordBuffer[1], 'z');
}

TEST_F(DbfFileTest, MissingFileAndRejectedVersion) {
  try {
    // The constructor already needs the header, so a missing table is raised here and not at
    // open(). The unknown version below is raised at the same point and has the same info, 1204,
    // with a different code.
    DbfFile t(dir.file("NOPE"));
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.info(), 1204);
  }
  dbf::writer::TableOptions options;
  options.version = 0x04;  // no version known
  std::string name = dbftest::makeTable(dir, "FOX", kFields, people(1), options);
  try {
    DbfFile t(name);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 1001);
    EXPECT_EQ(e.info(), 1204);
  }
}

TEST_F(DbfFileTest, NamesAreCaseBlind) {
  dbftest::makeTable(dir, "MIXED", kFields, people(2));
  DbfFile t(dir.file("mixed"));
  EXPECT_EQ(t.recordCount, 2);
}

// Damaged headers are refused with 1009 and a second line that says what is wrong.
TEST_F(DbfFileTest, DamagedHeadersAreRefused) {
  std::string sound = dbf::writer::tableImage(kFields, people(2));
  // Returns a copy of the sound image with the given bytes written from offset at onwards. Sizes
  // are stored low byte first: {0x00, 0x10} at offset 8 makes a header size of 4096, far more than
  // this small file holds. Offset 10 is the record size, and 32 + 32 + 16 is the length byte of
  // the second field, AGE.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string image = sound;
    for (uint8_t b : bytes) image[at++] = static_cast<char>(b);
    return image;
  };
  struct Case {
    const char* what;
    std::string image;
    const char* detail;
  };
  // The field cases compare the sum of the field lengths with the record size. NAME and AGE take
  // 10 + 3 = 13 bytes, too many for a record of 5; with AGE grown to 200 they take 210, too many
  // for 14.
  const Case cases[] = {
      {"empty file", "", "too few for a table header"},
      {"cut header", sound.substr(0, 20), "too few for a table header"},
      {"header size below 33", patched(8, {20, 0}), "header size 20 is below 33"},
      {"header size past the file", patched(8, {0x00, 0x10}), "runs past the end of the file"},
      {"record size 0", patched(10, {0, 0}), "record size is 0"},
      {"fields longer than the record", patched(10, {5, 0}), "the fields take 13 bytes"},
      {"field length grown", patched(32 + 32 + 16, {200}), "the fields take 210 bytes"},
      {"descriptors past the file", patched(8, {0xFF, 0x00}).substr(0, 200), "runs past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbftest::writeBytes(dir.file("BAD.DBF"), c.image);
    try {
      DbfFile t(dir.file("BAD"));
      // ADD_FAILURE notes the failure and lets the loop go on, so one accepted image does not hide
      // the results of the others.
      ADD_FAILURE() << "accepted";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), 1009);
      EXPECT_EQ(e.info(), 1204);
      EXPECT_NE(e.detail().find(c.detail), std::string::npos) << e.detail();
      EXPECT_NE(e.explanation().find("BAD.DBF"), std::string::npos) << e.explanation();
    }
  }
}

TEST_F(DbfFileTest, AppendWritesRecordEndMarkAndHeader) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  size_t before = dbftest::readBytes(dir.file("PEOPLE.DBF")).size();
  DbfFile t(name);
  t.open();
  std::string rec = " P4          4";
  // Fills the 14 record bytes, flag included, and leaves the end mark in the buffer's last byte
  // alone.
  std::copy(rec.begin(), rec.end(), t.recordBuffer.begin());
  t.writeRecordAt(t.recordCount + 1);  // past the end: appended
  EXPECT_EQ(t.recNo, 4);
  EXPECT_EQ(t.recordCount, 4);
  std::string bytes = dbftest::readBytes(dir.file("PEOPLE.DBF"));
  // The file grows by 14 and not 15 bytes, because the new record starts where the old end mark
  // stood and a new mark follows it.
  EXPECT_EQ(bytes.size(), before + 14);
  EXPECT_EQ(bytes.substr(bytes.size() - 15), rec + "\x1A");
  // The length 7 is given because the count contains zero bytes, at which a string built without
  // it would stop.
  EXPECT_EQ(bytes.substr(1, 7), std::string("\x83\x01\x01\x04\x00\x00\x00", 7));  // 2031-01-01, count 4
  EXPECT_EQ(t.tableState, dbf::kTableOpen);  // the header is current again
}

// The append goes right after the last whole record, whatever follows it in the file.
TEST_F(DbfFileTest, AppendPlacesRecordAfterLastWholeRecord) {
  struct Case {
    const char* what;
    std::string tail;  // what follows record 2
  };
  const Case cases[] = {{"no end mark", ""}, {"end mark", "\x1A"}, {"stray bytes", "\x1A\x1A\x00junk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbf::writer::TableOptions options;
    options.endMark = false;
    // The image ends directly after record 2, so the tail alone decides what the append finds
    // there.
    std::string image = dbf::writer::tableImage(kFields, people(2), options) + c.tail;
    dbftest::writeBytes(dir.file("T.DBF"), image);
    DbfFile t(dir.file("T"));
    t.open();
    std::string rec = " P3          3";
    std::copy(rec.begin(), rec.end(), t.recordBuffer.begin());
    t.appendRecord();
    t.close();
    std::string bytes = dbftest::readBytes(dir.file("T.DBF"));
    // The length up to the end of record 2, 97 + 2 * 14 = 125, is also the offset where record 3
    // has to begin, whatever the tail was.
    size_t records = image.size() - c.tail.size();
    // The header is left out of the comparison because the append changes its date and count.
    EXPECT_EQ(bytes.substr(0, records).substr(t.headerSize), image.substr(t.headerSize, records - t.headerSize));
    EXPECT_EQ(bytes.substr(records, 15), rec + "\x1A");
    // A fresh object knows nothing of the append, so it has to find record 3 from the file alone.
    DbfFile again(dir.file("T"));
    again.open();
    again.goTo(dbf::kMoveLast);
    EXPECT_EQ(again.recNo, 3);
    EXPECT_EQ(recordText(again), rec);
  }
}

TEST_F(DbfFileTest, WriteRecordRewritesInPlace) {
  DbfFile t(dbftest::makeTable(dir, "PEOPLE", kFields, people(3)));
  t.open();
  t.goTo(2);
  t.recordBuffer[1] = 'Q';
  t.writeCurrent();
  // A rewrite leaves the header for later and notes that in the state; an append, by contrast,
  // writes it at once.
  EXPECT_EQ(t.tableState, dbf::kTableWritten);
  t.close();  // writes the header: records were written
  EXPECT_EQ(t.tableState, dbf::kTableClosed);
  std::string bytes = dbftest::readBytes(dir.file("PEOPLE.DBF"));
  EXPECT_EQ(bytes[t.recordOffset(2) + 1], 'Q');
  // The file still ends one byte after record 3: record 4 would start at 97 + 3 * 14 = 139, and
  // the end mark there makes the size 140.
  EXPECT_EQ(bytes.size(), static_cast<size_t>(t.recordOffset(4) + 1));
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 131);  // the header date was refreshed
}

TEST_F(DbfFileTest, CloseWithoutWritesLeavesHeaderAlone) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  std::string before = dbftest::readBytes(dir.file("PEOPLE.DBF"));
  {
    DbfFile t(name);
    t.open();
    // Reading is not writing: when the block ends and the table is closed, the state gives no
    // reason to write the header, and the bytes must be the same as before.
    t.goTo(1);
  }
  EXPECT_EQ(dbftest::readBytes(dir.file("PEOPLE.DBF")), before);
  DbfFile t(name);
  t.open();
  t.flush();  // a flush always writes the header
  EXPECT_EQ(static_cast<uint8_t>(dbftest::readBytes(dir.file("PEOPLE.DBF"))[1]), 131);
}

// Records appended by another program are reached, and rewritten rather than appended twice.
TEST_F(DbfFileTest, SeesRecordsAppendedByAnotherHandle) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(2));
  DbfFile a(name), b(name);
  a.open();
  b.open();
  std::string rec = " P3          3";
  std::copy(rec.begin(), rec.end(), b.recordBuffer.begin());
  b.appendRecord();
  EXPECT_EQ(a.recordCount, 2);
  // The record lies beyond the count that a remembers, so the number is checked against the file
  // again before it is taken as the end.
  a.goTo(3);
  EXPECT_EQ(a.recNo, 3);
  std::copy(rec.begin(), rec.end(), b.recordBuffer.begin());
  b.appendRecord();  // record 4
  a.goTo(dbf::kMoveNext);  // reaches record 4 without a count
  ASSERT_EQ(a.recNo, 4);
  a.recordBuffer[1] = 'X';
  // If this write trusted an old count of 3, record 4 would look like a new one and be appended as
  // record 5. The count of 4 below shows that it was rewritten in place.
  a.writeCurrent();
  EXPECT_EQ(a.countRecords(), 4);
  b.goTo(4);
  EXPECT_EQ(b.recordBuffer[1], 'X');
}

TEST_F(DbfFileTest, LockedRecordIsNotWritten) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  Recording<DbfFile> a(name), b(name);
  a.open();
  b.open();
  a.goTo(2);
  ASSERT_TRUE(a.lockRecord());
  b.goTo(1);
  // b stands on record 1 and tries to write record 2, which a has locked. The refusal must also
  // put recNo back, or b would go on as if it stood on a record it never wrote.
  b.writeRecordAt(2);
  ASSERT_EQ(b.reports.size(), 1u);
  EXPECT_EQ(b.reports[0], std::make_pair(5, 1202));
  EXPECT_EQ(b.recNo, 1);  // restored
  b.writeRecordAt(3);  // another record is free
  EXPECT_EQ(b.reports.size(), 1u);
  a.unlockRecord();
  b.writeRecordAt(2);
  EXPECT_EQ(b.reports.size(), 1u);
}

TEST_F(DbfFileTest, LockedAppendRegionAndHeaderAreRespected) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  Recording<DbfFile> a(name), b(name);
  a.open();
  b.open();
  int64_t size = a.fileSize();
  // An append needs this region before it writes anything, so while a holds it, b reports the
  // refusal and the file keeps its size.
  ASSERT_TRUE(a.lockAppend());
  b.appendRecord();
  ASSERT_EQ(b.reports.size(), 1u);
  EXPECT_EQ(b.reports[0], std::make_pair(5, 1206));
  EXPECT_EQ(b.fileSize(), size);  // nothing written
  a.unlockRecord();

  platform::DosFile other;
  ASSERT_EQ(other.open(dir.file("PEOPLE.DBF"), platform::kOpenReadWriteDenyNone), 0);
  // The first 8 bytes hold the version, the date and the record count, the part of the header that
  // a header write must lock.
  ASSERT_EQ(other.lock(0, 8), 0);
  b.writeHeader();
  ASSERT_EQ(b.reports.size(), 2u);
  EXPECT_EQ(b.reports[1], std::make_pair(5, 1201));
  // The record goes in, its header write is refused: the append is taken back, so the header's count
  // never disagrees with the records in the file.
  b.appendRecord();
  ASSERT_EQ(b.reports.size(), 3u);
  EXPECT_EQ(b.reports[2], std::make_pair(5, 1201));
  EXPECT_TRUE(b.writeFailed);
  EXPECT_EQ(b.fileSize(), size);
  other.unlock(0, 8);
  b.appendRecord();
  EXPECT_FALSE(b.writeFailed);
  // The append that was taken back left nothing behind, so the same object's next try adds exactly
  // one record of 14 bytes.
  EXPECT_EQ(b.fileSize(), size + 14);
}

// A table whose first append lock is computed from a file size that is no longer current, as when another
// program appended between the size check and the lock.
class StaleAppendLock : public Recording<DbfFile> {
 public:
  using Recording<DbfFile>::Recording;
  bool lockAppend() override {
    // A stale size is used for one call only: exchange hands it over and leaves -1, so the next
    // call goes to the real lockAppend. The region covers recordSize + 1 bytes, the record and its
    // end mark.
    if (staleSize < 0) return DbfFile::lockAppend();
    appendLockFileSize = std::exchange(staleSize, -1);
    return lockRegion(dbf::kLockBase + appendLockFileSize, recordSize + 1);
  }
  int64_t staleSize = -1;
};

TEST_F(DbfFileTest, AppendLockFromAStaleSizeIsTakenAgain) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  DbfFile other(name), holder(name);
  StaleAppendLock b(name);
  other.open();
  holder.open();
  b.open();
  b.staleSize = b.fileSize();
  // Three records make 140 bytes, so the stale region covers 140 to 154, counted from kLockBase.
  // After one append the current region would start at 154 and still share a byte with it; after
  // two it starts at 168 and is clear of it.
  other.appendRecord();  // two appends: the stale region no longer touches the current one
  other.appendRecord();
  int64_t size = other.fileSize();
  ASSERT_TRUE(holder.lockAppend());  // another program appends right now
  // b gets its stale lock, must notice that the file has grown, and has to lock again at the
  // current end, where holder refuses it. Keeping the first lock would let two programs write a
  // record at the same place.
  b.appendRecord();                  // its stale region is free, but the current one is not
  ASSERT_EQ(b.reports.size(), 1u);
  EXPECT_EQ(b.reports[0], std::make_pair(5, 1206));
  EXPECT_EQ(b.fileSize(), size);
  EXPECT_FALSE(b.locked);
  holder.unlockRecord();
  b.appendRecord();
  // Three original records and two from the other handle make this the sixth.
  EXPECT_EQ(b.recNo, 6);
  EXPECT_EQ(b.countRecords(), 6);
}

TEST_F(DbfFileTest, TableLockNestsAndExcludesOthers) {
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  Recording<DbfFile> a(name), b(name);
  a.open();
  b.open();
  ASSERT_TRUE(a.lockTable());
  a.goTo(1);
  a.writeCurrent();  // inside the table lock: no lock call, depth 2 -> 1
  EXPECT_TRUE(a.tableLocked);
  EXPECT_EQ(a.lockDepth, 1);
  b.goTo(3);
  // The table lock covers the region of each record, so b is refused even on record 3, which a
  // never touched.
  EXPECT_FALSE(b.lockRecord());
  // The write inside the table lock has already given back its own level, so this one call takes
  // the depth to 0 and releases the table.
  a.unlockRecord();
  EXPECT_FALSE(a.tableLocked);
  EXPECT_FALSE(a.locked);
  EXPECT_TRUE(b.lockRecord());
  b.unlockRecord();
  EXPECT_TRUE(a.reports.empty());
}

TEST_F(DbfFileTest, WithoutLockSupportTheTableIsNotShared) {
  dbf::testing_hooks::setLocksUnsupported(true);
  std::string name = dbftest::makeTable(dir, "PEOPLE", kFields, people(3));
  DbfFile t(name);
  t.open();
  // The table learns at open that locks are missing, so the hook can go before the writes. They
  // must then succeed without any lock being taken.
  dbf::testing_hooks::setLocksUnsupported(false);
  EXPECT_FALSE(t.shared);
  t.goTo(1);
  t.writeCurrent();
  t.appendRecord();
  EXPECT_EQ(t.recNo, 4);
  EXPECT_FALSE(t.locked);
}

// Offsets beyond 2 GB: a sparse table of 40000 records of 65535 bytes.
TEST_F(DbfFileTest, OffsetsBeyondTwoGigabytes) {
  std::vector<FieldSpec> fields = {{"TAG", 'C', 8}};
  std::string image = dbf::writer::headerImage(fields, {}, 0);
  // The record size is stored low byte first at offsets 10 and 11. TAG and the flag use 9 of the
  // 65535 bytes, which the header check allows, as fields may be shorter than the record.
  image[10] = '\xFF';  // record size 65535: the fields and unused bytes
  image[11] = '\xFF';
  dbftest::writeBytes(dir.file("HUGE.DBF"), image);
  const int64_t records = 40000;
  {
    platform::DosFile f;
    ASSERT_EQ(f.open(dir.file("HUGE.DBF"), platform::kOpenReadWriteCompat), 0);
    // Here truncate lengthens the file to 65 + 40000 * 65535 = 2621400065 bytes without writing
    // the records, which is past 2147483648, the 2 GB mark.
    ASSERT_EQ(f.truncate(image.size() + records * 65535), 0);
  }
  DbfFile t(dir.file("HUGE"));
  t.open();
  // The header image was built without being told of 40000 records, so this count has to come from
  // the file size.
  EXPECT_EQ(t.recordCount, records);
  EXPECT_GT(t.recordOffset(records), int64_t{1} << 31);
  t.goTo(static_cast<int32_t>(records));
  // The record read from the stretched file holds no text yet, so it is blanked first; the last
  // byte is spared because it is the end mark.
  std::fill(t.recordBuffer.begin(), t.recordBuffer.end() - 1, ' ');
  std::string tag = " LASTONE!";
  std::copy(tag.begin(), tag.end(), t.recordBuffer.begin());
  t.writeCurrent();
  tag = " APPENDED";
  std::copy(tag.begin(), tag.end(), t.recordBuffer.begin());
  t.appendRecord();
  EXPECT_EQ(t.recNo, records + 1);
  // Reading both records back shows that they went to their own places: an offset cut to 32 signed
  // bits would have gone wrong in the write or the read.
  t.goTo(static_cast<int32_t>(records));
  EXPECT_EQ(std::string(t.recordBuffer.begin(), t.recordBuffer.begin() + 9), " LASTONE!");
  t.goTo(dbf::kMoveNext);
  EXPECT_EQ(std::string(t.recordBuffer.begin(), t.recordBuffer.begin() + 9), " APPENDED");
  // The file ends one byte after record 40001, which is its end mark.
  EXPECT_EQ(t.fileSize(), t.recordOffset(records + 2) + 1);
}

}  // namespace
