// dbftool create-index TABLE INDEX EXPRESSION: writes a new index file for the key expression (a field
// name, or names joined by "+", each optionally in STR(, DTOC( or DTOS() and builds it from the table.
// The header is the one dBASE writes; an existing file of that name is replaced. Words after the
// expression are joined to it with blanks, so the expression need not be quoted.
#include <cstdio>

#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "dbftool/table_name.h"
#include "index/index_maintenance.h"

namespace dbftool {

int runCreateIndex(const std::vector<std::string>& args, Output& out) {
  if (args.size() < 3) return usageError("create-index", "give a table, an index and a key expression");
  std::string expression = args[2];
  for (size_t i = 3; i < args.size(); ++i) expression += " " + args[i];
  dbf::IndexedTable table(tableBaseName(args[0]));
  table.open();
  std::string name = indexBaseName(args[1]);
  try {
    dbf::createIndex(table, name, expression);
  } catch (const dbf::IndexDefinitionError& e) {
    std::fprintf(stderr, "dbftool create-index: %s\n", e.what());
    return 1;
  }
  out << toUtf8(name) << ".NDX: " << toUtf8(expression) << ", built from "
      << static_cast<long long>(table.countRecords()) << " records\n";
  table.close();
  return 0;
}

}  // namespace dbftool
