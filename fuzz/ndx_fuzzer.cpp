// libFuzzer target for the index engine: a blob becomes an NDX file, which is opened, searched, walked
// both ways, checked, listed and updated (inserts, rewrites, replacements that empty leaves), then reset
// and rebuilt.
//
// Every blob runs twice: once shared with the default error operation, where a run-time error (a refused header
// or node, error 1010) is the expected way out, and once unshared through an index whose error() returns, so the
// paths that carry on after a report (abandoned searches, unusable objects) run as well. Anything else
// (a crash, a sanitizer report, another exception, a hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "base/runtime_error.h"
#include "index/ndx_check.h"
#include "index/ndx_index.h"
#include "lists/paged_list.h"
#include "lists/sort_spill.h"
#include "platform/dos_file.h"
#include "util/dates.h"

namespace {

constexpr int kMaxSteps = 3000;

std::string* gWorkDir = nullptr;  // never freed: the exit handler still needs it after static destruction

// At exit: the spill file is erased before the registry of data files goes away, then the directory.
void removeWorkDir() {
  dbf::releaseSpillFile();
  std::error_code ec;
  std::filesystem::remove_all(*gWorkDir, ec);
}

const std::string& workDir() {
  if (gWorkDir == nullptr) {
    std::string d = (std::filesystem::temp_directory_path() / "ndx-fuzz-XXXXXX").string();
    if (!mkdtemp(d.data())) std::abort();
    gWorkDir = new std::string(d);
    dbf::DataFile::initLayer();
    dbf::initDateSettings();
    dbf::testing_hooks::setSpillDirectories(d, d);  // the build's lists spill into the scratch directory
    dbf::DataFile::openFiles();                      // the registry exists before the exit handler
    std::atexit(removeWorkDir);
  }
  return *gWorkDir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  platform::DosFile f;
  if (f.create(path, platform::kOpenReadWriteCompat) != 0) std::abort();
  size_t put = 0;
  if (size > 0 && f.writeAt(0, data, size, put) != 0) std::abort();
  f.close();
}

// An index whose error operation reports nothing and returns.
class TolerantIndex : public dbf::NdxIndex {
 public:
  using NdxIndex::NdxIndex;
  void error(int /*code*/, int /*info*/) override { ++errors; }
  int errors = 0;
};

void walk(dbf::NdxIndex& index, int32_t first, int32_t step) {
  int steps = 0;
  for (int32_t r = index.skipKey(first); r != 0 && steps < kMaxSteps; r = index.skipKey(step)) ++steps;
}

void exercise(dbf::NdxIndex& index, const uint8_t* data, size_t size) {
  index.setFlushMode(dbf::kFlushNever);
  if (size > 20 && (data[size - 1] & 1)) index.setKeyType(data[size - 1] & 2 ? 'D' : 'N');
  std::string probe(reinterpret_cast<const char*>(data), std::min<size_t>(size, 12));
  index.find(probe);
  index.skipKey(dbf::kSkipNext);
  index.find("M");
  index.skipKey(dbf::kSkipPrevious);
  walk(index, dbf::kSkipFirst, dbf::kSkipNext);
  walk(index, dbf::kSkipLast, dbf::kSkipPrevious);
  dbf::checkNdxTree(index);
  index.locateRecord(3);
  index.locateEntry(probe, 3);

  for (int32_t r = 1; r <= 40; ++r) index.updateKey(r, std::to_string(r % 5) + probe, true);
  index.updateKey(3, "12.5", false);
  index.updateKey(1, "-7", false);
  index.replaceKey(2, std::to_string(2) + probe, "ZZZ");
  index.replaceKey(5, "nothing", "0.5E3");
  // Two whole runs of equal keys leave for the end of the key range: leaves empty, nodes are mended, roots
  // move down.
  for (int32_t r = 1; r <= 40; ++r) {
    if (r % 5 == 1 || r % 5 == 2) index.replaceKey(r, std::to_string(r % 5) + probe, "~" + std::to_string(r));
  }
  index.skipKey(dbf::kSkipNext);
  walk(index, dbf::kSkipFirst, dbf::kSkipNext);
  dbf::checkNdxTree(index);
  index.writeListing(workDir() + "/LISTING.TXT");

  if (index.shared) return;  // a shared file cannot be emptied
  index.resetIndex();
  index.createSortList(index.keyLength() > 0 ? index.keyLength() : 1, dbf::kSortAscending);
  if (index.sortList) {
    for (int32_t r = 1; r <= 40; ++r) index.sortList->add(r, std::to_string(100 + r % 17));
    index.buildIndex(index.sortList.get(), true);
  }
  walk(index, dbf::kSkipFirst, dbf::kSkipNext);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = workDir() + "/FUZZ";
  writeFile(base + ".NDX", data, size);
  try {
    dbf::NdxIndex index(base);
    exercise(index, data, size);
  } catch (const dbf::RuntimeError&) {
  }

  writeFile(base + ".NDX", data, size);
  dbf::testing_hooks::setLocksUnsupported(true);  // unshared: the reset and the build run as well
  try {
    TolerantIndex index(base);
    exercise(index, data, size);
  } catch (const dbf::RuntimeError&) {
  }
  dbf::testing_hooks::setLocksUnsupported(false);
  return 0;
}
