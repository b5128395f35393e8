// Packing a table (and zapping it): new files beside the old, then put into place together.
//
// 1. The table is opened, held alone (its in-use mark turned exclusive: no other program has it open)
//    and locked whole; otherwise the request is refused before anything is written.
// 2. New files are written beside the old ones under temporary names (NAME~new.EXT, so the new table's
//    memo file is its companion): the header as it was (count and date new), each kept record, each memo
//    it names copied block for block into a new memo file whose next free block is its end (a dBASE IV
//    file's free chain starts afresh there), the record pointing at the new block. Then each named index
//    gets its old header (key expression, type and flags kept) over an empty tree and is rebuilt from the
//    new table. Every new file is committed.
// 3. A journal (NAME~pack) lists the files to replace, one per line, and is committed; each old file gets
//    a second name NAME~old.EXT, the table's last: the table's backup existing means every backup does.
// 4. The new files are renamed over the old ones, the table last; the folder is committed.
// 5. The backups are removed, the table's first, then the journal.
// A run interrupted in step 2 or 3 leaves the old files as they were (the temporary files are left over);
// one interrupted in step 4 leaves a mix, which recoverInterruptedPack (run first by every pack) undoes
// from the backups; one interrupted in step 5 is complete. Recovery removes what is left over.
//
// Memos are copied by their blocks, untouched: dBASE III memos run to the block holding the first 0x1A
// (at most to the end of the file), dBASE IV memos are as long as their block header says (FF FF 08 00 and
// the length); a pointer to something else (outside the file, a damaged header) is left blank in the new
// table and counted. Memory stays small: records pass through a buffer of about a megabyte.
//
// FoxPro's .FPT files (FoxPro 2 and Visual FoxPro tables) keep their 512-byte header (block size at
// bytes 6-7, big-endian) and its block size; each memo is as long as its block header says (type and
// length, big-endian, then the data) and is copied with its type (text, picture, object), so M, G, P, W
// and FoxPro 2's B fields all move with their blocks. The new header's next free block (bytes 0-3,
// big-endian) is the new file's end. The records' pointers are rewritten in the form they were read:
// ten digits in FoxPro 2 tables, four binary bytes in Visual FoxPro ones. A block size below 16 bytes
// is refused as damage, as the memo engine refuses it.
#include "index/table_pack.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/runtime_error.h"
#include "dbf/dbf_file.h"
#include "dbf/dbf_table.h"
#include "dbf/dbf_layout.h"
#include "dbf/field_value.h"
#include "index/index_maintenance.h"
#include "index/indexed_table.h"
#include "index/ndx_layout.h"
#include "memo/fpt_memo.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"
#include "platform/clock.h"
#include "platform/file_replace.h"

namespace dbf {

namespace {

constexpr int64_t kBufferBytes = 1 << 20;
constexpr int kMemoBlock = 512;

std::string withSuffix(const std::string& file, const std::string& suffix) {
  size_t slash = file.rfind('/');
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return file + suffix;
  return file.substr(0, dot) + suffix + file.substr(dot);
}
std::string newName(const std::string& file) { return withSuffix(file, "~new"); }
std::string oldName(const std::string& file) { return withSuffix(file, "~old"); }
std::string journalName(const std::string& tableFile) {
  size_t slash = tableFile.rfind('/');
  size_t dot = tableFile.rfind('.');
  std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                         ? tableFile
                         : tableFile.substr(0, dot);
  return stem + "~pack";
}

void removeQuietly(const std::string& file) {
  if (platform::isExistingFile(file)) (void)platform::deleteFile(file);
}

// Raw reads of a file; reports through the file's error().
class InFile : public DataFile {
 public:
  explicit InFile(const std::string& name) : DataFile(name, 0x40) { openFile(1); }
  int64_t read(int64_t offset, void* buffer, int64_t count) {
    readBlock(offset, buffer, count);
    return transferred;
  }
};

// A new file written from the start in large blocks.
class OutFile : public DataFile {
 public:
  explicit OutFile(const std::string& name) : DataFile(name, platform::kOpenReadWriteCompat) { createFile(1); }
  void put(const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    buffer_.insert(buffer_.end(), p, p + count);
    if (static_cast<int64_t>(buffer_.size()) >= kBufferBytes) drain();
  }
  int64_t size() const { return written_ + static_cast<int64_t>(buffer_.size()); }
  void putAt(int64_t offset, const void* bytes, size_t count) {
    drain();
    writeBlock(offset, bytes, static_cast<int64_t>(count));
  }
  void finish() {
    drain();
    flush();
    close();
  }

