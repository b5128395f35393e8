// dbftool list INDEX [FILE]: the text listing of an index (its header values, the depth of its tree and
// every node page with its entries, lines ended by CR LF) into FILE, or to standard output. A FILE that
// is the index itself is refused (exit status 1) before anything is written: creating the listing
// would empty the index it is about to list.
#include <cstdio>
#include <filesystem>

#include "dbftool/command.h"
#include "index/ndx_index.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"
#include "util/text.h"

namespace dbftool {

namespace {

// The listing is written to a file; for standard output it goes through a scratch file that is copied
// out and erased.
void copyOut(const std::string& path, Output& out) {
  platform::DosFile file;
  if (file.open(path, 0x40) != 0) return;
  std::string block(1 << 16, '\0');
  uint64_t offset = 0;
  while (true) {
    size_t got = 0;
    if (file.readAt(offset, block.data(), block.size(), got) != 0 || got == 0) break;
    out << std::string_view(block.data(), got);
    offset += got;
  }
  file.close();
}

}  // namespace

int runList(const std::vector<std::string>& args, Output& out) {
  if (args.empty() || args.size() > 2) return usageError("list", "give an index and at most one file");
  dbf::NdxIndex index(args[0]);
  if (args.size() == 2) {
    if (platform::sameFile(args[1], index.fileName)) {
      std::fprintf(stderr, "dbftool list: %s is the index being listed; give another file for the listing\n",
                   args[1].c_str());
      return kExitMistake;
    }
    index.writeListing(args[1]);
    return 0;
  }
  std::string scratch = (std::filesystem::temp_directory_path() / (dbf::uniqueName() + ".LST")).string();
  try {
    index.writeListing(scratch);
  } catch (...) {
    platform::deleteFile(scratch);
    throw;
  }
  copyOut(scratch, out);
  platform::deleteFile(scratch);
  return 0;
}

}  // namespace dbftool
