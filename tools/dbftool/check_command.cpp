// dbftool check TABLE [INDEX...]: checks that each index agrees with the table: a well-formed tree (every
// leaf at one depth, keys ascending, each interior key the highest key of its child, no interior node
// without a key, which other readers take for the end of the index) holding exactly one entry per
// record, each under the key the record's key expression gives. Prints one line per index; exit status
// 0 when every index agrees, 1 otherwise (the line names the first difference found, and the page where
// the tree is at fault).
//
// A FoxPro table's memo file (.FPT) is checked first: every memo a record names must lie past the
// header, inside the file, with a length that ends inside it; the line names the first that does not
// (exit status 1), or how many memos were read.
//
// Without an index named, every index in the table's folder that fits the table (index/index_fit.h) is
// checked; the others are listed as not checked, with the reason, and do not count for the exit status.
#include "base/runtime_error.h"
#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "dbftool/table_name.h"
#include "index/index_fit.h"
#include "dbf/field_value.h"
#include "index/index_maintenance.h"
#include "memo/fpt_memo.h"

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

// Checks every memo the records name in the table's .FPT file; false (after its line) when one is damaged.
bool checkFptMemos(dbf::IndexedTable& table, Output& out) {
  dbf::FptMemo memo(table.fileName, dbf::MissingMemoFile::kReadAsEmpty);
  if (memo.fileMissing()) {
    out << toUtf8(memo.fileName) << ": missing\n";
    return false;
  }
  memo.openMode = kOpenReadDenyNone;
  try {
    memo.openMemo();
  } catch (const dbf::RuntimeError& e) {
    if (e.code() != dbf::kErrDamagedDbt) throw;
    out << toUtf8(memo.fileName) << ": " << toUtf8(e.detail()) << '\n';
    return false;
  }
  int64_t memos = 0;
  for (table.goTo(dbf::kMoveFirst); !table.eof && !table.bof; table.goTo(dbf::kMoveNext)) {
    for (const dbf::FieldDescriptor& f : table.fields) {
      if (f.type != 'M' && !dbf::isBinaryMemoField(f)) continue;
      const int32_t block = table.memoBlockOf(f);
      if (block <= 0) continue;
      ++memos;
      if (std::string damage = memo.memoDamage(block); !damage.empty()) {
        out << toUtf8(memo.fileName) << ": record " << static_cast<long long>(table.recNo) << ", " << toUtf8(f.name)
            << ": " << damage << '\n';
        return false;
      }
    }
  }
  out << toUtf8(memo.fileName) << ": " << static_cast<long long>(memos) << " memos, each inside the file\n";
  return true;
}

}  // namespace

int runCheck(const std::vector<std::string>& args, Output& out) {
  if (args.empty()) return usageError("check", "give a table");
  dbf::IndexedTable table(args[0]);
  table.openMode = kOpenReadDenyNone;  // nothing is written to the table
  table.open();
  int status = 0;
  if (table.memoLayout() == dbf::kDbfFoxPro2Memo && !checkFptMemos(table, out)) status = 1;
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