 private:
  void drain() {
    if (buffer_.empty()) return;
    writeBlock(written_, buffer_.data(), static_cast<int64_t>(buffer_.size()));
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }
  std::vector<uint8_t> buffer_;
  int64_t written_ = 0;
};

// Copies the memos the kept records name into the new memo file.
class MemoCopier {
 public:
  // `layout` is the table's memo layout (DbfTable::memoLayout): dBASE III, dBASE IV or FoxPro's FPT.
  MemoCopier(const std::string& oldFile, const std::string& newFile, uint8_t layout)
      : in_(oldFile), out_(newFile), dbase4_(layout == kDbfMemo4), fpt_(layout == kDbfFoxPro2Memo) {
    bytes_ = in_.fileSize();
    header_.assign(kMemoBlock, 0);
    in_.read(0, header_.data(), kMemoBlock);
    block_ = kMemoBlock;
    int64_t headerBytes = kMemoBlock;
    if (dbase4_) {
      int size = readLe16(&header_[20]);
      if (size != 0) block_ = size;
      if (block_ < 64) {
        in_.reportDamage(kErrDamagedDbt, kInfoRead, "the header gives a block size of " + std::to_string(size));
        block_ = kMemoBlock;
      }
      headerBytes = block_;
    } else if (fpt_) {
      const int size = header_[6] << 8 | header_[7];
      if (bytes_ < FptMemo::kHeaderBytes) {
        block_ = FptMemo::kDefaultBlockSize;  // no header at all: a fresh one, as the memo engine makes it
        header_.assign(kMemoBlock, 0);
        header_[6] = static_cast<uint8_t>(block_ >> 8);
        header_[7] = static_cast<uint8_t>(block_);
      } else if (size < FptMemo::kMinFptBlockSize) {
        in_.reportDamage(kErrDamagedDbt, kInfoRead,
                         "the header gives a block size of " + std::to_string(size) + " bytes, too small for a memo block");
        block_ = FptMemo::kDefaultBlockSize;
      } else {
        block_ = size;
      }
      headerBytes = (FptMemo::kHeaderBytes + block_ - 1) / block_ * block_;  // the header's whole blocks
    }
    header_.resize(static_cast<size_t>(headerBytes), 0);
    if (headerBytes > kMemoBlock) in_.read(kMemoBlock, header_.data() + kMemoBlock, headerBytes - kMemoBlock);
    headerEnd_ = headerBytes;
    out_.put(header_.data(), header_.size());
  }

  int64_t bytesBefore() const { return bytes_; }

