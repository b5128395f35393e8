// A consistency check of an NDX tree: walks every page reachable from the root of an open index and
// reports each way in which the file is not a B-tree that xBase programs read correctly.
//
// What is checked (beyond what opening and loading a node refuse): every reachable page is reached once;
// all leaves lie at the same depth; only the root may be an empty leaf; every interior node, the root
// included, holds at least one key (readers that follow keyed entries stop at a node with a trailing
// entry alone); leaf entries have child 0; interior entries have record number 0; keys ascend within each
// node and across the whole walk (equal keys allowed); every keyed interior entry holds exactly the
// highest key of its child's subtree. A tree that passes gives every entry to a walk that follows keyed
// entries and then the trailing entry of each node, as other readers walk. The key bytes of an interior
// node's trailing entry are not compared by any reader and are not checked. Pages outside the tree (left
// behind by emptied nodes) are counted, not reported.
//
// The check reads pages through the index and changes neither the file nor the index's position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/ndx_index.h"

namespace dbf {

struct NdxCheckReport {
  std::vector<std::string> problems;  // empty for a sound tree
  int depth = 0;                      // levels from the root to the leaves
  int64_t entries = 0;                // leaf entries reachable from the root
  int32_t treePages = 0;              // pages reachable from the root
  int32_t filePages = 0;              // page count of the file, the header included
  bool ok() const { return problems.empty(); }
};

// Checks the tree of `index`; stops collecting after `maxProblems` problems.
NdxCheckReport checkNdxTree(NdxIndex& index, size_t maxProblems = 20);

}  // namespace dbf
