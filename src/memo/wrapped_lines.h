// WrappedLines: a memo's line list kept in the memo's word wrap while its text is edited.
//
// The list is the one a DbtMemo loads: items of a tag and a line, kSoftReturn for a break made by
// wrapping, kHardReturn for the end of a paragraph. Every edit is a change of paragraph text at a place
// given as (line, column): a character typed or deleted, a paragraph split in two or joined to the next,
// a line's text removed. After it the lines are wrapped again by the rule of memo_wrap.h, so each
// paragraph's lines are always the ones loading the saved memo gives (with the memo's lineWidth as the
// width here): what the editor shows is what the file holds.
//
// Text in a code page whose characters take several bytes (UTF-8, the double-byte pages) is wrapped by
// the page's characters and their screen columns (memo_wrap.h), and every edit keeps to whole
// characters: a place is always the start of a character, a typed character goes in as all its bytes,
// and a deletion or an overwrite takes a whole character, whatever its byte count. Bytes no edit touched
// stay as they were (a broken sequence included: it is one character, shown as one mark).
//
// Wrapping again is incremental. An edit can change where the line before the edited one ends, never a
// line before that (a line's end depends only on the text from its start to w + 2 characters on), so
// the work starts there. With characters of one or two columns (or a line held to 255 bytes) a line's
// window may end short of w + 1 columns, and its end then also hangs on the first character of the line
// after next: there the work starts two lines before the edited one. Lines after the edit are pulled in
// only as the new lines need their text, and the work stops as soon as a new line starts exactly where
// an old, unchanged line starts: the rest of the paragraph wraps as before. New lines are written over the old items in place; items are inserted
// or removed only where the count changes. So a key costs work in proportion to the lines it changes,
// not to the length of its paragraph.
//
// The new lines are worked out before the list is touched: an edit that would need more lines than the
// list can hold is refused, and the list is left as it was.
//
// Ownership: the list belongs to the caller and must outlive this object, which keeps a reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/collection.h"

namespace dbf {

class CodePage;

class WrappedLines {
 public:
  // A place in the text: a line of the list and a column in it (0 to the line's length).
  struct Place {
    int line = 0;
    int column = 0;
  };
  // The items the last edit rewrote: [first, last] as they are now, and whether items were inserted or
  // removed (the lines after `last` then moved).
  struct Change {
    int first = 0;
    int last = -1;
    bool linesMoved = false;
  };

  // `width` is kept between 1 and 254 as the memo object keeps its lineWidth. `page` is the code page of
  // the text (not owned; it outlives this object); null, or a single-byte page: a byte is a character.
  WrappedLines(StringItemCollection& lines, int width, const CodePage* page = nullptr);

  int width() const { return width_; }

  // Whether every paragraph of the list is in the wrap (and the list's last line ends a paragraph).
  bool isWrapped();
  // Wraps every paragraph that is not; the text stays the same. A list that would need more lines than
  // it can hold is left as it is.
  void wrapAll();

  // The edits. Each answers false when it cannot be made (nothing changes then); otherwise the list is
  // wrapped again and `at` is where the cursor goes. A place that falls exactly on a break between two
  // lines of a paragraph is the end of the upper line after typing and Backspace (the cursor stays after
  // what was typed), the start of the lower one after Del, Enter and Ctrl+Y.

  // Typing: the character (its bytes in the page) goes in before `at`; overwriting replaces the whole
  // character under it (at the end of a line it goes in).
  bool insertChar(Place& at, std::string_view character);
  bool overwriteChar(Place& at, std::string_view character);
  bool insertChar(Place& at, uint8_t c) { return insertChar(at, byteText(c)); }
  bool overwriteChar(Place& at, uint8_t c) { return overwriteChar(at, byteText(c)); }
  // Backspace: deletes the character before `at`; at the start of a line that continues a paragraph
  // that is the last character of the line above; at the start of a paragraph it joins the paragraph to
  // the one before. Refused at the start of the memo.
  bool deleteBefore(Place& at);
  // Del: deletes the character under `at`; at the end of a paragraph it joins the next paragraph to it.
  // Refused at the end of the memo.
  bool deleteUnder(Place& at);
  // Enter: splits the paragraph at `at`; the cursor goes to the start of the second part.
  bool splitParagraph(Place& at);
  // Ctrl+Y: removes the text of `at`'s line. A paragraph of one line goes with its line end; the last
  // line of a longer one leaves the line above as the paragraph's end; the only line of the memo is
  // emptied (refused when it is empty already). The cursor keeps its column, as far as its line allows.
  bool removeLine(Place& at);

  const Change& lastChange() const { return change_; }

 private:
  // Items [first, oldEnd) give way to the lines of `heads`: each a paragraph's text, the last one going
  // on with the text of the items from oldEnd to the end of their paragraph when `continues`.
  struct Replacement {
    int first = 0;
    int oldEnd = 0;
    std::vector<std::string> heads;
    bool continues = false;
  };
  // Where the cursor goes: an offset in the text of one of the heads.
  struct Target {
    size_t head = 0;
    size_t offset = 0;
    bool upperLine = true;  // on a break: the end of the upper line (else the start of the lower one)
    int keepColumn = -1;    // >= 0: this column on the line found, as far as it reaches
  };
  // The new lines of a replacement, and the end of the items they replace.
  struct NewLines {
    std::vector<std::string> texts;
    std::vector<uint8_t> tags;
    std::vector<size_t> headStart;  // index of each head's first line in `texts`
    int end = 0;
  };

  bool replace(const Replacement& r, const Target& target, Place& at);
  NewLines wrapReplacement(const Replacement& r);
  // Wraps `head` going on with the items from `from` (to the end of their paragraph) into `out`, until a
  // new line starts where an unchanged item starts; answers the end of the items consumed.
  int wrapOnto(const std::string& head, int from, NewLines& out);
  void store(int first, NewLines& fresh);
  Place locate(int line, const Target& target);

  static std::string_view byteText(const uint8_t& c) { return {reinterpret_cast<const char*>(&c), 1}; }
  // The bytes of the character at `at` of `text` (1 past its end), and the start of the character that
  // holds byte `at` (`at` itself past the end).
  size_t charLength(const std::string& text, size_t at) const;
  size_t characterStart(const std::string& text, size_t at) const;

  // The line's paragraph goes on after it.
  bool goesOn(int line);
  // The first line to wrap again for an edit in `line`: the line before it in the same paragraph.
  int startFor(int line);
  // The text of the items [from, to) joined.
  std::string textOf(int from, int to);
  const std::string& text(int line) { return lines_.at(line)->text; }
  // `at` moved into the list: a line that exists, a column inside it at the start of a character.
  Place clamp(Place at);

  StringItemCollection& lines_;
  int width_;
  const CodePage* page_;  // null when a byte is a character
  size_t reach_;          // bytes after a line's start that settle its end
  Change change_;
};

}  // namespace dbf
