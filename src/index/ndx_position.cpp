// NdxIndex: remembered positions, finding a record's entry without walking its run of equal keys, and a
// search that leaves the position alone when it finds nothing.
//
// A position is the path as page numbers and slots, root first, plus the entry's whole key and record
// number. Putting the index back on it reads the pages of that path again (re-reading the header first
// when the file is shared) and checks, level by level, that the tree as it now stands still leads there:
// the root is the header's root, each interior node names the next page, and the leaf holds the record
// under the remembered key. An entry that another program's update pushed along its page (an insertion
// in front of it) is found in the page just read; one that a split carried to a new page fails a check,
// and is then looked for by its key.
//
// An update files an entry behind every entry with an equal key, so the entry of a record appended or
// rewritten since the index was built is the last of its key's run: an upper-bound descent and one step
// back find it, one read per level. Only an entry inside its run (where a build put it) is found by the
// walk along the run; a run of many equal keys makes that walk long, which is why screens that move from
// a record they showed keep its position instead.
//
// Nothing here writes; a page that the checks cannot use is never refused as damage when it merely no
// longer fits the remembered path (the file may have grown or been rebuilt meanwhile), only when the page
// itself is damaged.
#include <cstring>

#include "index/ndx_index.h"

namespace dbf {

using namespace ndx;

IndexPosition NdxIndex::entryPosition() {
  IndexPosition p;
  if (!usable_ || currentRecNo == 0 || !positionedOn(currentRecNo)) return p;
  const uint8_t* entry = currentEntryOf();
  p.recNo = currentRecNo;
  p.key = keyOf(entry, static_cast<size_t>(keyLength_));
  p.steps.reserve(static_cast<size_t>(path_.depth()));
  for (int level = 0; level < path_.depth(); ++level)
    p.steps.push_back({path_.at(level).pageNo, path_.at(level).currentSlot});
  return p;
}

IndexPosition NdxIndex::positionFor(const std::string& keyText, int32_t recNo) {
  IndexPosition p;
  if (!usable_) return p;
  p.key = fullKey(storedKey(keyText, true));
  p.recNo = recNo;
  return p;
}

void NdxIndex::settleOn(const uint8_t* entry) {
  currentRecNo = get32(entry + kEntryRecordOffset);
  currentKey = keyOf(entry, static_cast<size_t>(keyLength_));
  atBof = atEof = false;
}

bool NdxIndex::followSteps(const IndexPosition& p) {
  if (p.steps.empty() || p.key.size() != static_cast<size_t>(keyLength_)) return false;
  clearPath();
  walkDirection_ = 0;
  walkLeaves_ = 0;
  auto fail = [this] {
    clearPath();
    currentRecNo = 0;
    currentKey.clear();
    return false;
  };
  if (readRoot() != p.steps.front().page) return fail();
  for (size_t level = 0; level < p.steps.size(); ++level) {
    const IndexPosition::Step& step = p.steps[level];
    if (step.page < 1 || step.page >= knownPages_) {
      pageCount();
      if (step.page < 1 || step.page >= knownPages_) return fail();
    }
    if (path_.holds(step.page) || path_.depth() >= kMaxIndexDepth) return fail();
    NdxNode& node = pushNode(step.page);
    bool leafLevel = level + 1 == p.steps.size();
    if (node.interior == leafLevel) return fail();
    // The remembered slot, or where an insertion in front of it has pushed it within the same page.
    auto holds = [&](int slot) {
      const uint8_t* entry = entryAt(node, slot);
      if (!leafLevel) return get32(entry + kEntryChildOffset) == p.steps[level + 1].page;
      return get32(entry + kEntryRecordOffset) == p.recNo &&
             std::memcmp(entry + kEntryKeyOffset, p.key.data(), p.key.size()) == 0;
    };
    int slots = node.interior ? node.entryCount : node.keyCount();
    int slot = step.slot >= 0 && step.slot < slots && holds(step.slot) ? step.slot : -1;
    for (int s = 0; s < slots && slot < 0; ++s) {
      if (holds(s)) slot = s;
    }
    if (slot < 0) return fail();
    node.currentSlot = static_cast<int16_t>(slot);
  }
  settleOn(entryAt(path_.top(), path_.top().currentSlot));
  return true;
}

bool NdxIndex::lastOfRunIs(const std::string& key, int32_t recNo) {
  currentRecNo = 0;
  currentKey.clear();
  descendBehind(key);
  const uint8_t* entry = previousEntry();  // the last entry not above the key
  if (entry != nullptr && get32(entry + kEntryRecordOffset) == recNo && compareKey(entry, key) == 0) {
    settleOn(entry);
    return true;
  }
  clearPath();
  return false;
}

bool NdxIndex::restorePosition(const IndexPosition& p) {
  if (!usable_ || p.recNo == 0) return false;
  if (positionedOn(p.recNo)) return true;
  if (p.key.size() != static_cast<size_t>(keyLength_)) return false;
  try {
    if (followSteps(p) || lastOfRunIs(p.key, p.recNo)) return true;
  } catch (const Abandon&) {
    abandonPosition();
    return false;
  }
  return walkRunTo(p.key, p.recNo);
}

int32_t NdxIndex::findOrStay(const std::string& keyText) {
  NodePath before;
  std::swap(before, path_);
  const std::string keyBefore = currentKey;
  const int32_t recNoBefore = currentRecNo;
  const bool bofBefore = atBof, eofBefore = atEof;
  const int directionBefore = walkDirection_;
  const int64_t leavesBefore = walkLeaves_;
  int32_t found = find(keyText);
  if (found != 0) return found;
  std::swap(before, path_);
  currentKey = keyBefore;
  currentRecNo = recNoBefore;
  atBof = bofBefore;
  atEof = eofBefore;
  walkDirection_ = directionBefore;
  walkLeaves_ = leavesBefore;
  return 0;
}

bool NdxIndex::locateEntryQuickly(const std::string& keyText, int32_t recNo) {
  if (!usable_) return false;
  try {
    return lastOfRunIs(fullKey(storedKey(keyText, true)), recNo);
  } catch (const Abandon&) {
    abandonPosition();
    return false;
  }
}

}  // namespace dbf
