// Tree check: a depth-first walk from the root over pages read with NdxIndex::readNodePage (which
// refuses pages that would not even load: bad key counts, children outside the file). A refused page
// becomes a problem of the report instead of ending the program. The walk is bounded: every page is
// entered at most once, and the depth is limited like the index's own descent.
#include "index/ndx_check.h"

#include <cstring>
#include <optional>

#include "base/runtime_error.h"
#include "index/numeric_key.h"

namespace dbf {

using namespace ndx;

namespace {

class TreeChecker {
 public:
  TreeChecker(NdxIndex& index, size_t maxProblems) : index_(index), maxProblems_(maxProblems) {}

  NdxCheckReport run() {
    report_.filePages = index_.pageCount();
    visited_.assign(static_cast<size_t>(std::max(report_.filePages, 0)), false);
    int32_t root = 0;
    try {
      root = index_.rootPage();
    } catch (const RuntimeError& e) {
      problem(e.detail().empty() ? "the root page cannot be read" : e.detail());
      return report_;
    }
    visit(root, 1, true);
    if (leafDepth_ > 0) report_.depth = leafDepth_;
    return report_;
  }

 private:
  void problem(const std::string& text) {
    if (report_.problems.size() < maxProblems_) report_.problems.push_back(text);
  }

  int compare(const uint8_t* a, const uint8_t* b) const {
    if (index_.numericKeys()) return compareNumbers(a, b);
    int c = std::memcmp(a, b, static_cast<size_t>(index_.keyLength()));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }

  std::string name(int32_t page) const { return "page " + std::to_string(page); }

  // Visits the subtree of `page` at `level` (1 = root); answers its highest key, or nothing when it
  // holds no entry.
  std::optional<std::string> visit(int32_t page, int level, bool isRoot) {
    if (page < 1 || page >= report_.filePages) {
      problem(name(page) + " lies outside the file");
      return std::nullopt;
    }
    if (visited_[static_cast<size_t>(page)]) {
      problem(name(page) + " is reached more than once");
      return std::nullopt;
    }
    visited_[static_cast<size_t>(page)] = true;
    ++report_.treePages;
    if (level > kMaxIndexDepth) {
      problem("the tree is deeper than " + std::to_string(kMaxIndexDepth) + " levels");
      return std::nullopt;
    }
    std::array<uint8_t, kNodeBufferSize> node{};
    try {
      if (!index_.readNodePage(page, node)) {
        problem(name(page) + " cannot be read");
        return std::nullopt;
      }
    } catch (const RuntimeError& e) {
      problem(e.detail().empty() ? name(page) + " cannot be read" : e.detail());
      return std::nullopt;
    }
    const int keyLength = index_.keyLength();
    const int entrySize = index_.entrySize();
    auto entry = [&](int i) { return node.data() + kEntriesOffset + i * entrySize; };
    auto key = [&](int i) { return std::string(reinterpret_cast<const char*>(entry(i) + kEntryKeyOffset), keyLength); };
    int keys = get16(node.data());
    bool interior = get32(entry(0) + kEntryChildOffset) != 0;

    for (int i = 1; i < keys; ++i) {
      if (compare(entry(i - 1) + kEntryKeyOffset, entry(i) + kEntryKeyOffset) > 0)
        problem(name(page) + ": key " + std::to_string(i + 1) + " is lower than the key before it");
    }

    if (!interior) {
      if (leafDepth_ == 0)
        leafDepth_ = level;
      else if (level != leafDepth_)
        problem(name(page) + " is a leaf at level " + std::to_string(level) + ", others at level " +
                std::to_string(leafDepth_));
      if (keys == 0 && !isRoot) problem(name(page) + " is an empty leaf inside the tree");
      for (int i = 0; i < keys; ++i) {
        if (get32(entry(i) + kEntryChildOffset) != 0)
          problem(name(page) + ": leaf entry " + std::to_string(i + 1) + " has a child page");
        const uint8_t* bytes = entry(i) + kEntryKeyOffset;
        if (lastKey_ && compare(reinterpret_cast<const uint8_t*>(lastKey_->data()), bytes) > 0)
          problem(name(page) + ": key " + std::to_string(i + 1) + " is lower than the key before it in index order");
        lastKey_ = key(i);
      }
      report_.entries += keys;
      if (keys == 0) return std::nullopt;
      return key(keys - 1);
    }

    // Readers that follow keyed entries (and a node's trailing entry only after them) stop at a node
    // without a key, and miss everything below it.
    if (keys == 0) problem(name(page) + " is an interior node without a key");
    std::optional<std::string> highest;
    for (int i = 0; i <= keys; ++i) {
      if (get32(entry(i) + kEntryRecordOffset) != 0)
        problem(name(page) + ": interior entry " + std::to_string(i + 1) + " has a record number");
      int32_t child = get32(entry(i) + kEntryChildOffset);
      std::optional<std::string> childHighest = visit(child, level + 1, false);
      if (i < keys) {
        if (!childHighest)
          problem(name(page) + ": entry " + std::to_string(i + 1) + " leads to no entries");
        else if (*childHighest != key(i))
          problem(name(page) + ": entry " + std::to_string(i + 1) + " does not hold the highest key of page " +
                  std::to_string(child));
      }
      if (childHighest) highest = childHighest;
    }
    return highest;
  }

  NdxIndex& index_;
  size_t maxProblems_;
  NdxCheckReport report_;
  std::vector<bool> visited_;
  int leafDepth_ = 0;
  std::optional<std::string> lastKey_;
};

}  // namespace

NdxCheckReport checkNdxTree(NdxIndex& index, size_t maxProblems) { return TreeChecker(index, maxProblems).run(); }

}  // namespace dbf
