// dbftool check TABLE INDEX...: checks that each index agrees with the table: a well-formed tree (every
// leaf at one depth, keys ascending, each interior key the highest key of its child, no interior node
// without a key, which other readers take for the end of the index) holding exactly one entry per
// record, each under the key the record's key expression gives. Prints one line per index; exit status
// 0 when every index agrees, 1 otherwise (the line names the first difference found, and the page where
// the tree is at fault).
#include "base/runtime_error.h"
#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "dbftool/table_name.h"
#include "index/index_maintenance.h"

namespace dbftool {

int runCheck(const std::vector<std::string>& args, Output& out) {
  if (args.size() < 2) return usageError("check", "give a table and at least one index");
  dbf::IndexedTable table(args[0]);
  table.openMode = kOpenReadDenyNone;  // nothing is written to the table
  table.open();
  int status = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& name = args[i];
    std::string problem;
    dbf::IndexCheckResult result;
    try {
      dbf::TableIndex index(table, name);
      result = dbf::checkIndex(table, index);
      problem = result.problem;
    } catch (const dbf::RuntimeError& e) {
      // An index that does not fit the table (damaged, or keyed on a field the table lacks) differs.
      if (e.code() != dbf::kErrDamagedNdx && e.code() != dbf::kErrBadKeyExpression) throw;
      problem = e.detail().empty() ? e.explanation() : e.detail();
    }
    out << toUtf8(indexLabel(name)) << ": ";
    if (problem.empty()) {
      out << "consistent with the table, " << static_cast<long long>(result.entries) << " entries in "
          << static_cast<long long>(result.depth) << (result.depth == 1 ? " level\n" : " levels\n");
    } else {
      out << toUtf8(problem) << '\n';
      status = 1;
    }
  }
  table.close();
  return status;
}

}  // namespace dbftool
