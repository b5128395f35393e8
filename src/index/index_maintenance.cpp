/*
 * Creates NDX files, refills them from their table and compares them with it. Creation validates
 * the expression and works out the page layout first, then writes a minimal empty file, opens it
 * and hands it to the same rebuild that serves existing indexes. A rebuild passes every record's
 * key through a sort list into the bulk build, with the index's flush mode set aside meanwhile.
 * The check first examines the tree's structure, then walks it in key order while reading the
 * records, so both it and the rebuild move the table's current record.
 */
#include "index/index_maintenance.h"

#include <vector>

#include "base/runtime_error.h"
#include "index/ndx_check.h"
#include "index/ndx_layout.h"
#include "index/numeric_key.h"
#include "lists/paged_list.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"
#include "util/text.h"

namespace dbf {

using namespace ndx;

namespace {

constexpr int kNodeRoom = 504;  // bytes of a page for entries, less the trailing child pointer
// One byte less than the header's field, so that a zero always follows the text.
constexpr int kMaxExpressionText = kExpressionBytes - 1;

// A numeric key is held as raw bytes in the string, so it must be turned into number text before
// it can be shown in a message.
std::string describeKey(const TableIndex& index, const std::string& key) {
  if (index.numericKeys()) return trimLeft(numberText(reinterpret_cast<const uint8_t*>(key.data())));
  return "\"" + trimRight(key) + "\"";
}

}  // namespace

NewIndexShape shapeForKey(const KeyDescriptor& descriptor) {
  NewIndexShape shape;
  char type = indexKeyType(descriptor);
  if (type == 'C') {
    shape.keyLength = descriptor.keyLength;
    shape.typeByte = kCharacterKeyType;
  } else {
    shape.keyLength = kNumericKeyBytes;
    shape.typeByte = kNumericKeyType;
  }
  if (shape.keyLength < 1) throw IndexDefinitionError("the key expression gives an empty key");
  if (shape.keyLength > kMaxKeyLength)
    throw IndexDefinitionError("the key expression gives keys of " + std::to_string(shape.keyLength) +
                               " bytes; an index key holds at most " + std::to_string(kMaxKeyLength));
  // Adding 3 before the whole division rounds up to a multiple of 4. A key of 20 bytes gives 31 /
  // 4 * 4 = 28 bytes per entry and 504 / 28 = 18 keys; the longest, 100 bytes, gives 108 and 4
  // keys.
  shape.entrySize = (shape.keyLength + 8 + 3) / 4 * 4;
  shape.maxKeys = kNodeRoom / shape.entrySize;
  return shape;
}

std::string createIndex(IndexedTable& table, const std::string& indexName, const std::string& expression) {
  std::string text = trimLeft(trimRight(expression));
  if (text.size() > static_cast<size_t>(kMaxExpressionText))
    throw IndexDefinitionError("the key expression is longer than " + std::to_string(kMaxExpressionText) +
                               " characters");
  if (std::string problem = keyExpressionProblem(table, text); !problem.empty()) throw IndexDefinitionError(problem);
  std::string file = platform::fileNameToCreate(indexName, ".NDX", table.fileName);
  if (file.empty()) throw IndexDefinitionError("the index name is empty");
  if (table.ownsFile(file)) throw IndexDefinitionError(file + " is the table's own file, not an index");
  KeyDescriptor descriptor;
  table.compileKey(text, descriptor);
  if (descriptor.partCount() == 0) throw IndexDefinitionError("the key expression gives an empty key");
  // Can still throw for the key's length, so it has to come before the file is created, which
  // would replace an existing one.
  NewIndexShape shape = shapeForKey(descriptor);

  std::vector<uint8_t> bytes(2 * kPageSize, 0);  // the header and page 1, an empty root leaf
  put32(&bytes[kRootOffset], 1);
  put32(&bytes[kNextFreeOffset], 2);
  put16(&bytes[kKeyLengthOffset], static_cast<int16_t>(shape.keyLength));
  put16(&bytes[kMaxKeysOffset], static_cast<int16_t>(shape.maxKeys));
  bytes[kKeyTypeOffset] = shape.typeByte;
  put16(&bytes[kEntrySizeOffset], static_cast<int16_t>(shape.entrySize));
  std::copy(text.begin(), text.end(), bytes.begin() + kExpressionOffset);
  {
    // The block closes this file object before TableIndex opens the same file by name.
    DataFile newFile(file, platform::kOpenReadWriteDenyNone);
    newFile.createFile(1);
    newFile.writeBlock(0, bytes.data(), static_cast<int64_t>(bytes.size()));
    newFile.flush();
    newFile.close();
  }
  TableIndex index(table, file);
  rebuildIndex(table, index);
  return file;
}

bool rebuildIndex(IndexedTable& table, TableIndex& index) {
  if (!index.usable() || !table.usable()) return false;
  if (index.readOnly) {
    index.error(platform::kDosAccessDenied, kInfoWrite);
    return false;
  }
  if (!index.beginRebuild()) return false;
  // The pages are committed once, at the end of the build, not after every 16 KB written: a build
  // interrupted half-way leaves no usable tree whatever was committed.
  struct EndRebuild {
    TableIndex& index;
    uint8_t flushMode;
    // Runs on every way out once the rebuild has begun, exceptions included. The flush mode goes
    // back first, so endRebuild works under the index's own mode. Nothing may escape a destructor,
    // hence the empty catch.
    ~EndRebuild() {
      index.flushMode = flushMode;
      try {
        index.endRebuild();
      } catch (...) {
      }
    }
  } endLater{index, index.flushMode};
  // Must follow the making of endLater, which has by then copied the mode to restore.
  index.flushMode = kFlushNever;

  index.resetIndex();
  index.createSortList(index.sortTextWidth(), kSortAscending);
  bool cacheWas = table.cacheOn();
  table.setReadCache(true);
  int32_t count = table.countRecords();
  for (int32_t r = 1; r <= count; ++r) {
    // A positive number reads that very record, even when it is deleted and hidden or the table
    // has a master index.
    table.goTo(r);
    if (table.eof || table.recNo != r) break;  // the file ended early
    index.sortList->add(r, index.sortText(table.indexKeyText(index)));
  }
  if (!cacheWas) table.setReadCache(false);
  index.buildIndex(index.sortList.get(), true);
  return true;
}

IndexCheckResult checkIndex(IndexedTable& table, TableIndex& index) {
  IndexCheckResult result;
  if (!index.usable()) {
    result.problem = "the index cannot be used";
    return result;
  }
  NdxCheckReport tree = checkNdxTree(index, 1);
  result.depth = tree.depth;
  result.entries = tree.entries;
  if (!tree.ok()) {
    result.problem = tree.problems.front();
    return result;
  }
  int32_t count = table.countRecords();
  // One flag more than there are records, so that a record number is its own position; flag 0
  // stays unused.
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  int64_t walked = 0;
  try {
    for (int32_t r = index.skipKey(kSkipFirst); r != 0; r = index.skipKey(kSkipNext)) {
      ++walked;
      std::string where = "entry " + std::to_string(walked) + " in index order";
      // Has to come before seen is indexed, since the number comes from the file and may lie
      // outside the vector.
      if (r < 1 || r > count) {
        result.problem = where + " names record " + std::to_string(r) + ", but the table holds " +
                         std::to_string(count) + " records";
        return result;
      }
      // This also bounds the walk: each step must mark a new record, so it ends after at most
      // count + 1 entries even if the index led it in a circle.
      if (seen[static_cast<size_t>(r)]) {
        result.problem = "record " + std::to_string(r) + " has more than one entry (again at " + where + ")";
        return result;
      }
      seen[static_cast<size_t>(r)] = true;
      std::string filed = index.currentKey;
      table.goTo(r);
      if (table.eof || table.recNo != r) {
        result.problem = "record " + std::to_string(r) + " cannot be read";
        return result;
      }
      std::string expected = index.builtKey(table.indexKeyText(index));
      if (filed != expected) {
        result.problem = "record " + std::to_string(r) + " is filed under " + describeKey(index, filed) +
                         ", but its key is " + describeKey(index, expected);
        return result;
      }
    }
  } catch (const RuntimeError& e) {
    result.problem = e.detail().empty() ? e.explanation() : e.detail();
    return result;
  }
  for (int32_t r = 1; r <= count; ++r) {
    if (!seen[static_cast<size_t>(r)]) {
      result.problem = "record " + std::to_string(r) + " has no entry";
      return result;
    }
  }
  // Here every record has been met exactly once, so walked equals count. A table of 3 records
  // whose tree counted 4 entries is caught only by this comparison.
  if (walked != tree.entries) {
    result.problem = "a walk in key order meets " + std::to_string(walked) + " entries, the tree holds " +
                     std::to_string(tree.entries);
  }
  return result;
}

}  // namespace dbf
