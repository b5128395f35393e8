// What the record form asks of the table before it offers a change: whether the table (with its memo
// file and open indexes) can be written, and whether a loaded memo is whole.
#pragma once

#include "index/indexed_table.h"
#include "memo/dbt_memo.h"

namespace dbf {

// STAND-IN until IndexedTable::writable() is on main: every table counts as writable.
inline bool tableWritable(const IndexedTable&) { return true; }

// STAND-IN until DbtMemo::truncated is on main: every loaded memo counts as whole.
inline bool memoTruncated(const DbtMemo&) { return false; }

}  // namespace dbf
