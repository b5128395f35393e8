// dbftool import TABLE FILE.csv [INDEX...] [--strict] [--codepage NAME]: appends the rows of a CSV file
// (csv_reader.h) to a table, keeping the named indexes current.
//
// The header row names the fields, in any order and without regard to case; fields it leaves out stay
// blank. The columns "recno" and "deleted" that dump --csv writes are understood: the record number is
// ignored, "*" in "deleted" appends the record marked deleted (both in lower case, as dump writes them), so a dump imports back to the same table.
// A header naming a field the table lacks (or one twice) is refused before anything is appended.
//
// Each value is converted by its field's type and the table's code page (field_import.h): FoxPro's
// binary fields (I, Y, B, T) from the text dump writes, ".NULL." into a field that may hold null, memos
// into the .DBT or .FPT file; the _NullFlags column dump writes is passed over (the null bits follow the
// values), and OLE, picture and blob memos take no value. A row that
// does not fit (a bad number or date, a character the page lacks, a text too long, a row with more
// values than the header, a broken quote) is reported on standard error with its line number and the
// field, and not appended; the others are. With --strict the whole file is checked first and nothing is
// appended when any row is bad. The exit status is 1 when a row was refused.
//
// When the table is held alone (no other program has it open; it is then locked whole for the import),
// the rows of a large import are written in bulk and the indexes rebuilt once at the end, and those of
// a small one are appended one by one with the indexes committed once at the end. Otherwise each row is
// one update of the shared-use protocol, committed as such.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dbftool/code_page_option.h"
#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "dbftool/csv_reader.h"
#include "dbftool/field_import.h"
#include "dbf/field_value.h"
#include "index/index_maintenance.h"
#include "index/indexed_table.h"
#include "index/table_index.h"
#include "util/text.h"

namespace dbftool {

namespace {

constexpr int kRecnoColumn = -1;

int64_t csvBytes(const std::string& name) {
  dbf::DataFile file(name, 0x40);
  file.openFile(1);
  int64_t bytes = file.fileSize();
  file.close();
  return bytes;
}

constexpr int kDeletedColumn = -2;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One row made into the record buffer and its memos.
struct Row {
  bool deleted = false;
  std::vector<std::unique_ptr<dbf::StringItemCollection>> memoLists;
  std::vector<dbf::IndexedTable::MemoText> memos;
};

class Importer {
 public:
  Importer(dbf::IndexedTable& table, std::vector<int> columns) : table_(table), columns_(std::move(columns)) {}

  // Fills the table's record buffer from `values`; "" or what is wrong (naming the field).
  std::string make(const std::vector<std::string>& values, Row& row) {
    row = Row{};
    if (values.size() > columns_.size())
      return "the row has " + std::to_string(values.size()) + " values, the header " + std::to_string(columns_.size());
    table_.blankRecord();
    const dbf::CodePage& page = *table_.codePage.page;
    for (size_t i = 0; i < values.size(); ++i) {
      const int column = columns_[i];
      if (column == kRecnoColumn) continue;
      if (column == kDeletedColumn) {
        std::string mark = dbf::trimLeft(dbf::trimRight(values[i]));
        if (mark != "" && mark != "*") return "deleted: \"*\" or nothing, not " + values[i];
        row.deleted = mark == "*";
        continue;
      }
      const dbf::FieldDescriptor& field = table_.fields[static_cast<size_t>(column)];
      if (field.isSystem()) continue;  // _NullFlags: the null bits follow the .NULL. values
      if (field.nullable() && dbf::trimLeft(dbf::trimRight(values[i])) == dbf::kNullText) {
        dbf::setNullValue(field, table_.recordBuffer.data(), true);
        continue;
      }
      if (dbf::isBinaryMemoField(field)) {
        if (!dbf::trimLeft(dbf::trimRight(values[i])).empty())
          return fieldName(field) + ": OLE, picture and blob memos (G, P, W) cannot be imported";
        continue;
      }
      if (dbf::isTypedField(field)) {
        std::string problem = binaryFieldValue(field, values[i], table_.recordBuffer.data());
        if (!problem.empty()) return fieldName(field) + ": " + problem;
        continue;
      }
      if (field.type == 'M') {
        if (values[i].empty()) continue;
        std::string problem;
        auto lines = memoLines(values[i], page, problem);
        if (!lines) return fieldName(field) + ": " + problem;
        row.memos.push_back({column + 1, lines.get()});
        row.memoLists.push_back(std::move(lines));
        continue;
      }
      std::string problem =
          fieldBytes(field, values[i], page, reinterpret_cast<char*>(table_.recordBuffer.data() + field.offset));
      if (!problem.empty()) return fieldName(field) + ": " + problem;
    }
    table_.recordBuffer[0] = row.deleted ? dbf::kDeletedMark : dbf::kActiveMark;
    table_.deleted = row.deleted;
    return "";
  }

