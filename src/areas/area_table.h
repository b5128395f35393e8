// AreaTable: the table a work area holds. An IndexedTable whose errors go to the process-wide
// areaErrorHook, whose index-build progress goes to areaProgressHook, and whose records can be hidden by
// a record filter (acceptAll, which no part of the program changes).
//
// Errors: error(code, info) hands the code and operation to areaErrorHook and returns; the default hook
// ends the program as a run-time error naming this table's file. When a hook returns, the operation
// goes on as the engine describes for that case. Errors during construction (a missing file, a refused
// header) are raised directly: C++ reaches no replacement from a base constructor.
//
// Ownership: a work area owns its AreaTable (see work_areas.h).
#pragma once

#include <string>

#include "index/indexed_table.h"

namespace dbf {

using RecordFilter = bool (*)();
bool acceptAll();

class AreaTable : public IndexedTable {
 public:
  explicit AreaTable(const std::string& name);

  void error(int code, int info) override;
  void compileKey(const std::string& expression, KeyDescriptor& descriptor) override;
  std::string evaluateKey(const KeyDescriptor& descriptor) override;
  void reportProgress(int32_t phase, int32_t count, int32_t pass) override;
  bool recordVisible() override;

  RecordFilter recordFilter = acceptAll;
};

}  // namespace dbf
