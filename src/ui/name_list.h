// File names in the order people read them, and lists kept in that order.
//
// Names compare letter by letter without regard to the case of A-Z (bytes outside ASCII by value), and
// names that differ only in case by their bytes, so "a.dbf", "B.dbf" and "c.dbf" follow each other
// however they are spelt, and equal names keep one fixed order. A NameList is a PagedList whose pages
// sort by that order, so its merge (nextSorted) delivers names sorted that way: the file picker lists
// directories of any size with it.
//
// Ownership as for PagedList.
#pragma once

#include <cstdint>
#include <string_view>

#include "lists/paged_list.h"

namespace dbf {

// -1, 0 or 1: letters without regard to case first, then the bytes.
int compareNames(std::string_view a, std::string_view b);

// -1, 0 or 1: `name`'s first prefix.size() characters against `prefix`, letters without regard to case
// (a name shorter than the prefix compares as itself, so it sorts before every name that matches).
int comparePrefix(std::string_view name, std::string_view prefix);

// A sorted list (ascending or descending) of names in that order; equal names by their tags.
class NameList : public PagedList {
 public:
  NameList(int itemWidth, uint8_t sortMode);
  ListPage* newPage() override;
};

}  // namespace dbf
