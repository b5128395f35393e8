#include "dbftool/command.h"

namespace dbftool {

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"info", "TABLE", "version, date of last update, record count and fields of a table", runInfo},
      {"dump", "TABLE [--csv]", "every record with its number, deleted mark and memo texts", runDump},
  };
  return list;
}

}  // namespace dbftool
