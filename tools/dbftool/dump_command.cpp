// dbftool dump TABLE [--csv | --sql] [--raw] [--codepage NAME] (--sql: see sql_dump.cpp): every record in record-number order with its
// number, its deleted mark and each field's value as stored: character fields without the blanks that
// pad them on the right (leading blanks are data), numbers, dates and logicals without the blanks around
// them, memo fields as the memo's text. FoxPro's binary types are decoded (dbf/field_value.h: integers,
// decimals, ISO date-times, binary values in hexadecimal), a null value is ".NULL.", and the OLE,
// picture and blob memos (G, P, W) show "(binary memo)" when they name one.
//
// Text (field names, values, memo texts) is written as UTF-8, decoded through the table's code page
// (dbf/table_code_page.h: --codepage, a .cpg file, byte 29, else 437); --raw writes the stored bytes
// instead.
//
// The plain form is for people: one block per record, a field per line, memo lines indented under the
// field; on a terminal, control bytes are shown as escapes (\x1b), so a table cannot send escape
// sequences to it. The CSV form is for spreadsheets (csv.h): a header row "recno,deleted," and the field
// names, then a row per record with its number, "*" or nothing, and the fields.
//
// A table whose memo file is missing is dumped whole with its memo fields empty; standard error says so
// and the exit status is 2 (file not found), so a script cannot take the dump for complete. Likewise a
// memo larger than the memory budget is dumped in part, said on standard error, exit status 203.
//
// The table is streamed: one record in the buffer, records read ahead in large blocks, output written
// in large blocks; memory stays flat whatever the table's size.
#include <cstdio>
#include <cstring>

#include "base/runtime_error.h"
#include "dbftool/code_page_option.h"
#include "dbftool/command.h"
#include "dbftool/csv.h"
#include "dbftool/memo_text.h"
#include "dbftool/read_ahead_table.h"
#include "dbftool/sql_dump.h"
#include "dbftool/table_text.h"
#include "dbf/field_value.h"
#include "platform/standard_streams.h"

namespace dbftool {

namespace {

std::string_view trimBlanks(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  return text.substr(first, last - first);
}

std::string_view trimRightBlanks(std::string_view text) {
  size_t last = text.size();
  while (last > 0 && text[last - 1] == ' ') --last;
  return text.substr(0, last);
}

// A field's value as the dump shows it (memo fields aside).
std::string_view storedValue(const dbf::FieldDescriptor& f, std::string_view stored) {
  return f.type == 'C' ? trimRightBlanks(stored) : trimBlanks(stored);
}

char* writeNumber(char* out, int32_t n) {
  char digits[16];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (length > 0) *out++ = digits[--length];
  return out;
}

class Dumper {
 public:
  Dumper(ReadAheadTable& table, Output& out, bool raw)
      : table_(table),
        memos_(table.fileName, table.memoLayout(), !table.codePage.page->multiByte()),
        out_(out),
        page_(raw ? nullptr : table.codePage.page),
        text_(page_) {
    for (const dbf::FieldDescriptor& f : table.fields) {
      std::string_view name = std::string_view(f.name).substr(0, 10);
      size_t width = page_ ? page_->decode(name).size() : name.size();
      nameWidth_ = std::max(nameWidth_, width);
    }
  }

  void csv() {
    out_ << "recno,deleted";
    for (const dbf::FieldDescriptor& f : table_.fields) {
      std::string_view name = std::string_view(f.name).substr(0, 10);
      char* p = out_.room(1 + csvFieldBound(name.size()));
      *p++ = ',';
      out_.advance(writeCsvField(p, name, page_));
    }
    out_ << kCsvRecordEnd;
    // The room a record needs when no field is a memo: its number, mark, separators and fields.
    size_t bound = 16 + kCsvRecordEnd.size();
    for (const dbf::FieldDescriptor& f : table_.fields) bound += 1 + csvFieldBound(f.length);
    for (table_.goTo(dbf::kMoveFirst); !table_.eof && !table_.bof; table_.goTo(dbf::kMoveNext)) {
      char* p = out_.room(bound);
      p = writeNumber(p, table_.recNo);
      *p++ = ',';
      if (table_.deleted) *p++ = '*';
      for (const dbf::FieldDescriptor& f : table_.fields) {
        if (ownRoom(f)) {  // a memo may be any length, a decoded value longer than its field: room asked for it alone
          out_.advance(p);
          std::string_view memo = value(f);
          p = out_.room(1 + csvFieldBound(memo.size()) + bound);
          *p++ = ',';
          p = writeCsvField(p, memo, page_);
          continue;
        }
        *p++ = ',';
        p = writeCsvField(p, storedValue(f, table_.fieldBytes(f)), page_);
      }
      std::memcpy(p, kCsvRecordEnd.data(), kCsvRecordEnd.size());
      out_.advance(p + kCsvRecordEnd.size());
    }
  }

