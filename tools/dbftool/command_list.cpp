/*
 * Holds the table that ties each subcommand's name and help texts to the function that runs it.
 * The functions are only declared in command.h, so a new command needs its declaration there, its
 * definition and a row here.
 */
#include "dbftool/command.h"

namespace dbftool {

const std::vector<Command>& commands() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The values are matched to Command's members by position: name, usage, summary, run. The
  // first three share one type, so swapping them would still compile and only garble the help or
  // the names.
  static const std::vector<Command> list = {
      {"info", "TABLE [--codepage NAME]", "version, code page, date of last update, record count and fields",
       runInfo},
      {"dump", "TABLE [--csv|--sql] [--raw|--codepage NAME]",
       "every record with its number, deleted mark and memo texts, in UTF-8 (--raw: bytes as stored; "
       "--sql: a PostgreSQL script)", runDump},
      {"create", "TABLE NAME:TYPE:LEN[:DEC][:null]... [--like T]",
       "a new empty table and its memo file (--format dbase3|dbase4|foxpro|vfp, --codepage NAME, --force)",
       runCreate},
      {"import", "TABLE FILE.csv [INDEX...] [--strict]",
       "the rows of a CSV file appended, bad rows reported and left out (--codepage NAME)",
       runImport},
      {"create-index", "TABLE INDEX EXPRESSION", "a new index for a key expression, built from the table",
       runCreateIndex},
      {"reindex", "TABLE INDEX...|--all", "each index (--all: each in the folder that fits the table) built again",
       runReindex},
      {"pack", "TABLE [INDEX...|--all]",
       "the deleted records removed, the memo file compacted and the indexes rebuilt (none may have it open)",
       runPack},
      {"zap", "TABLE [INDEX...|--all]", "every record removed, the memo file emptied and the indexes rebuilt",
       runZap},
      {"check", "TABLE [INDEX...]", "each index (none named: each in the folder that fits) checked against the table",
       runCheck},
      {"list", "INDEX [FILE]", "the header and every page of an index, as text", runList},
      {"set-codepage", "TABLE NAME", "byte 29 of the table set to the language driver ID of a code page",
       runSetCodePage},
  };
  return list;
}

}  // namespace dbftool
