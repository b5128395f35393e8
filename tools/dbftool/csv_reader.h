// CsvReader: the records of an RFC 4180 file, one at a time: fields separated by commas, records ended
// by CR LF (a line feed alone is taken too), a field enclosed in double quotes may hold commas, quotes
// (doubled) and line ends. A UTF-8 byte order mark at the start is skipped.
//
// The file is read through a buffer of fixed size; a record may be any length. A record that breaks the
// rules (a quote inside an unquoted field, text after a closing quote, a quoted field the file ends in)
// is answered with `problem` set, and reading goes on at the next line.
//
// Ownership: the reader owns its file handle from construction to destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"

namespace dbftool {

class CsvReader {
 public:
  explicit CsvReader(const std::string& fileName);  // engine errors (file not found) as run-time errors

  // The next record into `fields`; false at the end of the file.
  bool next(std::vector<std::string>& fields);
  int64_t line() const { return recordLine_; }  // the line the last record started on (from 1)
  const std::string& problem() const { return problem_; }

 private:
  int get();  // the next byte, or -1 at the end
  int peek();

  dbf::DataFile file_;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
  int64_t offset_ = 0;
  bool eof_ = false;
  int64_t lineNo_ = 1, recordLine_ = 0;
  std::string problem_;
};

}  // namespace dbftool
