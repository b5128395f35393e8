// dbftool check TABLE [INDEX...]: checks that each index agrees with the table: a well-formed tree (every
// leaf at one depth, keys ascending, each interior key the highest key of its child, no interior node
// without a key, which other readers take for the end of the index) holding exactly one entry per
// record, each under the key the record's key expression gives. Prints one line per index; exit status
// 0 when every index agrees, 1 otherwise (the line names the first difference found, and the page where
// the tree is at fault).
//
// Without an index named, every index in the table's folder that fits the table (index/index_fit.h) is
// checked; the others are listed as not checked, with the reason, and do not count for the exit status.
#include "base/runtime_error.h"
#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "dbftool/table_name.h"
#include "index/index_fit.h"
#include "index/index_maintenance.h"

namespace dbftool {

namespace {

// Checks the index `name` against `table` and prints its line under `label`; false when it differs.
bool checkOne(dbf::IndexedTable& table, const std::string& name, const std::string& label, Output& out) {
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
  out << toUtf8(label) << ": ";
  if (problem.empty()) {
    out << "consistent with the table, " << static_cast<long long>(result.entries) << " entries in "
        << static_cast<long long>(result.depth) << (result.depth == 1 ? " level\n" : " levels\n");
    return true;
  }
  out << toUtf8(problem) << '\n';
  return false;
}

}  // namespace

int runCheck(const std::vector<std::string>& args, Output& out) {
  if (args.empty()) return usageError("check", "give a table");
  dbf::IndexedTable table(args[0]);
  table.openMode = kOpenReadDenyNone;  // nothing is written to the table
  table.open();
  int status = 0;
  if (args.size() > 1) {
    for (size_t i = 1; i < args.size(); ++i) {
      if (!checkOne(table, args[i], indexLabel(args[i]), out)) status = 1;
    }
  } else {
    bool any = false;
    for (const dbf::IndexBesideTable& index : dbf::indexesBesideTable(table)) {
      if (!index.fits()) {
        out << toUtf8(index.path) << ": not checked, it does not fit the table: " << toUtf8(index.misfit) << '\n';
        continue;
      }
      any = true;
      if (!checkOne(table, index.path, index.path, out)) status = 1;
    }
    if (!any) out << "no index in the table's folder fits the table\n";
  }
  table.close();
  return status;
}

}  // namespace dbftool
