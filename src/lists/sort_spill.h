// The spill file shared by every paged list: pages of 16384 bytes that lists write out when they fill
// up and read back when they are walked or merged.
//
// One SortSpill exists per run, from the construction of the first paged list until the paged-list exit
// hook (or releaseSpillFile) closes and erases it. Its name is a unique 8-character name with the
// extension ".CPL"; it is created in the current directory (named by its absolute path), or in the
// system's temporary directory where the current one refuses it (a read-only directory, say). Freed pages form a chain through their
// first 4 bytes (little-endian offset of the next free page); the head of the chain lives only in memory
// and equals the file size when no freed page is left, so pages are reused before the file grows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/data_file.h"

namespace dbf {

constexpr int kSpillPageSize = 16384;

class SortSpill : public DataFile {
 public:
  // Creates the file (open mode 2, unit size 1); failures in the fallback directory end the program.
  SortSpill();
  // Closes and erases the file, reporting nothing.
  ~SortSpill() override;

  void error(int code, int info) override;

  // Puts the page at `offset` at the head of the free chain (-1 does nothing).
  virtual void freePage(int64_t offset);
  // The offset of a page to write: the head of the free chain, or the end of the file.
  virtual int64_t allocPage();

  // Closes and erases the file, reporting failures through error().
  void dispose();

  uint8_t* spillBuffer() { return spillBuffer_.get(); }
  int64_t nextFreePage = 0;

 private:
  enum class Attempt { kCreated, kRefused, kNameTooLong };
  Attempt tryCreateIn(const std::string& directory);

  std::unique_ptr<uint8_t[]> spillBuffer_;
  bool probing_ = false;  // errors while trying a directory are noted, not raised
  bool disposed_ = false;
};

// The run's spill file, or null before the first paged list.
SortSpill* spillFile();
// The spill file, created first when there is none.
SortSpill& ensureSpillFile();
// Closes and erases the spill file when there is one (the paged-list exit hook).
void releaseSpillFile();
// Counts the spill files created in this run, so a page can tell whether its offset belongs to the
// current one.
uint32_t spillGeneration();

namespace testing_hooks {
// Where the spill file is created: `primary` ("" is the current directory), else `fallback`
// (the system's temporary directory). Empty arguments restore the defaults.
void setSpillDirectories(const std::string& primary, const std::string& fallback);
}  // namespace testing_hooks

}  // namespace dbf
