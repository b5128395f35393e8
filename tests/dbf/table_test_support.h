// Helpers for the table engine's tests: small tables written by the table writer, raw file access, and
// engine objects whose error() records the report and returns (as the work areas' table does).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "writer/dbf_writer.h"

namespace dbftest {

// Writes `name`.DBF into `dir`; answers the table's name as the engine takes it (no extension).
inline std::string makeTable(const TempDir& dir, const std::string& name,
                             const std::vector<dbf::writer::FieldSpec>& fields,
                             const std::vector<dbf::writer::RecordSpec>& records,
                             const dbf::writer::TableOptions& options = {}) {
  dbf::writer::writeDbfFile(dir.file(name + ".DBF"), fields, records, options);
  return dir.file(name);
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An engine object that records every error report and carries on.
template <typename Base>
class Recording : public Base {
 public:
  using Base::Base;
  void error(int code, int info) override { reports.emplace_back(code, info); }
  std::vector<std::pair<int, int>> reports;
};

}  // namespace dbftest
