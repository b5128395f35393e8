// The expected readings of the shared fixtures (expected/<TABLE>.jsonl): one flat JSON object per record,
// as an independent reader saw it. A small reader for exactly that shape (strings, numbers, true, false,
// null), and the rules that compare a reading with the stored text this system shows for a field.
#pragma once

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dbftest {

struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // strings, UTF-8
};

using JsonRecord = std::vector<std::pair<std::string, JsonValue>>;

namespace detail {

inline void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class JsonLine {
 public:
  explicit JsonLine(const std::string& line) : s_(line) {}

  JsonRecord object() {
    JsonRecord record;
    expect('{');
    skipBlanks();
    if (peek() == '}') return ++i_, record;
    while (true) {
      skipBlanks();
      std::string key = string();
      skipBlanks();
      expect(':');
      skipBlanks();
      record.emplace_back(key, value());
      skipBlanks();
      if (peek() == ',') {
        ++i_;
        continue;
      }
      expect('}');
      return record;
    }
  }

 private:
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void expect(char c) {
    if (peek() != c) throw std::runtime_error("bad JSON at " + std::to_string(i_) + ": " + s_);
    ++i_;
  }
  void skipBlanks() {
    while (peek() == ' ' || peek() == '\t') ++i_;
  }
  unsigned hex4() {
    unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
    i_ += 4;
    return code;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (peek() != '"') {
      char c = s_.at(i_++);
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = s_.at(i_++);
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned code = hex4();
          if (code >= 0xD800 && code < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
            i_ += 2;
            code = 0x10000 + ((code - 0xD800) << 10) + (hex4() - 0xDC00);
          }
          appendUtf8(out, code);
          break;
        }
        default: out += e;
      }
    }
    ++i_;
    return out;
  }
  JsonValue value() {
    JsonValue v;
    if (peek() == '"') {
      v.kind = JsonValue::kString;
      v.text = string();
    } else if (s_.compare(i_, 4, "null") == 0) {
      i_ += 4;
    } else if (s_.compare(i_, 4, "true") == 0) {
      i_ += 4;
      v.kind = JsonValue::kBool;
      v.boolean = true;
    } else if (s_.compare(i_, 5, "false") == 0) {
      i_ += 5;
      v.kind = JsonValue::kBool;
    } else {
      size_t used = 0;
      v.number = std::stod(s_.substr(i_), &used);
      v.kind = JsonValue::kNumber;
      i_ += used;
    }
    return v;
  }

  const std::string& s_;
  size_t i_ = 0;
};

}  // namespace detail

inline std::vector<JsonRecord> readJsonl(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<JsonRecord> records;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) records.push_back(detail::JsonLine(line).object());
  }
  return records;
}

// Whether this system's view of a field (its stored text with the blanks around it removed, in UTF-8;
// for a memo field the memo's text) agrees with the independent reading. A blank numeric field, or one
// filled with "*" (an overflow), is the reading null; logicals "?" and blank are null; a memo's lines
// end with a line feed, a stored soft return (8D 0A, read as "ì" and a line feed) joins its lines.
inline bool agrees(char type, const std::string& shown, const JsonValue& expected, std::string* why) {
  auto fail = [&](const std::string& what) {
    if (why) *why = what;
    return false;
  };
  switch (type) {
    case 'N':
    case 'F': {
      bool overflow = !shown.empty() && shown.find_first_not_of('*') == std::string::npos;
      if (expected.kind == JsonValue::kNull) return shown.empty() || overflow ? true : fail("expected null");
      if (shown.empty() || overflow) return fail("no number shown");
      double value = std::strtod(shown.c_str(), nullptr);
      return std::fabs(value - expected.number) <= 1e-9 * std::max(1.0, std::fabs(value)) ? true
                                                                                           : fail("number differs");
    }
    case 'D': {
      if (expected.kind == JsonValue::kNull) return shown.empty() ? true : fail("expected blank date");
      std::string stored = expected.text.substr(0, 4) + expected.text.substr(5, 2) + expected.text.substr(8, 2);
      return shown == stored ? true : fail("date differs");
    }
    case 'L': {
      bool isTrue = shown == "T" || shown == "t" || shown == "Y" || shown == "y";
      bool isFalse = shown == "F" || shown == "f" || shown == "N" || shown == "n";
      if (expected.kind == JsonValue::kNull) return !isTrue && !isFalse ? true : fail("expected null");
      return (expected.boolean ? isTrue : isFalse) ? true : fail("logical differs");
    }
    case 'M': {
      if (expected.kind == JsonValue::kNull) return shown.empty() ? true : fail("expected no memo");
      if (expected.text.empty()) return shown.empty() ? true : fail("expected an empty memo");
      std::string text;
      const std::string& e = expected.text;
      const std::string softReturn = "\xC3\xAC\n";  // "ì" and a line feed
      for (size_t i = 0; i < e.size();) {
        if (e.compare(i, 2, "\r\n") == 0) {
          text += '\n';
          i += 2;
        } else if (e.compare(i, softReturn.size(), softReturn) == 0) {
          if (!text.empty() && text.back() != ' ' && text.back() != '-') text += ' ';
          i += softReturn.size();
        } else {
          text += e[i++];
        }
      }
      if (text.empty() || text.back() != '\n') text += '\n';
      return shown == text ? true : fail("memo text differs");
    }
    default:
      return shown == expected.text ? true : fail("text differs");
  }
}

}  // namespace dbftest
