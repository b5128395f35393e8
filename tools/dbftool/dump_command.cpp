// dbftool dump TABLE [--csv]: every record in record-number order with its number, its deleted mark and
// each field's stored text with the blanks around it removed (memo fields: the memo's text).
//
// The plain form is for people: one block per record, a field per line, memo lines indented under the
// field. The CSV form is for spreadsheets (csv.h): a header row "recno,deleted," and the field names,
// then a row per record with its number, "*" or nothing, and the fields.
//
// The table is streamed: one record in the buffer, records read ahead in large blocks, output written
// in large blocks; memory stays flat whatever the table's size.
#include <cstring>

#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "dbftool/csv.h"
#include "dbftool/memo_text.h"
#include "dbftool/read_ahead_table.h"
#include "dbftool/table_name.h"

namespace dbftool {

namespace {

std::string_view trimBlanks(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  return text.substr(first, last - first);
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
  Dumper(ReadAheadTable& table, const std::string& name, Output& out)
      : table_(table), memos_(name, table.memoLayout()), out_(out) {
    for (const dbf::FieldDescriptor& f : table.fields)
      nameWidth_ = std::max(nameWidth_, f.name.substr(0, 10).size());
  }

  void csv() {
    out_ << "recno,deleted";
    for (const dbf::FieldDescriptor& f : table_.fields) {
      std::string_view name = std::string_view(f.name).substr(0, 10);
      char* p = out_.room(1 + csvFieldBound(name.size()));
      *p++ = ',';
      out_.advance(writeCsvField(p, name));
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
        if (f.type == 'M') {  // a memo may be any length: room asked for it alone
          out_.advance(p);
          std::string_view memo = value(f);
          p = out_.room(1 + csvFieldBound(memo.size()) + bound);
          *p++ = ',';
          p = writeCsvField(p, memo);
          continue;
        }
        *p++ = ',';
        p = writeCsvField(p, trimBlanks(table_.fieldBytes(f)));
      }
      std::memcpy(p, kCsvRecordEnd.data(), kCsvRecordEnd.size());
      out_.advance(p + kCsvRecordEnd.size());
    }
  }

  void plain() {
    std::string buffer;
    for (table_.goTo(dbf::kMoveFirst); !table_.eof && !table_.bof; table_.goTo(dbf::kMoveNext)) {
      buffer = "Record " + std::to_string(table_.recNo);
      buffer += table_.deleted ? " (deleted)\n" : "\n";
      for (const dbf::FieldDescriptor& f : table_.fields) {
        std::string name = f.name.substr(0, 10);
        buffer += "  ";
        appendUtf8(buffer, name);
        buffer.append(nameWidth_ - name.size(), ' ');
        buffer += ": ";
        std::string_view text = value(f);
        // Each line of a memo under the one before it.
        size_t start = 0;
        while (true) {
          size_t end = text.find('\n', start);
          appendUtf8(buffer, text.substr(start, end == std::string_view::npos ? end : end - start));
          buffer += '\n';
          if (end == std::string_view::npos || end + 1 == text.size()) break;
          start = end + 1;
          buffer.append(nameWidth_ + 4, ' ');
        }
      }
      out_ << buffer;
    }
  }

 private:
  std::string_view value(const dbf::FieldDescriptor& f) {
    std::string_view stored = table_.fieldBytes(f);
    if (f.type != 'M') return trimBlanks(stored);
    memo_ = memos_.text(stored);
    return memo_;
  }

  ReadAheadTable& table_;
  MemoText memos_;
  Output& out_;
  std::string memo_;
  size_t nameWidth_ = 0;
};

}  // namespace

int runDump(const std::vector<std::string>& args, Output& out) {
  bool csv = false;
  std::vector<std::string> tables;
  for (const std::string& a : args) {
    if (a == "--csv") csv = true;
    else if (a.size() > 1 && a[0] == '-') return usageError("dump", "unknown option " + a);
    else tables.push_back(a);
  }
  if (tables.size() != 1) return usageError("dump", "give one table");
  std::string name = tableBaseName(tables[0]);
  ReadAheadTable table(name);
  table.openMode = kOpenReadDenyNone;  // nothing is written: read-only files will do
  table.open();
  Dumper dumper(table, name, out);
  if (csv) dumper.csv();
  else dumper.plain();
  table.close();
  return 0;
}

}  // namespace dbftool
