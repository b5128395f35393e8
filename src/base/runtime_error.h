// Run-time errors: how the engine ends the program.
//
// Every engine object reports a failure through its virtual error(code, info). The default raises a
// RuntimeError, which unwinds to main(); main runs the exit hooks (tables closed, spill file erased,
// locks released), restores the terminal, prints "Runtime error <code>" and a line that says in words
// which operation failed on which file, and exits with the code (modulo 256).
#pragma once

#include <exception>
#include <string>

namespace dbf {

// Engine codes beyond the DOS and I/O results.
enum EngineCode : int {
  kErrCollectionIndex = 213,
  kErrNotEnoughMemory = 203,
  kErrBadNumericKey = 207,
  kErrBadVersion = 1001,
  kErrBadRecordNumber = 1002,
  kErrNoSuchField = 1003,
  kErrWrongFieldType = 1004,
  kErrBadMemoBlock = 1005,
  kErrBadKeyExpression = 1006,
  kErrEmptyWorkArea = 1008,
  kErrDamagedDbf = 1009,
  kErrDamagedNdx = 1010,
  kErrDamagedDbt = 1011,
};

class RuntimeError : public std::exception {
 public:
  // `subject` names the file (or object) the operation worked on; `detail` says what was wrong when the
  // code alone does not (a damaged header, say).
  RuntimeError(int code, int info, std::string subject = {}, std::string detail = {});

  int code() const { return code_; }
  int info() const { return info_; }
  const std::string& subject() const { return subject_; }
  const std::string& detail() const { return detail_; }

  // "Runtime error <code>"
  std::string headline() const;
  // The line after it: which operation failed on which file, and why.
  std::string explanation() const;
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  int info_;
  std::string subject_;
  std::string detail_;
  std::string what_;
};

[[noreturn]] void raiseRuntimeError(int code, int info, const std::string& subject = {},
                                    const std::string& detail = {});

// Words for an operation number ("reading", "locking the header of", ...) and for a result code.
std::string describeOperation(int info);
std::string describeCode(int code);

// The process exit status for a run-time error code (as every OS keeps only its low byte).
inline int exitStatusFor(int code) { return code & 0xFF; }

}  // namespace dbf
