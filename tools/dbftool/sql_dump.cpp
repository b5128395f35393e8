// dbftool dump --sql TABLE: a script psql loads as it stands, in one transaction:
//   SET client_encoding 'UTF8'; CREATE TABLE with a column per field; COPY ... FROM stdin in the text
//   format, a line per record that is not marked deleted; the end mark "\.".
// The table is named after the file (without folder and extension) and the columns after the fields,
// all in lower case and quoted, so `select name from people` finds them whatever the words are
// (a field called ORDER or DATE included).
// Column types: C(n) varchar(n), N and F numeric(length, decimals), D date, L boolean, M text; any other
// type text. Values: text decoded through the table's code page (trailing blanks dropped, as dump does;
// NUL bytes, which PostgreSQL text cannot hold, left out), numbers as stored, dates as YYYY-MM-DD, T/Y
// true and F/N false, memos as their text. A blank value, a "?" logical, a number or date that is no
// number or day (an overflow's stars, say) are NULL.
#include "dbftool/sql_dump.h"

#include <algorithm>
#include <cstdio>

#include "dbftool/command.h"
#include "dbftool/memo_text.h"
#include "dbftool/read_ahead_table.h"
#include "dbftool/cp437.h"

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
    default: return "text";
  }
}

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
  std::vector<std::string> columns;
  for (const dbf::FieldDescriptor& f : table.fields) columns.push_back(quoted(lower(page.toUtf8(f.name.substr(0, 10)))));

  std::string text = "SET client_encoding = 'UTF8';\nBEGIN;\nCREATE TABLE " + tableName + " (\n";
  for (size_t i = 0; i < columns.size(); ++i)
    text += "  " + columns[i] + " " + columnType(table.fields[i]) + (i + 1 < columns.size() ? ",\n" : "\n");
  text += ");\nCOPY " + tableName + " (";
  for (size_t i = 0; i < columns.size(); ++i) text += (i ? ", " : "") + columns[i];
  text += ") FROM stdin;\n";
  out << text;

  std::string line;
  for (table.goTo(dbf::kMoveFirst); !table.eof && !table.bof; table.goTo(dbf::kMoveNext)) {
    if (table.deleted) continue;
    line.clear();
    for (size_t i = 0; i < table.fields.size(); ++i) {
      const dbf::FieldDescriptor& f = table.fields[i];
      if (i) line += '\t';
      std::string_view stored = table.fieldBytes(f);
      std::string_view value = trimBlanks(stored);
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