  void plain(bool visibleControls) {
    auto append = [this, visibleControls](std::string& out, std::string_view bytes) {
      if (visibleControls) text_.appendVisible(out, bytes);
      else text_.append(out, bytes);
    };
    std::string buffer;
    for (table_.goTo(dbf::kMoveFirst); !table_.eof && !table_.bof; table_.goTo(dbf::kMoveNext)) {
      buffer = "Record " + std::to_string(table_.recNo);
      buffer += table_.deleted ? " (deleted)\n" : "\n";
      for (const dbf::FieldDescriptor& f : table_.fields) {
        std::string name = f.name.substr(0, 10);
        buffer += "  ";
        append(buffer, name);
        buffer.append(nameWidth_ - (page_ ? page_->decode(name).size() : name.size()), ' ');
        buffer += ": ";
        std::string_view text = value(f);
        // Each line of a memo under the one before it.
        size_t start = 0;
        while (true) {
          size_t end = text.find('\n', start);
          append(buffer, text.substr(start, end == std::string_view::npos ? end : end - start));
          buffer += '\n';
          if (end == std::string_view::npos || end + 1 == text.size()) break;
          start = end + 1;
          buffer.append(nameWidth_ + 4, ' ');
        }
      }
      out_ << buffer;
    }
  }

  // The memo file was missing: every memo was dumped empty.
  bool memosMissing() const { return memos_.fileMissing(); }
  const std::string& memoFileName() const { return memos_.fileName(); }
  int64_t partialMemos() const { return memos_.partialMemos(); }

 private:
  static bool ownRoom(const dbf::FieldDescriptor& f) {
    return f.type == 'M' || dbf::isTypedField(f) || dbf::isBinaryMemoField(f) || f.nullBit >= 0;
  }

  std::string_view value(const dbf::FieldDescriptor& f) {
    std::string_view stored = table_.fieldBytes(f);
    if (dbf::isNullValue(f, table_.recordBuffer.data())) return dbf::kNullText;
    if (dbf::isTypedField(f)) {
      memo_ = dbf::typedValueText(f, table_.recordBuffer.data());
      return memo_;
    }
    if (dbf::isBinaryMemoField(f)) return dbf::memoBlockNumber(stored) > 0 ? kBinaryMemo : std::string_view();
    if (f.type != 'M') return storedValue(f, stored);
    memo_ = memos_.text(stored);
    return memo_;
  }

  static constexpr std::string_view kBinaryMemo = "(binary memo)";

  ReadAheadTable& table_;
  MemoText memos_;
  Output& out_;
  const dbf::CodePage* page_;  // null: bytes as stored
  TableText text_;
  std::string memo_;
  size_t nameWidth_ = 0;
};

}  // namespace

int runDump(const std::vector<std::string>& arguments, Output& out) {
  std::vector<std::string> args = arguments;
  CodePageOption codePage = takeCodePageOption(args);
  if (!codePage.problem.empty()) return usageError("dump", codePage.problem);
  bool csv = false, raw = false, sql = false;
  std::vector<std::string> tables;
  for (const std::string& a : args) {
    if (a == "--csv") csv = true;
    else if (a == "--sql") sql = true;
    else if (a == "--raw") raw = true;
    else if (a.size() > 1 && a[0] == '-') return usageError("dump", "unknown option " + a);
    else tables.push_back(a);
  }
  if (tables.size() != 1) return usageError("dump", "give one table");
  if (raw && codePage.page) return usageError("dump", "--raw writes the stored bytes: it takes no --codepage");
  if (sql && (csv || raw)) return usageError("dump", "--sql writes UTF-8 text of its own: no --csv or --raw with it");
  dbf::setCodePageOption(codePage.page);
  if (sql) return dumpSql(tables[0], out);
  ReadAheadTable table(tables[0]);
  table.openMode = kOpenReadDenyNone;  // nothing is written: read-only files will do
  table.open();
  Dumper dumper(table, out, raw);
  if (csv) dumper.csv();
  else dumper.plain(platform::standardOutputIsTerminal());
  table.close();
  if (dumper.memosMissing()) {
    out.flush();
    std::fprintf(stderr, "dbftool dump: the memo file %s is missing: every memo field was dumped empty\n",
                 dumper.memoFileName().c_str());
    return kExitMemoFileMissing;
  }
  if (dumper.partialMemos() > 0) {
    out.flush();
    std::fprintf(stderr, "dbftool dump: %lld memos are larger than the memory allows and were dumped in part\n",
                 static_cast<long long>(dumper.partialMemos()));
    return dbf::exitStatusFor(dbf::kErrNotEnoughMemory);
  }
  return 0;
}

}  // namespace dbftool
