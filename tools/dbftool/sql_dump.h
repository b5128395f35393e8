// dump --sql: a table as a PostgreSQL script (sql_dump.cpp).
#pragma once

#include <string>

#include "dbftool/output.h"

namespace dbftool {

// Writes the script for the table `name` (already chosen code page in force); answers the exit status.
int dumpSql(const std::string& name, Output& out);

}  // namespace dbftool
