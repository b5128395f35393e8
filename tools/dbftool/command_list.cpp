#include "dbftool/command.h"

namespace dbftool {

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"info", "TABLE", "version, date of last update, record count and fields of a table", runInfo},
      {"dump", "TABLE [--csv]", "every record with its number, deleted mark and memo texts", runDump},
      {"create-index", "TABLE INDEX EXPRESSION", "a new index for a key expression, built from the table",
       runCreateIndex},
      {"reindex", "TABLE INDEX...", "each index emptied and built again from the table", runReindex},
      {"check", "TABLE INDEX...", "each index checked against the table and as a tree", runCheck},
      {"list", "INDEX [FILE]", "the header and every page of an index, as text", runList},
  };
  return list;
}

}  // namespace dbftool
