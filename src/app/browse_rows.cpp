// BrowseRows: row layout, loading and scrolling, slices, and view columns.
//
// Row block (4 + 4 L bytes): bytes 0-3 the record number (little-endian; spaces in the header row), then
// L characters (4 bytes each): for each field its text in a column of its width, cut or filled with
// spaces, followed by the separator. Field names and values are read in the table's code page.
// The text is the field's display text as the record form shows it: numbers aligned to the right, other
// fields to the left, a date in the display form (blank when none is stored), a memo as its marker.
//
// Moves go through the table's own move codes, which follow the active index and pass over records the
// table does not show. A move from a row first puts the table on that row's record: with an index, the
// index goes back to the position the row remembered (no read when the index is on it already, else one
// page per level); in record order the record itself is read when it is not the current one. The
// table's current record after a load is the last record read, not necessarily one of the rows.
#include "app/browse_rows.h"

#include <algorithm>
#include <cstring>

#include "app/field_display.h"
#include "areas/work_areas.h"
#include "dbf/field_value.h"
#include "platform/cell_width.h"
#include "ui/table_text.h"
#include "util/dates.h"

namespace dbf {

namespace {

constexpr int kRecNoBytes = 4;
constexpr char32_t kRuleLine = U'\u2500';
constexpr char32_t kRuleCross = U'\u253C';
constexpr int kRowDelta = 8;

// The characters a field shows in its column, as the record form shows them.
std::u32string columnText(const AreaTable& table, int field) {
  const std::string aligned = alignedDisplayText(table.fields[static_cast<size_t>(field) - 1], table.recordBuffer.data());
  return fitted(shownText(table.codePage.page, aligned), static_cast<int>(aligned.size()));
}

// `text` into `line` from `at`, cut to `width`, followed by the separator.
void putColumn(std::u32string& line, int at, int width, const std::u32string& text) {
  const std::u32string cell = fitted(text, width);
  std::copy(cell.begin(), cell.end(), line.begin() + at);
  line[static_cast<size_t>(at + width)] = BrowseRows::columnSeparator;
}

}  // namespace

BrowseRows::BrowseRows(int rows, int width) : BlockCollection(rows, kRowDelta), maxRows(rows) {
  AreaTable& table = areas::currentTable();
  for (int i = 1; i <= table.fieldCount; ++i) {
    int w = table.fieldLen(i) + (table.fieldType(i) == 'D' && centuryOn() ? 2 : 0);
    // FoxPro's binary fields show as text wider than their bytes (an integer's 4 bytes as 11 digits, a
    // memo's 4-byte block number as its marker).
    const FieldDescriptor& f = table.fields[static_cast<size_t>(i) - 1];
    if (isTypedField(f)) w = std::max(w, typedDisplayWidth(f));
    if (f.nullBit >= 0) w = std::max(w, static_cast<int>(kNullText.size()));
    if (f.type == 'M' || isBinaryMemoField(f)) w = std::max(w, static_cast<int>(kMemoMarker.size()));
    widths_.push_back(w);
    starts_.push_back(lineWidth_);
    lineWidth_ += w + 1;
  }
  visibleWidth = std::min(lineWidth_, width);
  blockSize = kRecNoBytes + lineWidth_ * static_cast<int>(sizeof(char32_t));
  buildHeaderRow();
}

BrowseRows::~BrowseRows() {
  headerRow_.reset();
  clearRows();  // the row blocks go through freeItem while this object is still whole
}

int BrowseRows::maxColumn() const { return std::max(lineWidth_ + 1 - visibleWidth, 1); }

// --- Rows ---

void BrowseRows::putCharacters(uint8_t* row, const std::u32string& line) const {
  std::memcpy(row + kRecNoBytes, line.data(), static_cast<size_t>(lineWidth_) * sizeof(char32_t));
}

void BrowseRows::buildHeaderRow() {
  AreaTable& table = areas::currentTable();
  headerRow_.reset(newBlock());
  uint8_t* row = headerRow_.get();
  std::memset(row, ' ', kRecNoBytes);
  std::u32string line(static_cast<size_t>(lineWidth_), U' ');
  for (size_t f = 0; f < widths_.size(); ++f)
    putColumn(line, starts_[f], widths_[f], shownText(table.codePage.page, table.fieldName(static_cast<int>(f) + 1)));
  putCharacters(row, line);
}

uint8_t* BrowseRows::buildDataRow() {
  AreaTable& table = areas::currentTable();
  uint8_t* row = newBlock();
  std::u32string line(static_cast<size_t>(lineWidth_), U' ');
  for (size_t f = 0; f < widths_.size(); ++f)
    putColumn(line, starts_[f], widths_[f], columnText(table, static_cast<int>(f) + 1));
  putCharacters(row, line);
  uint32_t recNo = static_cast<uint32_t>(table.recNo);
  for (int b = 0; b < kRecNoBytes; ++b) row[b] = static_cast<uint8_t>(recNo >> (8 * b));
  return row;
}

BrowseRows::RowPlace BrowseRows::currentPlace() {
  AreaTable& table = areas::currentTable();
  RowPlace place;
  if (TableIndex* index = table.master()) place.position = index->entryPosition();
  place.deleted = table.deleted;
  return place;
}

void BrowseRows::addRow(bool atTop) {
  std::unique_ptr<uint8_t[]> row(buildDataRow());
  RowPlace place = currentPlace();
  if (!atInsert(atTop ? 0 : count(), row.get())) return;
  row.release();
  places_.insert(atTop ? places_.begin() : places_.end(), std::move(place));
}

void BrowseRows::dropRow(bool atTop) {
  const int index = atTop ? 0 : count() - 1;
  uint8_t* row = itemAt(index);
  atDelete(index);
  freeItem(row);
  places_.erase(places_.begin() + index);
}

void BrowseRows::clearRows() {
  freeAll();
  places_.clear();
}

int32_t BrowseRows::rowRecNo(int i) const {
  if (i < 1 || i > count()) return 0;
  const uint8_t* row = itemAt(i - 1);
  uint32_t recNo = 0;
  for (int b = kRecNoBytes - 1; b >= 0; --b) recNo = recNo << 8 | row[b];
  return static_cast<int32_t>(recNo);
}

bool BrowseRows::rowDeleted(int i) const { return i >= 1 && i <= count() && places_[static_cast<size_t>(i - 1)].deleted; }

void BrowseRows::placeOnRow(int i) {
  AreaTable& table = areas::currentTable();
  int32_t recNo = rowRecNo(i);
  TableIndex* index = table.master();
  if (index == nullptr) {
    if (table.recNo != recNo) table.goTo(recNo);
    return;
  }
  // The remembered position fails only when the tree changed under it (another program's update); the
  // record's entry is then found by the key the record has now.
  if (!index->restorePosition(places_[static_cast<size_t>(i - 1)].position)) areas::goTo(recNo);
}

void BrowseRows::goToRow(int i) {
  int32_t recNo = rowRecNo(i);
  if (recNo == 0) return;
  AreaTable& table = areas::currentTable();
  table.goTo(recNo);  // a record number reads that record and leaves the index where it is
  TableIndex* index = table.master();
  if (index == nullptr) return;
  // A record whose key changed since the row was built (an edit) has its entry under the key it has now,
  // as the last of that key's run.
  IndexPosition position = places_[static_cast<size_t>(i - 1)].position;
  IndexPosition now = index->positionFor(table.indexKeyText(*index), recNo);
  if (now.key != position.key) position = now;
  if (!index->restorePosition(position)) areas::goTo(recNo);
}

void BrowseRows::refreshRow(int i) {
  if (rowRecNo(i) == 0) return;
  goToRow(i);
  std::unique_ptr<uint8_t[]> row(buildDataRow());
  freeItem(itemAt(i - 1));
  atPut(i - 1, row.release());
  places_[static_cast<size_t>(i - 1)] = currentPlace();
}

void BrowseRows::loadRows(int32_t code) {
  AreaTable& table = areas::currentTable();
  switch (code) {
    case kMoveNext:
      if (count() == 0) return;
      placeOnRow(count());
      table.goTo(kMoveNext);
      if (table.eof) return;
      if (count() >= maxRows) dropRow(true);
      addRow(false);
      return;
    case kMovePrevious:
      if (count() == 0) return;
      placeOnRow(1);
      table.goTo(kMovePrevious);
      if (table.bof) return;
      if (count() >= maxRows) dropRow(false);
      addRow(true);
      return;
    case kMoveFirst:
      clearRows();
      table.goTo(kMoveFirst);
      while (count() < maxRows && !table.eof) {
        addRow(false);
        table.goTo(kMoveNext);
      }
      return;
    case kMoveLast:
      clearRows();
      table.goTo(kMoveLast);
      while (count() < maxRows && !table.bof) {
        addRow(true);
        table.goTo(kMovePrevious);
      }
      return;
    case kNextPage: {
      if (count() == 0) return;
      // The old bottom row stays, as the new top row.
      uint8_t* bottom = itemAt(count() - 1);
      RowPlace place = std::move(places_.back());
      atDelete(count() - 1);
      places_.pop_back();
      clearRows();
      insert(bottom);
      places_.push_back(std::move(place));
      placeOnRow(1);
      table.goTo(kMoveNext);
      for (int n = 1; n < maxRows && !table.eof; ++n) {
        addRow(false);
        if (n < maxRows - 1) table.goTo(kMoveNext);  // the table stays on the last record loaded
      }
      return;
    }
    case kPreviousPage:
      if (count() == 0) return;
      placeOnRow(1);
      table.goTo(kMovePrevious);
      for (int n = 1; n < maxRows && !table.bof; ++n) {
        if (count() >= maxRows) dropRow(false);
        addRow(true);
        table.goTo(kMovePrevious);
      }
      return;
    default:
      return;
  }
}

int BrowseRows::loadRowsFromCurrent() {
  AreaTable& table = areas::currentTable();
  clearRows();
  if (table.recNo < 1) return 0;
  addRow(false);
  while (count() < maxRows) {
    table.goTo(kMoveNext);
    if (table.eof) break;
    addRow(false);
  }
  // Too few records follow: the page is filled up from the records before the first.
  int row = 1;
  if (count() < maxRows) {
    placeOnRow(1);
    while (count() < maxRows) {
      table.goTo(kMovePrevious);
      if (table.bof) break;
      addRow(true);
      ++row;
    }
  }
  return row;
}

int BrowseRows::fit(int rows, int width, int keep) {
  AreaTable& table = areas::currentTable();
  visibleWidth = std::min(lineWidth_, width);
  maxRows = std::max(rows, 1);
  keep = std::clamp(keep, 1, std::max(count(), 1));
  while (count() > maxRows && count() > keep) dropRow(false);
  while (count() > maxRows) {
    dropRow(true);
    --keep;
  }
  if (count() > 0 && count() < maxRows) {
    placeOnRow(count());
    while (count() < maxRows) {
      table.goTo(kMoveNext);
      if (table.eof) break;
      addRow(false);
    }
  }
  if (count() > 0 && count() < maxRows) {
    placeOnRow(1);
    while (count() < maxRows) {
      table.goTo(kMovePrevious);
      if (table.bof) break;
      addRow(true);
      ++keep;
    }
  }
  return keep;
}

// --- Slices ---

std::u32string BrowseRows::slice(const uint8_t* row, int c) const {
  if (row == nullptr || c < 1 || c > maxColumn()) return std::u32string();
  std::u32string text(static_cast<size_t>(visibleWidth), U' ');
  std::memcpy(text.data(), row + kRecNoBytes + static_cast<size_t>(c - 1) * sizeof(char32_t),
              text.size() * sizeof(char32_t));
  platform::mendHalves(text);  // a wide character the slice's edge cut in half
  return text;
}

std::u32string BrowseRows::headerText(int c) const { return slice(headerRow_.get(), c); }

std::u32string BrowseRows::ruleText(int c) const {
  std::u32string rule = headerText(c);
  for (char32_t& ch : rule) ch = ch == columnSeparator ? kRuleCross : kRuleLine;
  return rule;
}

std::u32string BrowseRows::rowText(int i, int c) const {
  if (i < 1 || i > count()) return std::u32string();
  return slice(itemAt(i - 1), c);
}

// --- View columns ---

int BrowseRows::columnLeft(int c) const { return std::max(c - 1, 1); }

int BrowseRows::columnRight(int c) const { return std::min(c + 1, maxColumn()); }

int BrowseRows::previousFieldColumn(int c) const {
  int column = 0;
  for (int start : starts_)
    if (start < c) column = start;
  return std::max(column, 1);
}

int BrowseRows::nextFieldColumn(int c) const {
  int column = lineWidth_;
  for (int start : starts_) {
    if (start > c) {
      column = start;
      break;
    }
  }
  return std::min(column, maxColumn());
}

}  // namespace dbf
