// DbtMemo: saving a memo as one step of a record's update, so that a later failure of the record's own
// write never leaves the record naming a lost or torn memo.
//
// dBASE IV (free chain): the new text goes where no record points (a free run, or the end of the file)
// and the old memo stays as it is; the record's write decides which of the two is freed afterwards, each
// freeing an update of its own under the memo file's lock. A memo that is edited therefore moves on
// every save (first fit takes the run the previous save freed), and the file needs room for the old and
// the new text at once while the record is written.
//
// dBASE III and FoxPro (no free list): a memo that still fits its blocks is written over in place, as a plain save
// does, and the bytes it overwrote are kept; when the record's write fails they are written back (the
// record, whose lock the update holds, is the only one that names those blocks). Moving the memo instead
// would leave its old blocks unused for ever, on every save: the file would only grow. A memo that does
// not fit is appended at the end, as always; taken back, it is cut off again while the file still ends
// with it (no other program has saved since), and otherwise its blocks stay unused.
#include "memo/dbt_memo.h"

namespace dbf {

namespace {

// Lets go of the memo file's lock taken by lockForSave when the step ends, however it ends.
struct MemoFileLock {
  DbtMemo& memo;
  ~MemoFileLock() {
    try {
      memo.unlock();
    } catch (...) {
    }
  }
};

}  // namespace

DbtMemo::Placement DbtMemo::placeMemo(int32_t block) {
  Placement placement;
  placement.oldBlock = block;
  placement.newBlock = saveLines(block, true, &placement.image);
  placement.blocks = blockCount;
  placement.moved = placement.newBlock != block;
  return placement;
}

void DbtMemo::freeMemo(int64_t block) {
  lockForSave();
  MemoFileLock release{*this};
  UndoScope undo(*this);
  try {
    releaseBlocks(block);
  } catch (const WriteStopped&) {
    return;  // reported; taken back by the scope
  }
  undo.commit();
}

void DbtMemo::completePlacement(const Placement& placement) {
  if (memoVersion != 0x8B || !placement.moved || placement.oldBlock <= 0 || placement.newBlock <= 0) return;
  try {
    freeMemo(placement.oldBlock);
  } catch (...) {
    // The record names the new memo: the old blocks merely stay unused.
  }
}

void DbtMemo::takeBackPlacement(const Placement& placement) {
  if (placement.newBlock <= 0 || !isOpen()) return;
  try {
    if (memoVersion == 0x8B) {
      if (placement.moved) freeMemo(placement.newBlock);
      return;
    }
    lockForSave();
    MemoFileLock release{*this};
    if (!placement.moved) {
      restoreImage(placement.image);  // the record's own blocks: nobody else writes them
      return;
    }
    // Appended: cut off again only while the header still names the end this save left and the file
    // still ends there (no other program has saved a memo since).
    uint8_t next[4] = {};
    size_t got = 0;
    const auto expected = static_cast<uint32_t>(placement.newBlock + placement.blocks);
    if (file_.readAt(0, next, 4, got) == 0 && got == 4 && storedNextFree(next) == expected) restoreImage(placement.image);
  } catch (...) {
    // Nothing more can be done: the new blocks stay unused.
  }
}

}  // namespace dbf