  // Shared use: each record appended as one update, under the protocol's locks, its keys filed.
  void append(Row& row) {
    if (row.memos.empty()) table_.appendRecord();
    else table_.saveRecord(0, row.memos, {});
  }

  // Held alone: the records go to the end of the file in large blocks, each memo saved first; the
  // header and the indexes are brought up to date by finishBulk.
  void appendInBulk(Row& row) {
    dbf::DbtMemo* memo = table_.memo();
    for (const dbf::IndexedTable::MemoText& text : row.memos) {
      if (memo == nullptr) continue;
      std::unique_ptr<dbf::StringItemCollection> own(text.lines);
      std::swap(memo->lines, own);
      int32_t block = memo->saveMemo(0);
      std::swap(memo->lines, own);
      (void)own.release();  // the row's list
      table_.storeMemoBlock(table_.fields[static_cast<size_t>(text.field - 1)], block);
    }
    if (bulkNext_ == 0) bulkNext_ = table_.countRecords() + 1;
    bulk_.insert(bulk_.end(), table_.recordBuffer.begin(), table_.recordBuffer.begin() + table_.recordSize);
    if (bulk_.size() >= kBulkBytes) drainBulk();
  }

  // The last records written, the end mark and the header's count; every open index rebuilt.
  void finishBulk(bool appended) {
    drainBulk();
    if (!appended) return;
    const uint8_t end = dbf::kEndOfFileMark;
    table_.writeBlock(table_.recordOffset(bulkNext_), &end, 1);
    table_.recordCount = table_.countRecords();
    table_.writeHeader();
    for (int slot = 1; slot <= dbf::kMaxOpenIndexes; ++slot) {
      if (dbf::TableIndex* index = table_.indexAt(slot)) dbf::rebuildIndex(table_, *index);
    }
  }

 private:
  static constexpr size_t kBulkBytes = 1 << 20;
  void drainBulk() {
    if (bulk_.empty()) return;
    table_.writeBlock(table_.recordOffset(bulkNext_), bulk_.data(), static_cast<int64_t>(bulk_.size()));
    bulkNext_ += static_cast<int32_t>(bulk_.size() / table_.recordSize);
    bulk_.clear();
  }
  std::vector<uint8_t> bulk_;
  int32_t bulkNext_ = 0;

 public:

 private:
  std::string fieldName(const dbf::FieldDescriptor& field) const {
    return table_.codePage.page->toUtf8(field.name.substr(0, 10));
  }
  dbf::IndexedTable& table_;
  std::vector<int> columns_;
};

}  // namespace

int runImport(const std::vector<std::string>& arguments, Output& out) {
  std::vector<std::string> args = arguments;
  CodePageOption codePage = takeCodePageOption(args);
  if (!codePage.problem.empty()) return usageError("import", codePage.problem);
  bool strict = false;
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--strict") strict = true;
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-') return usageError("import", "unknown option " + a);
    else words.push_back(a);
  }
  if (words.size() < 2) return usageError("import", "give a table and a CSV file");
  dbf::setCodePageOption(codePage.page);

  dbf::IndexedTable table(words[0]);
  table.open();
  for (size_t i = 2; i < words.size(); ++i) table.addIndex(std::make_unique<dbf::TableIndex>(table, words[i]));

