/*
 * Splits CSV bytes into records with a state machine fed one byte at a time. next() draws bytes
 * through get(), which counts lines, and get() relies on peek(), which refills the buffer once it
 * is used up. A malformed record still answers true with the fields gathered so far, so a caller
 * must look at problem() after each call.
 */
#include "dbftool/csv_reader.h"

namespace dbftool {

namespace {
constexpr size_t kBufferBytes = 1 << 16;
}

CsvReader::CsvReader(const std::string& fileName) : file_(fileName, 0x40), buffer_(kBufferBytes) {
  file_.openFile(1);
  if (peek() == 0xEF) {
    // A byte order mark: EF BB BF.
    if (end_ - at_ >= 3 && static_cast<uint8_t>(buffer_[at_ + 1]) == 0xBB && static_cast<uint8_t>(buffer_[at_ + 2]) == 0xBF)
      at_ += 3;
  }
}

int CsvReader::peek() {
  // Both start at zero, so the first call loads the first block.
  if (at_ == end_) {
    if (eof_) return -1;
    file_.readBlock(offset_, buffer_.data(), static_cast<int64_t>(buffer_.size()));
    end_ = static_cast<size_t>(file_.transferred);
    offset_ += file_.transferred;
    at_ = 0;
    if (end_ == 0) {
      eof_ = true;
      return -1;
    }
  }
  return static_cast<uint8_t>(buffer_[at_]);
}

int CsvReader::get() {
  int c = peek();
  if (c >= 0) ++at_;
  if (c == '\n') ++lineNo_;
  return c;
}

bool CsvReader::next(std::vector<std::string>& fields) {
  fields.clear();
  problem_.clear();
  if (peek() < 0) return false;
  recordLine_ = lineNo_;
  std::string field;
  bool quoted = false, afterQuote = false;
  auto skipLine = [this] {
    int c;
    while ((c = get()) >= 0 && c != '\n') {
    }
  };
  while (true) {
    int c = get();
    if (quoted) {
      if (c < 0) {
        problem_ = "a quoted field is not closed before the end of the file";
        fields.push_back(field);
        return true;
      }
      if (c == '"') {
        // Looking ahead tells a doubled quote from the closing one: "a""b" reads as a"b.
        if (peek() == '"') {
          get();
          field += '"';
        } else {
          quoted = false;
          afterQuote = true;
        }
      } else {
        field += static_cast<char>(c);
      }
      continue;
    }
    // A CR ends the record only before LF; a lone one in an unquoted field is data. An empty line
    // gives one empty field.
    if (c < 0 || c == '\n' || (c == '\r' && peek() == '\n')) {
      if (c == '\r') get();
      fields.push_back(field);
      return true;
    }
    if (c == ',') {
      fields.push_back(field);
      field.clear();
      afterQuote = false;
      continue;
    }
    if (afterQuote) {
      problem_ = "text after the closing quote of field " + std::to_string(fields.size() + 1);
      skipLine();
      fields.push_back(field);
      return true;
    }
    if (c == '"') {
      if (!field.empty()) {
        problem_ = "a quote inside unquoted field " + std::to_string(fields.size() + 1);
        skipLine();
        fields.push_back(field);
        return true;
      }
      quoted = true;
      continue;
    }
    field += static_cast<char>(c);
  }
}

}  // namespace dbftool
