/*
 * Turns a result code and an operation number into the text a user reads, and throws it. The
 * constructor builds the whole message once from headline() and explanation(), which look the
 * numbers up in the two switch tables below. Both tables have a default, so an unlisted number
 * still gives a usable message.
 */
#include "base/runtime_error.h"

#include <cctype>

namespace dbf {

// The body runs after the strings have been moved into the members, so the message is built from
// subject_ and detail_, not from the emptied parameters. Storing it in what_ lets what() return a
// pointer without allocating.
RuntimeError::RuntimeError(int code, int info, std::string subject, std::string detail)
    : code_(code), info_(info), subject_(std::move(subject)), detail_(std::move(detail)) {
  what_ = headline() + ": " + explanation();
}

std::string RuntimeError::headline() const { return "Runtime error " + std::to_string(code_); }

// Code 5 with info 1107 and subject "X" gives "Opening X failed: access denied".
std::string RuntimeError::explanation() const {
  std::string op = describeOperation(info_);
  std::string line = op;
  if (!subject_.empty()) line += " " + subject_;
  line += " failed";
  // A given detail replaces the words for the code. With neither, the line ends at "failed" and
  // only the headline shows the code.
  std::string why = detail_.empty() ? describeCode(code_) : detail_;
  if (!why.empty()) line += ": " + why;
  // Indexing the first character needs a non-empty line, which holds because " failed" was
  // appended. The cast to unsigned char matters because toupper is undefined for negative values
  // other than EOF.
  line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  return line;
}

void raiseRuntimeError(int code, int info, const std::string& subject, const std::string& detail) {
  throw RuntimeError(code, info, subject, detail);
}

// Each phrase is lower case and is followed by the subject, so explanation() can join them and
// raise the first letter. An unlisted 42 gives "operation 42 on".
std::string describeOperation(int info) {
  switch (info) {
    case 0: return "indexing a collection";
    case 1101: return "reading";
    case 1102: return "writing";
    case 1103: return "closing";
    case 1104: return "erasing";
    case 1105: return "getting the size of";
    case 1106: return "renaming";
    case 1107: return "opening";
    case 1108: return "creating";
    case 1109: return "truncating";
    case 1111: return "flushing";
    case 1112: return "writing at the end of";
    case 1201: return "locking the header of";
    case 1202: return "locking a record of";
    case 1204: return "opening table";
    case 1206: return "locking the end of";
    case 1207: return "moving to a record of";
    case 1299: return "accessing a field of";
    case 2101: return "compiling the key expression of";
    case 3101: return "using";
    case 2102: return "reading a memo of";
    case 2104: return "writing a memo of";
    case 5101: return "opening index";
    case 5102: return "converting a key of";
    case 5103: return "locking the header page of";
    case 5211: return "merging the sorted list";
    case 6101: return "opening memo file";
    case 6102: return "locking memo file";
    case 6199: return "reading a memo block of";
    default: return "operation " + std::to_string(info) + " on";
  }
}

// An unlisted code gives an empty string, which explanation() tests to leave out the colon and
// reason.
std::string describeCode(int code) {
  switch (code) {
    case 1: return "the file system offers no locks";
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 6: return "invalid handle";
    case 33: return "locked by another program";
    case 100: return "read fault";
    case 101: return "write fault (disk full?)";
    case 103: return "file not open";
    case 203: return "not enough memory";
    case 207: return "number cannot be converted";
    case 213: return "collection index out of range";
    case 1001: return "not a dBASE table (version byte rejected)";
    case 1002: return "record number out of range";
    case 1003: return "no field of that name";
    case 1004: return "field of the wrong type";
    case 1005: return "memo block without its mark";
    case 1006: return "key expression names no field";
    case 1008: return "work area is empty";
    case 1009: return "damaged table file";
    case 1010: return "damaged index file";
    case 1011: return "damaged memo file";
    default: return {};
  }
}

}  // namespace dbf