  CsvReader header(words[1]);
  std::vector<std::string> values;
  if (!header.next(values) || !header.problem().empty()) {
    std::fprintf(stderr, "dbftool import: %s has no header row naming the fields\n", words[1].c_str());
    return kExitMistake;
  }
  std::vector<int> columns;
  std::vector<bool> taken(table.fields.size() + 2, false);
  for (const std::string& name : values) {
    std::string wanted = upper(dbf::trimLeft(dbf::trimRight(name)));
    // dump --csv's own columns, spelled as it spells them (a field is named in capitals there).
    int column = name == "recno" ? kRecnoColumn : name == "deleted" ? kDeletedColumn : -100;
    for (size_t f = 0; column == -100 && f < table.fields.size(); ++f) {
      if (upper(table.codePage.page->toUtf8(table.fields[f].name.substr(0, 10))) == wanted) column = static_cast<int>(f);
    }
    if (column == -100) {
      std::fprintf(stderr, "dbftool import: the table has no field %s; nothing was appended\n", name.c_str());
      return kExitMistake;
    }
    size_t slot = static_cast<size_t>(column + 2);
    if (taken[slot]) {
      std::fprintf(stderr, "dbftool import: the header names %s twice; nothing was appended\n", name.c_str());
      return kExitMistake;
    }
    taken[slot] = true;
    columns.push_back(column);
  }

  Importer importer(table, columns);
  Row row;
  int64_t refused = 0, appended = 0;
  auto report = [&](int64_t line, const std::string& problem) {
    out.flush();
    std::fprintf(stderr, "dbftool import: line %lld: %s\n", static_cast<long long>(line), problem.c_str());
    ++refused;
  };
  if (strict) {
    CsvReader check(words[1]);
    check.next(values);
    while (check.next(values)) {
      std::string problem = check.problem().empty() ? importer.make(values, row) : check.problem();
      if (!problem.empty()) {
        report(check.line(), problem);
        std::fprintf(stderr, "dbftool import: --strict: nothing was appended\n");
        return kExitMistake;
      }
    }
  }

  // Held alone (no other program has the table open), a large import writes the records in bulk and
  // rebuilds the indexes once at the end; a small one (less than an eighth of the table) files each
  // record's keys as it goes, and the indexes commit at the end instead of in every update. In shared
  // use every record is one update of the protocol.
  const bool alone = table.holdAlone() && (!table.shared || table.lockTable());
  const int64_t tableBytes = table.fileSize();
  const bool bulk = alone && csvBytes(words[1]) * 8 >= tableBytes;
  std::vector<uint8_t> modes;
  for (int slot = 1; slot <= dbf::kMaxOpenIndexes; ++slot) {
    if (dbf::TableIndex* index = table.indexAt(slot)) {
      modes.push_back(index->flushMode);
      if (alone) index->setFlushMode(dbf::kFlushNever);
    }
  }
  CsvReader rows(words[1]);
  rows.next(values);
  while (rows.next(values)) {
    std::string problem = rows.problem().empty() ? importer.make(values, row) : rows.problem();
    if (!problem.empty()) {
      report(rows.line(), problem);
      continue;
    }
    if (bulk) importer.appendInBulk(row);
    else importer.append(row);
    ++appended;
  }
  if (bulk) importer.finishBulk(appended > 0);
  size_t at = 0;
  for (int slot = 1; slot <= dbf::kMaxOpenIndexes; ++slot) {
    if (dbf::TableIndex* index = table.indexAt(slot)) {
      index->setFlushMode(modes[at++]);
      index->flush();
    }
  }
  table.flush();
  if (dbf::DbtMemo* memo = table.memo()) memo->flush();
  table.close();
  out << toUtf8(table.fileName) << ": " << static_cast<long long>(appended) << " records appended";
  if (refused > 0) out << ", " << static_cast<long long>(refused) << " rows refused";
  out << '\n';
  return refused > 0 ? kExitMistake : 0;
}

}  // namespace dbftool
