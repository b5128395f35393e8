// BrowseRows: the rows the Browse grid shows. One formatted line of screen characters per record, each
// block starting with the record's number (32-bit, little-endian) followed by the fields side by side in
// fixed-width columns, every column ended by the column separator (a vertical line); plus one header row
// of field names laid out the same way. The table's text is held as the characters it shows in the
// table's code page (a UTF-8 field of 20 bytes may hold fewer than 20 characters; its column is 20 wide). Column widths are the field lengths, two more for a date field while
// four-digit years are shown (its display text is then 10 characters). A field's text is the one the
// record form shows (src/app/field_display.h): numbers to the right, a blank date blank, a memo its marker.
//
// The rows are loaded from the current work area's table in the table's order (index order when an index
// is active), scrolled by one row or a page at either end, reloaded as the first or last page, or as the
// page that starts at the table's current record; one row is rebuilt after its record was edited. A slice
// of visibleWidth characters at a view column (1-based, in the row text after the record number) is what
// fits on the screen. When the screen changes its size the buffer is fitted to the new number of rows and
// width around one row (the highlighted one), which stays in it.
//
// Large tables: a row also remembers where the active index stood on its record (the index's path as
// page numbers and slots), so a move from a row's record to the next or previous one puts the index back
// on that record with at most one page read per level, or none when the index is on it already, and never
// searches the record's key again or walks a run of equal keys. One-row moves read one record; a page is
// read only for the first, last, next and previous page.
//
// Ownership and lifetime: one BrowseRows per Browse run, made when Browse starts and dropped when it
// ends. It owns its row blocks (a BlockCollection of blockSize = 4 + 4 L bytes, item 0 the top row) and
// the header row; the table belongs to the work area, which must keep it open meanwhile.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/collection.h"
#include "index/ndx_index.h"

namespace dbf {

class BrowseRows : public BlockCollection {
 public:
  // The character after every column (a vertical line, 179 in code page 437).
  static constexpr char32_t columnSeparator = U'\u2502';
  // Page moves of loadRows; -1 to -4 are the table's own move codes (next, previous, first, last).
  static constexpr int32_t kNextPage = -5;
  static constexpr int32_t kPreviousPage = -6;

  // Sets up the buffer for the current table: at most `rows` rows, a slice `width` characters wide at most;
  // builds the header row. Loads no rows.
  BrowseRows(int rows, int width);
  ~BrowseRows() override;

  // L: the sum over all fields of their column width plus one.
  int browseLineWidth() const { return lineWidth_; }
  // The highest useful view column: L + 1 - visibleWidth (1 when the whole line fits).
  int maxColumn() const;

  // Fills or scrolls the rows: -1 one row down, -2 one row up, -3 first page, -4 last page, -5 next page
  // (the old bottom row on top), -6 previous page (the old top row at the bottom when enough records come
  // before it). The one-row and page moves start from a row shown and do nothing while no row is held.
  void loadRows(int32_t code);
  // Loads the page that starts with the table's current record, filled up from the records before it
  // when too few follow; answers the row (1..) that holds that record.
  int loadRowsFromCurrent();
  // Fits the buffer to `rows` rows at most and a slice `width` characters wide at most, keeping row `keep`:
  // surplus rows go from the bottom first, then from the top, so that row stays; room for more is filled
  // with the records after the bottom row, then with those before the top row. Answers the row that holds
  // `keep`'s record now (1 when no row is held). Reads records only when rows are added.
  int fit(int rows, int width, int keep);

  // The slices at view column c: empty when c > maxColumn() (and for rows outside 1..rowCount()).
  std::u32string headerText(int c) const;
  // The header slice drawn as a rule: a cross under separators, a line elsewhere.
  std::u32string ruleText(int c) const;
  std::u32string rowText(int i, int c) const;
  // The record number of row i (top = 1), 0 when i is outside 1..rowCount().
  int32_t rowRecNo(int i) const;
  // Whether row i's record was marked deleted when the row was built.
  bool rowDeleted(int i) const;
  int rowCount() const { return count(); }

  // Reads row i's record and puts the active index on its entry (the record to edit).
  void goToRow(int i);
  // Reads row i's record again and rebuilds the row in its place (after the record was written).
  void refreshRow(int i);

  // View column moves: one character left or right (within 1..maxColumn()), and to the start of the
  // previous or next field (the start of field k >= 2 shows the separator in front of it first).
  int columnLeft(int c) const;
  int columnRight(int c) const;
  int previousFieldColumn(int c) const;
  int nextFieldColumn(int c) const;

  int maxRows = 0;       // rows held at most (the grid's data lines)
  int visibleWidth = 0;  // characters of a row shown: the smaller of L and the width given

 private:
  // What a row knows about its record besides its text.
  struct RowPlace {
    IndexPosition position;  // where the active index stood on the record (empty without an index)
    bool deleted = false;
  };

  void buildHeaderRow();
  uint8_t* buildDataRow();
  RowPlace currentPlace();
  // A row built for the table's current record, added at the top or the bottom; the top or bottom row
  // released.
  void addRow(bool atTop);
  void dropRow(bool atTop);
  void clearRows();
  // Puts the table where a move from row i's record starts: the active index on its entry, or (in record
  // order) the record itself current.
  void placeOnRow(int i);
  // A row's characters into its block after the record number.
  void putCharacters(uint8_t* row, const std::u32string& line) const;
  std::u32string slice(const uint8_t* row, int c) const;

  std::vector<int> widths_;  // column width of each field
  std::vector<int> starts_;  // view column of each field's start: 0, then start + width + 1
  int lineWidth_ = 0;
  std::unique_ptr<uint8_t[]> headerRow_;
  std::deque<RowPlace> places_;  // one per row, in row order
};

}  // namespace dbf
