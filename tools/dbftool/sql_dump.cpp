// dbftool dump --sql TABLE: a script psql loads as it stands, in one transaction:
//   SET client_encoding 'UTF8'; CREATE TABLE with a column per field; COPY ... FROM stdin in the text
//   format, a line per record that is not marked deleted; the end mark "\.".
// The table is named after the file (without folder and extension) and the columns after the fields,
// all in lower case and quoted, so `select name from people` finds them whatever the words are
// (a field called ORDER or DATE included).
// Column types: C(n) varchar(n), N and F numeric(length, decimals), D date, L boolean, M text; FoxPro's
// I and + integer, Y numeric(19,4), B (Visual FoxPro) and O double precision, T and @ timestamp, V text,
// Q and the OLE, picture and blob memos (G, P, W, FoxPro 2's B) bytea; any other type text. Visual
// FoxPro's hidden _NullFlags field is left out (its bits make the NULLs).
// Values: text decoded through the table's code page (trailing blanks dropped, as dump does; NUL bytes,
// which PostgreSQL text cannot hold, left out), numbers as stored, dates as YYYY-MM-DD, T/Y true and
// F/N false, memos as their text, binary memos as their bytes (the data of the .FPT block, whatever its
// type), FoxPro's binary fields as dump gives them. A blank value, a "?" logical, a number or date that
// is no number or day (an overflow's stars, say), an empty date-time, a field whose null bit is set and
// a binary memo that cannot be read are NULL.
#include "dbftool/sql_dump.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "dbftool/command.h"
#include "dbftool/memo_text.h"
#include "dbftool/read_ahead_table.h"
#include "dbftool/cp437.h"
#include "dbf/dbf_layout.h"
#include "dbf/field_value.h"
#include "memo/fpt_memo.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"

namespace dbftool {

namespace {

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string_view trimBlanks(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\0')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\0')) --last;
  return text.substr(first, last - first);
}

std::string columnType(const dbf::FieldDescriptor& f) {
  if (dbf::isBinaryMemoField(f)) return "bytea";
  switch (f.type) {
    case 'C': return "varchar(" + std::to_string(std::max<int>(1, f.length)) + ")";
    case 'N':
    case 'F': {
      int length = std::max<int>(1, f.length);
      int decimals = std::min<int>(f.decimals, length);
      return "numeric(" + std::to_string(length) + "," + std::to_string(decimals) + ")";
    }
    case 'D': return "date";
    case 'L': return "boolean";
    case 'I':
    case '+': return "integer";
    case 'Y': return "numeric(19,4)";
    case 'B':
    case 'O': return "double precision";
    case 'T':
    case '@': return "timestamp";
    case 'Q': return "bytea";
    default: return "text";
  }
}

// The data of the binary memos (G, P, W) in a FoxPro memo file, read as they are: the block's header
// (type and length, big-endian) and then that many bytes. A memo that lies outside the file reads as
// none. The file is opened at the first read; a table without one reads every memo as none.
class BinaryMemos {
 public:
  BinaryMemos(const std::string& tableFile, uint8_t layout) {
    if (layout != dbf::kDbfFoxPro2Memo) return;
    name_ = platform::companionFileName(tableFile, ".FPT");
  }

  // Appends the memo at `block` to `out` as bytea's hex input in COPY text ("\\x" and the digits);
  // false (nothing appended) when there is none.
  bool appendHex(int64_t block, std::string& out) {
    if (block <= 0 || name_.empty() || !open()) return false;
    uint8_t head[8];
    const int64_t start = block * blockSize_;
    if (start < dbf::FptMemo::kHeaderBytes || start + 8 > bytes_ || read(start, head, 8) < 8) return false;
    const int64_t length = dbf::FptMemo::getBe32(head + 4);
    if (start + 8 + length > bytes_) return false;
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\\\x";
    chunk_.resize(static_cast<size_t>(std::min<int64_t>(length, 1 << 16)));
    for (int64_t done = 0; done < length;) {
      const int64_t part = std::min<int64_t>(length - done, static_cast<int64_t>(chunk_.size()));
      if (read(start + 8 + done, chunk_.data(), part) < part) return true;  // the file shrank: what was read
      for (int64_t i = 0; i < part; ++i) {
        out += kHex[chunk_[static_cast<size_t>(i)] >> 4];
        out += kHex[chunk_[static_cast<size_t>(i)] & 15];
      }
      done += part;
    }
    return true;
  }

  void close() {
    if (file_) file_->close();
  }

 private:
  bool open() {
    if (file_) return blockSize_ > 0;
    if (!platform::isExistingFile(name_)) {
      file_ = std::make_unique<dbf::DataFile>(name_, 0x40);
      return false;
    }
    file_ = std::make_unique<dbf::DataFile>(name_, 0x40);
    file_->openFile(1);
    bytes_ = file_->fileSize();
    uint8_t size[2] = {};
    if (bytes_ >= dbf::FptMemo::kHeaderBytes && read(6, size, 2) == 2) blockSize_ = size[0] << 8 | size[1];
    if (blockSize_ < dbf::FptMemo::kMinFptBlockSize) blockSize_ = 0;  // damaged: no memo is read
    return blockSize_ > 0;
  }
  int64_t read(int64_t offset, void* buffer, int64_t count) {
    file_->readBlock(offset, buffer, count);
    return file_->transferred;
  }

