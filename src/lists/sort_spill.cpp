// The spill file: creation with a fallback directory, the free-page chain, and disposal.
#include "lists/sort_spill.h"

#include "platform/drives.h"
#include "util/text.h"

namespace dbf {

namespace {

constexpr const char* kSystemTempDirectory = "/tmp";

std::unique_ptr<SortSpill> gSpill;
uint32_t gGeneration = 0;
std::string gPrimaryDirectory;  // "" is the current directory
std::string gFallbackDirectory = kSystemTempDirectory;

std::string inDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

namespace testing_hooks {
void setSpillDirectories(const std::string& primary, const std::string& fallback) {
  gPrimaryDirectory = primary;
  gFallbackDirectory = fallback.empty() ? kSystemTempDirectory : fallback;
}
}  // namespace testing_hooks

// The current directory is named by its absolute path, so the file is still found for erasing after
// the file picker has moved to another directory.
SortSpill::SortSpill() : DataFile("", platform::kOpenReadWriteCompat) {
  spillBuffer_ = std::make_unique<uint8_t[]>(kSpillPageSize);
  probing_ = true;
  Attempt attempt = Attempt::kRefused;
  if (gPrimaryDirectory.empty()) {
    attempt = tryCreateIn(platform::drives().currentDirectory());
    if (attempt == Attempt::kNameTooLong) attempt = tryCreateIn("");
  } else {
    attempt = tryCreateIn(gPrimaryDirectory);
  }
  probing_ = false;
  if (attempt != Attempt::kCreated) {
    // The last chance: here a failure is reported as it stands.
    attempt = tryCreateIn(gFallbackDirectory);
    if (attempt == Attempt::kNameTooLong) {
      lastError = platform::kDosPathNotFound;
      error(lastError, kInfoCreate);
    } else if (attempt == Attempt::kRefused && !isOpen() && lastError == 0) {
      lastError = platform::kDosFileExists;  // every name tried was taken
      error(lastError, kInfoCreate);
    }
  }
  nextFreePage = 0;
}

// Names come from the clock; a name another program already uses (two runs started within the same
// hundredth of a second) is passed over rather than cut to 0 bytes under it. The file is made in one
// atomic step, so two programs picking the same name at the same moment never share it.
SortSpill::Attempt SortSpill::tryCreateIn(const std::string& directory) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string path = inDirectory(directory, uniqueName() + ".CPL");
    assign(path);
    lastError = 0;
    if (fileName != path) return Attempt::kNameTooLong;  // a shortened name could be another file's
    if (!createNewFile(1)) continue;
    return isOpen() ? Attempt::kCreated : Attempt::kRefused;
  }
  return Attempt::kRefused;
}

SortSpill::~SortSpill() {
  try {
    dispose();
  } catch (...) {
  }
}

void SortSpill::error(int code, int info) {
  lastError = code;
  if (probing_) return;
  DataFile::error(code, info);
}

void SortSpill::dispose() {
  if (disposed_) return;
  disposed_ = true;
  spillBuffer_.reset();
  if (!isOpen()) return;
  close();
  erase();
}

void SortSpill::freePage(int64_t offset) {
  if (offset == -1) return;
  uint8_t link[4];
  uint32_t next = static_cast<uint32_t>(nextFreePage);
  for (int i = 0; i < 4; ++i) link[i] = static_cast<uint8_t>(next >> (8 * i));
  writeBlock(offset, link, 4);
  nextFreePage = offset;
}

int64_t SortSpill::allocPage() {
  int64_t answer = nextFreePage;
  int64_t size = fileSize();
  if (nextFreePage >= size) {
    nextFreePage = answer + kSpillPageSize;
    return answer;
  }
  uint8_t link[4] = {0, 0, 0, 0};
  readBlock(nextFreePage, link, 4);
  int64_t next = static_cast<int64_t>(static_cast<uint32_t>(link[0]) | static_cast<uint32_t>(link[1]) << 8 |
                                      static_cast<uint32_t>(link[2]) << 16 | static_cast<uint32_t>(link[3]) << 24);
  // A link that is no page of the file (the file changed under us) ends the chain.
  if (next % kSpillPageSize != 0 || next > size) next = size;
  nextFreePage = next;
  return answer;
}

SortSpill* spillFile() { return gSpill.get(); }

SortSpill& ensureSpillFile() {
  if (!gSpill) {
    gSpill = std::make_unique<SortSpill>();
    ++gGeneration;
  }
  return *gSpill;
}

uint32_t spillGeneration() { return gGeneration; }

void releaseSpillFile() {
  if (!gSpill) return;
  std::unique_ptr<SortSpill> spill = std::move(gSpill);
  spill->dispose();
}

}  // namespace dbf