  // The new block of the memo at old block `block`; 0 when it cannot be read (nothing copied).
  int32_t copy(int64_t block) {
    if (block <= 0 || block > INT32_MAX || block * block_ >= bytes_) return 0;
    const int64_t start = block * block_;
    int64_t length = 0;  // bytes to copy, whole blocks
    if (fpt_) {
      uint8_t head[8];
      if (start < headerEnd_ || in_.read(start, head, 8) < 8) return 0;
      const int64_t stored = 8 + static_cast<int64_t>(FptMemo::getBe32(head + 4));
      if (start + stored > bytes_) return 0;
      length = (stored + block_ - 1) / block_ * block_;
    } else if (dbase4_) {
      uint8_t head[8];
      if (in_.read(start, head, 8) < 8) return 0;
      if (head[0] != 0xFF || head[1] != 0xFF || head[2] != 0x08 || head[3] != 0x00) return 0;
      int64_t stored = readLe32(&head[4]);
      if (stored < 8 || start + stored > bytes_) return 0;
      length = (stored + block_ - 1) / block_ * block_;
    } else {
      // To the end of the block holding the first end mark, or to the end of the file.
      chunk_.resize(static_cast<size_t>(block_));
      for (int64_t at = start; at < bytes_; at += block_) {
        int64_t got = in_.read(at, chunk_.data(), block_);
        length += block_;
        if (std::find(chunk_.begin(), chunk_.begin() + got, uint8_t{0x1A}) != chunk_.begin() + got) break;
      }
    }
    const int64_t newBlock = out_.size() / block_;
    if (newBlock > INT32_MAX / 2) return 0;
    chunk_.resize(static_cast<size_t>(std::min<int64_t>(length, kBufferBytes)));
    for (int64_t done = 0; done < length;) {
      int64_t part = std::min<int64_t>(length - done, static_cast<int64_t>(chunk_.size()));
      int64_t got = in_.read(start + done, chunk_.data(), part);
      std::fill(chunk_.begin() + got, chunk_.begin() + part, uint8_t{0});  // a last block cut by the end
      out_.put(chunk_.data(), static_cast<size_t>(part));
      done += part;
    }
    return static_cast<int32_t>(newBlock);
  }

  int64_t finish() {
    const int64_t end = out_.size();
    uint8_t next[8] = {};
    if (fpt_) FptMemo::putBe32(next, static_cast<uint32_t>(end / block_));
    else writeLe32(next, static_cast<uint32_t>(end / block_));
    out_.putAt(0, next, dbase4_ ? 8 : 4);
    out_.finish();
    in_.close();
    return end;
  }

