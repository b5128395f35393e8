// dbftool create-index TABLE INDEX EXPRESSION: writes a new index file for the key expression (a field
// name, or names joined by "+", a numeric field inside STR(, a date field inside DTOC( or DTOS( when
// joined to others) and builds it from the table. The header is the one dBASE writes; an existing file
// of that name is replaced, unless it is the table's own file or its memo file. Words after the
// expression are joined to it with blanks, so the expression need not be quoted. An expression that
// would not mean what it says is refused with one line and exit status 1, before any file is written.
#include <cstdio>

#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "index/index_maintenance.h"

namespace dbftool {

int runCreateIndex(const std::vector<std::string>& args, Output& out) {
  if (args.size() < 3) return usageError("create-index", "give a table, an index and a key expression");
  std::string expression = args[2];
  for (size_t i = 3; i < args.size(); ++i) expression += " " + args[i];
  dbf::IndexedTable table(args[0]);
  table.openMode = kOpenReadDenyNone;  // the table is only read
  table.open();
  std::string file;
  try {
    file = dbf::createIndex(table, args[1], expression);
  } catch (const dbf::IndexDefinitionError& e) {
    std::fprintf(stderr, "dbftool create-index: %s\n", toUtf8(e.what()).c_str());
    return kExitMistake;
  }
  out << file << ": " << expression << ", built from "  // both are the UTF-8 the user gave
      << static_cast<long long>(table.countRecords()) << " records\n";
  table.close();
  return 0;
}

}  // namespace dbftool