  std::string name_;
  std::unique_ptr<dbf::DataFile> file_;
  int64_t bytes_ = 0;
  int blockSize_ = 0;
  std::vector<uint8_t> chunk_;
};

bool isNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') digits = true;
    else if (s[i] == '.' && !point) point = true;
    else return false;
  }
  return digits;
}

bool isDate(std::string_view s) {
  if (s.size() != 8) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  int year = std::stoi(std::string(s.substr(0, 4))), month = std::stoi(std::string(s.substr(4, 2))),
      day = std::stoi(std::string(s.substr(6, 2)));
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1] + (month == 2 && leap);
}

// Text in COPY's text format: backslash, tab, line feed and CR escaped, NUL left out.
void appendCopyText(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': break;
      default: out += c;
    }
  }
}

}  // namespace

int dumpSql(const std::string& name, Output& out) {
  ReadAheadTable table(name);
  table.openMode = 0x40;
  table.open();
  const dbf::CodePage& page = *table.codePage.page;
  MemoText memos(table.fileName, table.memoLayout(), !page.multiByte());
  std::string stem = table.fileName.substr(table.fileName.rfind('/') == std::string::npos ? 0 : table.fileName.rfind('/') + 1);
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  const std::string tableName = quoted(lower(toUtf8(stem)));
  BinaryMemos binaryMemos(table.fileName, table.memoLayout());
  std::vector<std::string> columns;
  std::vector<const dbf::FieldDescriptor*> fields;  // the fields moved: all but the hidden system ones
  for (const dbf::FieldDescriptor& f : table.fields) {
    if (f.isSystem()) continue;
    columns.push_back(quoted(lower(page.toUtf8(f.name.substr(0, 10)))));
    fields.push_back(&f);
  }

  std::string text = "SET client_encoding = 'UTF8';\nBEGIN;\nCREATE TABLE " + tableName + " (\n";
  for (size_t i = 0; i < columns.size(); ++i)
    text += "  " + columns[i] + " " + columnType(*fields[i]) + (i + 1 < columns.size() ? ",\n" : "\n");
  text += ");\nCOPY " + tableName + " (";
  for (size_t i = 0; i < columns.size(); ++i) text += (i ? ", " : "") + columns[i];
  text += ") FROM stdin;\n";
  out << text;

  std::string line;
  for (table.goTo(dbf::kMoveFirst); !table.eof && !table.bof; table.goTo(dbf::kMoveNext)) {
    if (table.deleted) continue;
    line.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      const dbf::FieldDescriptor& f = *fields[i];
      if (i) line += '\t';
      std::string_view stored = table.fieldBytes(f);
      std::string_view value = trimBlanks(stored);
      if (dbf::isNullValue(f, table.recordBuffer.data())) {
        line += "\\N";
        continue;
      }
      if (dbf::isBinaryMemoField(f)) {
        if (!binaryMemos.appendHex(dbf::memoBlockNumber(stored), line)) line += "\\N";
        continue;
      }
      if (dbf::isTypedField(f)) {
        if (f.type == 'Q') {
          const std::string hex = dbf::typedValueText(f, table.recordBuffer.data());
          line += "\\\\x" + hex;
          continue;
        }
        const std::string typed = dbf::typedValueText(f, table.recordBuffer.data());
        if (typed.empty()) line += "\\N";
        else appendCopyText(line, f.type == 'V' ? page.toUtf8(typed) : typed);
        continue;
      }
      switch (f.type) {
        case 'C': {
          size_t last = stored.size();
          while (last > 0 && (stored[last - 1] == ' ' || stored[last - 1] == '\0')) --last;
          if (last == 0) line += "\\N";
          else appendCopyText(line, page.toUtf8(stored.substr(0, last)));
          break;
        }
        case 'N':
        case 'F':
          if (isNumber(value)) line += value;
          else line += "\\N";
          break;
        case 'D':
          if (isDate(value)) {
            line += value.substr(0, 4);
            line += '-';
            line += value.substr(4, 2);
            line += '-';
            line += value.substr(6, 2);
          } else {
            line += "\\N";
          }
          break;
        case 'L':
          if (value == "T" || value == "t" || value == "Y" || value == "y") line += 't';
          else if (value == "F" || value == "f" || value == "N" || value == "n") line += 'f';
          else line += "\\N";
          break;
        case 'M': {
          std::string memo = memos.text(stored);
          if (memo.empty()) line += "\\N";
          else appendCopyText(line, page.toUtf8(memo));
          break;
        }
        default:
          if (value.empty()) line += "\\N";
          else appendCopyText(line, page.toUtf8(value));
      }
    }
    line += '\n';
    out << line;
  }
  out << "\\.\nCOMMIT;\n";
  binaryMemos.close();
  table.close();
  if (memos.fileMissing()) {
    out.flush();
    std::fprintf(stderr, "dbftool dump: the memo file %s is missing: every memo field was dumped empty\n",
                 memos.fileName().c_str());
    return kExitMemoFileMissing;
  }
  return 0;
}

}  // namespace dbftool