 private:
  InFile in_;
  OutFile out_;
  bool dbase4_;
  bool fpt_;
  int64_t bytes_ = 0;
  int64_t headerEnd_ = kMemoBlock;  // no memo starts before it
  int block_ = kMemoBlock;
  std::vector<uint8_t> header_, chunk_;
};

int64_t memoPointer(const uint8_t* field, int length) {
  if (length == 4) return readLe32(field);  // Visual FoxPro: a binary block number
  int64_t value = 0;
  bool digits = false;
  for (int i = 0; i < length; ++i) {
    uint8_t c = field[i];
    if (c == ' ' || c == 0) {
      if (digits) break;
      continue;
    }
    if (c < '0' || c > '9') return 0;
    digits = true;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return 0;
  }
  return value;
}

void putMemoPointer(uint8_t* field, int length, int32_t block) {
  if (length == 4) {
    writeLe32(field, static_cast<uint32_t>(std::max(block, 0)));
    return;
  }
  std::memset(field, ' ', static_cast<size_t>(length));
  if (block <= 0) return;
  std::string text = std::to_string(block);
  if (static_cast<int>(text.size()) > length) return;
  std::memcpy(field + length - static_cast<int>(text.size()), text.data(), text.size());
}

// The field names a block of the memo file: M, and in FoxPro's memo files also the OLE, picture and
// blob fields (G, P, W) and FoxPro 2's binary memo B.
bool namesMemo(const FieldDescriptor& f, bool fpt) { return f.type == 'M' || (fpt && isBinaryMemoField(f)); }

// A new index file: the old one's header over an empty root leaf.
void writeEmptyIndex(const std::string& oldFile, const std::string& newFile) {
  std::vector<uint8_t> bytes(2 * ndx::kPageSize, 0);
  InFile in(oldFile);
  if (in.read(0, bytes.data(), ndx::kPageSize) < ndx::kPageSize) {
    in.reportDamage(kErrDamagedNdx, kInfoRead, "the file is too short for an index header");
    return;
  }
  in.close();
  writeLe32(&bytes[ndx::kRootOffset], 1);
  writeLe32(&bytes[ndx::kNextFreeOffset], 2);
  OutFile out(newFile);
  out.put(bytes.data(), bytes.size());
  out.finish();
}

}  // namespace

bool recoverInterruptedPack(const std::string& tableFile) {
  const std::string journal = journalName(tableFile);
  if (!platform::isExistingFile(journal)) return false;
  std::vector<std::string> files;
  {
    InFile in(journal);
    std::string text(static_cast<size_t>(std::min<int64_t>(in.fileSize(), 1 << 16)), '\0');
    text.resize(static_cast<size_t>(in.read(0, text.data(), static_cast<int64_t>(text.size()))));
    in.close();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) files.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // The table's backup stands for all of them: it is made last and removed first.
  if (platform::isExistingFile(oldName(tableFile))) {
    for (const std::string& file : files) {
      if (platform::isExistingFile(oldName(file))) (void)platform::replaceFile(oldName(file), file);
    }
  }
  for (const std::string& file : files) {
    removeQuietly(oldName(file));
    removeQuietly(newName(file));
  }
  (void)platform::syncFolder(tableFile);
  removeQuietly(journal);
  return true;
}

PackOutcome packTable(const PackRequest& request) {
  PackOutcome outcome;
  const std::string tableFile = platform::resolveFileName(request.table, ".DBF");
  outcome.tableFile = tableFile;

  auto opened = std::make_unique<DbfTable>(request.table);
  auto holdAlone = [&] {
    opened->open();
    if (opened->holdAlone() && (!opened->shared || opened->lockTable())) return true;
    outcome.refusal = "another program has the table open";
    return false;
  };
  if (!holdAlone()) return outcome;
  if (recoverInterruptedPack(tableFile)) {
    // The files were put back under the open table: it is opened again.
    outcome.recovered = true;
    opened = std::make_unique<DbfTable>(request.table);
    if (!holdAlone()) return outcome;
  }
  DbfTable& table = *opened;

  const uint8_t layout = table.memoLayout();
  const bool fpt = layout == kDbfFoxPro2Memo;
  bool memos = false;
  for (const FieldDescriptor& f : table.fields) memos = memos || namesMemo(f, fpt);
  const bool copyMemos = memos && layout != 0;
  if (copyMemos) outcome.memoFile = platform::companionFileName(tableFile, fpt ? ".FPT" : ".DBT");
  if (copyMemos && !platform::isExistingFile(outcome.memoFile)) {
    outcome.refusal = "the memo file " + outcome.memoFile + " is missing";
    return outcome;
  }
  std::vector<std::string> indexFiles;
  for (const std::string& name : request.indexes) {
    std::string file = platform::resolveFileName(name, ".NDX", tableFile);
    if (platform::sameFile(file, tableFile) || (copyMemos && platform::sameFile(file, outcome.memoFile))) {
      outcome.refusal = file + " is the table's own file, not an index";
      return outcome;
    }
    if (!platform::isExistingFile(file)) {
      outcome.refusal = "no index " + file;
      return outcome;
    }
    indexFiles.push_back(file);
  }

  std::vector<std::string> replaced = {tableFile};
  if (copyMemos) replaced.push_back(outcome.memoFile);
  replaced.insert(replaced.end(), indexFiles.begin(), indexFiles.end());
  struct Leftovers {  // the new files, removed unless they were put into place
    std::vector<std::string> files;
    bool keep = false;
    ~Leftovers() {
      if (!keep)
        for (const std::string& f : files) removeQuietly(newName(f));
    }
  } leftovers{replaced};

  // The table and its memos.
  const int32_t count = table.countRecords();
  const size_t recordSize = table.recordSize;
  std::vector<uint8_t> header(table.headerSize);
  table.readBlock(0, header.data(), table.headerSize);
  {
    OutFile out(newName(tableFile));
    std::unique_ptr<MemoCopier> memo;
    if (copyMemos) memo = std::make_unique<MemoCopier>(outcome.memoFile, newName(outcome.memoFile), layout);
    if (memo) outcome.memoBytesBefore = memo->bytesBefore();
    out.put(header.data(), header.size());
    const int32_t perRead = static_cast<int32_t>(std::max<int64_t>(1, kBufferBytes / static_cast<int64_t>(recordSize)));
    std::vector<uint8_t> records(static_cast<size_t>(perRead) * recordSize);
    for (int32_t first = 1; !request.zap && first <= count; first += perRead) {
      const int32_t n = std::min(perRead, count - first + 1);
      table.readBlock(table.recordOffset(first), records.data(), static_cast<int64_t>(n) * static_cast<int64_t>(recordSize));
      const int32_t got = static_cast<int32_t>(table.transferred / static_cast<int64_t>(recordSize));
      for (int32_t i = 0; i < got; ++i) {
        uint8_t* record = records.data() + static_cast<size_t>(i) * recordSize;
        if (record[0] == kDeletedMark) {
          ++outcome.removed;
          continue;
        }
        if (memo) {
          for (const FieldDescriptor& f : table.fields) {
            if (!namesMemo(f, fpt) || f.offset + f.length > recordSize) continue;
            int64_t old = memoPointer(record + f.offset, f.length);
            if (old <= 0) continue;
            int32_t moved = memo->copy(old);
            if (moved == 0) ++outcome.unreadableMemos;
            putMemoPointer(record + f.offset, f.length, moved);
          }
        }
        out.put(record, recordSize);
        ++outcome.kept;
      }
      if (got < n) break;
    }
    if (request.zap) outcome.removed = count;
    const uint8_t end = kEndOfFileMark;
    out.put(&end, 1);
    uint8_t stamp[8];
    platform::DateTime today = platform::now();
    stamp[0] = header[0];
    stamp[1] = static_cast<uint8_t>(std::clamp(today.year - 1900, 0, 255));
    stamp[2] = static_cast<uint8_t>(today.month);
    stamp[3] = static_cast<uint8_t>(today.day);
    writeLe32(&stamp[4], static_cast<uint32_t>(outcome.kept));
    out.putAt(0, stamp, sizeof stamp);
    out.finish();
    if (memo) outcome.memoBytesAfter = memo->finish();
  }
  platform::testing_hooks::stopPoint("table-written");

  // The indexes, rebuilt from the new table.
  if (!indexFiles.empty()) {
    IndexedTable fresh(newName(tableFile));
    fresh.open();
    for (const std::string& file : indexFiles) {
      writeEmptyIndex(file, newName(file));
      TableIndex index(fresh, newName(file));
      rebuildIndex(fresh, index);
      index.flush();
    }
    fresh.close();
  }
  platform::testing_hooks::stopPoint("indexes-written");

  // The journal, the backups (the table's last), the new files into place (the table last).
  {
    std::string text;
    for (const std::string& f : replaced) text += f + "\n";
    OutFile journal(journalName(tableFile));
    journal.put(text.data(), text.size());
    journal.finish();
  }
  auto must = [&](int rc, const std::string& what) {
    if (rc != 0) {
      recoverInterruptedPack(tableFile);
      throw RuntimeError(rc, kInfoRename, what);
    }
  };
  must(platform::syncFolder(tableFile), tableFile);
  platform::testing_hooks::stopPoint("journal-written");
  for (size_t i = 1; i < replaced.size(); ++i) must(platform::linkFile(replaced[i], oldName(replaced[i])), replaced[i]);
  must(platform::linkFile(tableFile, oldName(tableFile)), tableFile);
  must(platform::syncFolder(tableFile), tableFile);
  platform::testing_hooks::stopPoint("backups-made");
  leftovers.keep = true;
  for (size_t i = 1; i < replaced.size(); ++i) {
    must(platform::replaceFile(newName(replaced[i]), replaced[i]), replaced[i]);
    platform::testing_hooks::stopPoint(i == 1 ? "first-renamed" : "renaming");
  }
  must(platform::replaceFile(newName(tableFile), tableFile), tableFile);
  must(platform::syncFolder(tableFile), tableFile);
  platform::testing_hooks::stopPoint("renamed");
  (void)platform::deleteFile(oldName(tableFile));
  for (size_t i = 1; i < replaced.size(); ++i) removeQuietly(oldName(replaced[i]));
  (void)platform::syncFolder(tableFile);
  removeQuietly(journalName(tableFile));
  table.close();
  outcome.indexFiles = indexFiles;
  return outcome;
}

}  // namespace dbf
