// dbftool reindex TABLE INDEX... | --all: empties each index and builds it again from the table,
// bottom-up from the sorted keys of all records (deleted ones included). Numeric and date keys come out
// in the order of their values. The index keeps its key expression and header; only its tree is made new.
// A name that is the table's own file or its memo file is refused (exit status 1) before anything is
// written. --all rebuilds every index in the table's folder that fits the table (index/index_fit.h),
// and only those.
//
// Run it while no other program uses the table: the rebuild holds each index's header-page lock, so a
// cooperating program's update waits (and gives up after its retries) instead of writing into it.
#include <cstdio>

#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "index/index_fit.h"
#include "index/index_maintenance.h"
#include "platform/file_names.h"

namespace dbftool {

int runReindex(const std::vector<std::string>& args, Output& out) {
  if (args.size() < 2) return usageError("reindex", "give a table and at least one index, or --all");
  const bool all = args[1] == "--all";
  if (all && args.size() > 2) return usageError("reindex", "--all takes no index names");
  dbf::IndexedTable table(args[0]);
  table.openMode = kOpenReadDenyNone;  // the table is only read
  table.open();
  std::vector<std::string> names(args.begin() + 1, args.end());
  if (all) {
    names = dbf::fittingIndexes(table);
    if (names.empty()) out << "no index in the table's folder fits the table\n";
  }
  for (const std::string& name : names) {
    std::string file = platform::resolveFileName(name, ".NDX", table.fileName);
    if (table.ownsFile(file)) {
      std::fprintf(stderr, "dbftool reindex: %s is the table's own file, not an index\n", toUtf8(file).c_str());
      return kExitMistake;
    }
  }
  int32_t records = table.countRecords();
  for (const std::string& name : names) {
    dbf::TableIndex index(table, name);
    dbf::rebuildIndex(table, index);
    out << toUtf8(index.fileName) << ": rebuilt from " << static_cast<long long>(records) << " records\n";
  }
  table.close();
  return 0;
}

}  // namespace dbftool
