// AreaTable: the work-area table, whose errors and progress go to the process-wide hooks.
//
// The hooks get only (code, info). So that the default hook can still name the file and say what was
// wrong with it (a damaged file's detail), error() leaves both in a process-wide note for the duration
// of the hook call.
#include "areas/area_table.h"

#include "areas/work_areas.h"
#include "base/runtime_error.h"

namespace dbf {

namespace {

struct ReportingTable {
  std::string subject;
  std::string detail;
};
ReportingTable gReporting;

}  // namespace

bool acceptAll() { return true; }

AreaTable::AreaTable(const std::string& name) : IndexedTable(name) { recordFilter = acceptAll; }

void AreaTable::error(int code, int info) {
  ReportingTable saved = std::move(gReporting);
  gReporting = {fileName, std::move(errorDetail)};
  errorDetail.clear();
  try {
    areas::areaErrorHook(code, info);
  } catch (...) {
    gReporting = std::move(saved);
    throw;
  }
  gReporting = std::move(saved);
}

void AreaTable::compileKey(const std::string& expression, KeyDescriptor& descriptor) {
  IndexedTable::compileKey(expression, descriptor);
}

std::string AreaTable::evaluateKey(const KeyDescriptor& descriptor) { return IndexedTable::evaluateKey(descriptor); }

void AreaTable::reportProgress(int32_t phase, int32_t count, int32_t pass) {
  areas::areaProgressHook(phase, count, pass);
}

bool AreaTable::recordVisible() {
  if (recordFilter != nullptr && !recordFilter()) return false;
  return IndexedTable::recordVisible();
}

namespace areas {

void defaultAreaError(int code, int info) { raiseRuntimeError(code, info, gReporting.subject, gReporting.detail); }

}  // namespace areas

}  // namespace dbf
