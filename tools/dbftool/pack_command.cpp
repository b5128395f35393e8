// dbftool pack TABLE [INDEX... | --all] and dbftool zap TABLE [INDEX... | --all]: the table without its
// deleted records (zap: without any), its memo file compacted, and the named indexes (--all: every index
// in the folder that fits the table) rebuilt; see index/table_pack.h for how the files are replaced.
//
// Refused with one line on standard error and exit status 1, nothing written, while another program has
// the table open, when an index named is the table's own file or does not exist, or when the memo file
// is missing.
#include <cstdio>

#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "index/index_fit.h"
#include "index/indexed_table.h"
#include "index/table_pack.h"

namespace dbftool {

namespace {

int runPackOrZap(const char* name, bool zap, const std::vector<std::string>& args, Output& out) {
  if (args.empty()) return usageError(name, "give a table");
  dbf::PackRequest request;
  request.table = args[0];
  request.zap = zap;
  bool all = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--all") all = true;
    else if (args[i].size() > 1 && args[i][0] == '-') return usageError(name, "unknown option " + args[i]);
    else request.indexes.push_back(args[i]);
  }
  if (all && !request.indexes.empty()) return usageError(name, "--all takes no index names");
  if (all) {
    dbf::IndexedTable table(args[0]);
    table.openMode = kOpenReadDenyNone;
    table.open();
    request.indexes = dbf::fittingIndexes(table);
    table.close();
  }
  dbf::PackOutcome outcome = dbf::packTable(request);
  if (outcome.recovered)
    out << toUtf8(outcome.tableFile) << ": an interrupted pack was undone first\n";
  if (!outcome.refusal.empty()) {
    out.flush();
    std::fprintf(stderr, "dbftool %s: %s: %s; nothing was written\n", name, toUtf8(outcome.tableFile).c_str(),
                 toUtf8(outcome.refusal).c_str());
    return kExitMistake;
  }
  out << toUtf8(outcome.tableFile) << ": " << static_cast<long long>(outcome.kept) << " records kept, "
      << static_cast<long long>(outcome.removed) << " removed\n";
  if (!outcome.memoFile.empty())
    out << toUtf8(outcome.memoFile) << ": " << static_cast<long long>(outcome.memoBytesBefore) << " bytes, now "
        << static_cast<long long>(outcome.memoBytesAfter) << "\n";
  if (outcome.unreadableMemos > 0)
    out << static_cast<long long>(outcome.unreadableMemos) << " memo fields named no readable memo and were left blank\n";
  for (const std::string& index : outcome.indexFiles) out << toUtf8(index) << ": rebuilt\n";
  return 0;
}

}  // namespace

int runPack(const std::vector<std::string>& args, Output& out) { return runPackOrZap("pack", false, args, out); }
int runZap(const std::vector<std::string>& args, Output& out) { return runPackOrZap("zap", true, args, out); }

}  // namespace dbftool
