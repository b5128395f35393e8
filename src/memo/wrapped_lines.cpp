/*
 * Each edit turns a place in the line list into an offset in a short joined text (a head), changes
 * that text, and hands it to replace(). From there wrapReplacement() and wrapOnto() work out the
 * new lines while only reading the list, store() writes them over the old items, and locate()
 * turns the offset back into a line and column. The soft and hard tags alone mark where paragraphs
 * end, so the joined text carries no line ends of its own. The change record is rewritten when
 * lines are stored or the whole list is wrapped, and a refused edit leaves it as it was.
 */
#include "memo/wrapped_lines.h"

#include <algorithm>
#include <string_view>

#include "memo/dbt_memo.h"
#include "memo/memo_wrap.h"
#include "util/code_page.h"

namespace dbf {

namespace {
// Text already wrapped is dropped from the front of the working text once there is this much of it.
constexpr size_t kCompactAt = 4096;
}  // namespace

// reach_ is computed from width_ and page_, so those two members must stay declared before it. At
// the upper limit of 254 a single-byte line takes at most w + 1 = 255 bytes.
WrappedLines::WrappedLines(StringItemCollection& lines, int width, const CodePage* page)
    : lines_(lines),
      width_(std::clamp(width, 1, 254)),
      page_(page != nullptr && page->multiByte() ? page : nullptr),
      reach_(wrapReach(width_, page_)) {}

// ---- Helpers -------------------------------------------------------------------------------------------

bool WrappedLines::goesOn(int line) {
  // The last item never goes on, even when it is tagged soft, so callers may read line + 1
  // whenever this is true.
  return line + 1 < lines_.count() && lines_.at(line)->tag == kSoftReturn;
}

int WrappedLines::startFor(int line) {
  int first = line > 0 && goesOn(line - 1) ? line - 1 : line;
  if (page_ != nullptr && first < line && first > 0 && goesOn(first - 1)) --first;
  return first;
}

size_t WrappedLines::charLength(const std::string& text, size_t at) const {
  if (page_ == nullptr || at >= text.size()) return 1;
  // At least 1, so that the scan in characterStart() advances on every step.
  return std::max<size_t>(page_->charLength(text, at), 1);
}

size_t WrappedLines::characterStart(const std::string& text, size_t at) const {
  if (page_ == nullptr || at >= text.size()) return std::min(at, text.size());
  size_t start = 0;
  // Walks forward from the start of the text, because a trail byte can't be told from a lead byte
  // by looking at it alone in the double-byte pages.
  for (size_t next = 0; next <= at; next += charLength(text, next)) start = next;
  return start;
}

std::string WrappedLines::textOf(int from, int to) {
  std::string joined;
  for (int i = from; i < to; ++i) joined += text(i);
  return joined;
}

// An empty list gives place (0, 0). The column may equal the line's length, which is the place
// after its last character; a column inside a character moves back to that character's start.
WrappedLines::Place WrappedLines::clamp(Place at) {
  at.line = std::clamp(at.line, 0, std::max(lines_.count() - 1, 0));
  const int length = lines_.count() > 0 ? static_cast<int>(text(at.line).size()) : 0;
  at.column = std::clamp(at.column, 0, length);
  if (lines_.count() > 0) at.column = static_cast<int>(characterStart(text(at.line), static_cast<size_t>(at.column)));
  return at;
}

// ---- Whole list ----------------------------------------------------------------------------------------

bool WrappedLines::isWrapped() {
  const int count = lines_.count();
  // A soft tag on the last item promises a line that does not exist.
  if (count > 0 && lines_.at(count - 1)->tag == kSoftReturn) return false;
  std::string window;
  for (int i = 0; i < count; ++i) {
    // The line's own text and as much of the paragraph after it as decides where the line ends.
    window = text(i);
    for (int j = i; window.size() < reach_ && goesOn(j); ++j) window += text(j + 1);
    const size_t length = text(i).size();
    // The line is right only when the rule, given the text that follows, cuts exactly where the
    // item ends. At width 5, "ab " followed by "cd" fails: the joined five characters fit on one
    // line.
    if (wrapLineEnd(window, 0, width_, page_) != length) return false;
    if (goesOn(i) && window.size() == length) return false;  // an empty line after a soft break
  }
  return true;
}

void WrappedLines::wrapAll() {
  if (isWrapped()) return;
  std::vector<StringItem> wrapped;
  std::string paragraph;
  for (int i = 0; i < lines_.count(); ++i) {
    paragraph += text(i);
    // A soft tag on the last item counts as a paragraph end here, so no text is left over when the
    // loop finishes.
    if (goesOn(i)) continue;
    std::vector<std::string> cut = wrapParagraph(paragraph, width_, page_);
    for (size_t n = 0; n < cut.size(); ++n)
      wrapped.push_back({n + 1 < cut.size() ? kSoftReturn : kHardReturn, std::move(cut[n])});
    paragraph.clear();
  }
  // Must come before freeAll(): past that point the old lines could not be kept.
  if (wrapped.size() > static_cast<size_t>(lines_.maxSize())) return;
  lines_.freeAll();
  for (StringItem& line : wrapped) lines_.insertText(line.tag, line.text);
  change_ = {0, lines_.count() - 1, true};
}

// ---- Edits ---------------------------------------------------------------------------------------------

bool WrappedLines::insertChar(Place& at, std::string_view character) {
  if (lines_.count() == 0 || character.empty()) return false;
  const Place p = clamp(at);
  const int first = startFor(p.line);
  std::string head = textOf(first, p.line + 1);
  // The head ends with the edited line, so the place is counted from its end. With lines "ab " and
  // "cd" and column 1 of the second, 5 - 2 + 1 = 4, between "c" and "d".
  const size_t offset = head.size() - text(p.line).size() + static_cast<size_t>(p.column);
  head.insert(offset, character);
  // The cursor's offset lies after the inserted bytes, wherever wrapping then puts them. The flag
  // from goesOn() is read before the list changes and tells whether the items below still belong
  // to this paragraph.
  return replace({first, p.line + 1, {head}, goesOn(p.line)}, {0, offset + character.size(), true}, at);
}

bool WrappedLines::overwriteChar(Place& at, std::string_view character) {
  if (lines_.count() == 0 || character.empty()) return false;
  const Place p = clamp(at);
  const std::string& line = text(p.line);
  // At the end of a line there is no character to replace, even when the paragraph goes on below,
  // so the lines after it keep their text.
  if (p.column >= static_cast<int>(line.size())) return insertChar(at, character);
  const size_t replaced = charLength(line, static_cast<size_t>(p.column));
  const int first = startFor(p.line);
  std::string head = textOf(first, p.line + 1);
  const size_t offset = head.size() - line.size() + static_cast<size_t>(p.column);
  head.replace(offset, replaced, character);
  return replace({first, p.line + 1, {head}, goesOn(p.line)}, {0, offset + character.size(), true}, at);
}

bool WrappedLines::deleteBefore(Place& at) {
  if (lines_.count() == 0) return false;
  const Place p = clamp(at);
  if (p.column > 0) {
    const std::string& line = text(p.line);
    // The byte before the cursor may be the last of several; the whole character that holds it
    // goes.
    const size_t before = characterStart(line, static_cast<size_t>(p.column) - 1);
    const size_t length = static_cast<size_t>(p.column) - before;
    const int first = startFor(p.line);
    std::string head = textOf(first, p.line + 1);
    const size_t offset = head.size() - line.size() + before;
    head.erase(offset, length);
    return replace({first, p.line + 1, {head}, goesOn(p.line)}, {0, offset, true}, at);
  }
  if (p.line == 0) return false;
  const int above = p.line - 1;
  // The text changes at the end of the line above, so the step back is counted from that line and
  // not from the cursor's.
  const int first = startFor(above);
  std::string head = textOf(first, p.line);
  // Within a paragraph the character before is the last one of the line above; at the start of a
  // paragraph there is none: the paragraph joins the one before.
  if (goesOn(above) && !text(above).empty()) {
    const std::string& upper = text(above);
    head.resize(head.size() - (upper.size() - characterStart(upper, upper.size() - 1)));
  }
  const size_t offset = head.size();
  // Going on from p.line covers both cases. For a join, the hard tag of the line above is simply
  // not carried over: its text is wrapped again as the front of a longer paragraph. Joining to an
  // empty paragraph yields no new line at all when the cursor's line has text, and the empty item
  // is removed.
  return replace({first, p.line, {head}, true}, {0, offset, true}, at);
}

bool WrappedLines::deleteUnder(Place& at) {
  if (lines_.count() == 0) return false;
  const Place p = clamp(at);
  const std::string& line = text(p.line);
  if (p.column < static_cast<int>(line.size())) {
    const size_t length = charLength(line, static_cast<size_t>(p.column));
    const int first = startFor(p.line);
    std::string head = textOf(first, p.line + 1);
    const size_t offset = head.size() - line.size() + static_cast<size_t>(p.column);
    head.erase(offset, length);
    return replace({first, p.line + 1, {head}, goesOn(p.line)}, {0, offset, false}, at);
  }
  if (goesOn(p.line)) {
    // The end of a line the paragraph goes on from: the character under the cursor starts the next line.
    // (With characters of two widths the line before may hang on that character: the work starts there.)
    const int next = p.line + 1;
    const int first = page_ != nullptr ? startFor(p.line) : p.line;
    std::string head = textOf(first, p.line + 1);
    const size_t offset = head.size();
    // The next line's text is put into the head without its first character, so that item is
    // consumed too and wrapping goes on from the one after it.
    head += text(next).substr(text(next).empty() ? 0 : charLength(text(next), 0));
    return replace({first, next + 1, {head}, goesOn(next)}, {0, offset, false}, at);
  }
  if (p.line + 1 >= lines_.count()) return false;
  // The end of a paragraph: the next one joins it.
  const int first = startFor(p.line);
  std::string head = textOf(first, p.line + 1);
  const size_t offset = head.size();
  // Passing true although this line is tagged hard is what joins the paragraphs: the items below
  // are read as its continuation.
  return replace({first, p.line + 1, {head}, true}, {0, offset, false}, at);
}

bool WrappedLines::splitParagraph(Place& at) {
  if (lines_.count() == 0) return false;
  const Place p = clamp(at);
  const int first = startFor(p.line);
  std::string before = textOf(first, p.line);
  const std::string& line = text(p.line);
  before.append(line, 0, static_cast<size_t>(p.column));
  std::string after = line.substr(static_cast<size_t>(p.column));
  // Only the second head goes on with the items below; the first ends in a hard return. At column
  // 0 of a paragraph's first line the first head is empty and becomes one empty line. The target
  // is offset 0 of head 1.
  return replace({first, p.line + 1, {before, after}, goesOn(p.line)}, {1, 0, false}, at);
}

bool WrappedLines::removeLine(Place& at) {
  if (lines_.count() == 0) return false;
  const Place p = clamp(at);
  if (lines_.count() == 1) {
    if (text(0).empty()) return false;  // nothing left to remove
    return replace({0, 1, {""}, false}, {0, 0, false, p.column}, at);
  }
  const bool continued = p.line > 0 && goesOn(p.line - 1);
  if (!continued && !goesOn(p.line)) {
    // A paragraph of one line goes with its line end; the line after it takes its place.
    if (!replace({p.line, p.line + 1, {}, false}, {}, at)) return false;
    // With no heads replace() leaves the cursor alone. The old line number now names the following
    // line, or the last one when the removed line was at the end of the list.
    at = clamp({p.line, p.column});
    return true;
  }
  if (!goesOn(p.line)) {
    // The last line of a longer paragraph: the line above ends the paragraph now.
    const int first = startFor(p.line - 1);
    std::string head = textOf(first, p.line);
    const size_t offset = head.size();
    return replace({first, p.line + 1, {head}, false}, {0, offset, false, p.column}, at);
  }
  const int first = startFor(p.line);
  std::string head = textOf(first, p.line);
  const size_t offset = head.size();
  // The first line of a paragraph gives an empty head. If the next line has text, wrapOnto() then
  // stops at once with no new lines, and just the one item is removed.
  return replace({first, p.line + 1, {head}, true}, {0, offset, false, p.column}, at);
}

// ---- Wrapping again ------------------------------------------------------------------------------------

bool WrappedLines::replace(const Replacement& r, const Target& target, Place& at) {
  NewLines fresh = wrapReplacement(r);
  const int removed = fresh.end - r.first;
  const int64_t total = static_cast<int64_t>(lines_.count()) - removed + static_cast<int64_t>(fresh.texts.size());
  // Refused before store() and before `at` is assigned, so both the list and the caller's place
  // are unchanged.
  if (total > lines_.maxSize()) return false;
  store(r.first, fresh);
  if (lines_.count() == 0) {
    at = {};
    return true;
  }
  if (r.heads.empty()) return true;  // the caller places the cursor
  // A head that produced no lines has a start index equal to the number of new lines, which names
  // the first item kept after them, where its text now continues.
  at = locate(r.first + static_cast<int>(fresh.headStart[target.head]), target);
  return true;
}

WrappedLines::NewLines WrappedLines::wrapReplacement(const Replacement& r) {
  NewLines out;
  out.end = r.oldEnd;
  for (size_t h = 0; h < r.heads.size(); ++h) {
    out.headStart.push_back(out.texts.size());
    if (h + 1 == r.heads.size() && r.continues) {
      out.end = wrapOnto(r.heads[h], r.oldEnd, out);
      break;
    }
    for (std::string& line : wrapParagraph(r.heads[h], width_, page_)) {
      out.texts.push_back(std::move(line));
      out.tags.push_back(kSoftReturn);
    }
    // wrapParagraph() gives at least one line even for empty text, so there is a tag to change.
    out.tags.back() = kHardReturn;
  }
  return out;
}

// All offsets count from the start of `head`, also after the working text is shortened. At width
// 5, deleting "b" from "ab cd " above "ef gh" gives the head "a cd " and pulls in "ef gh" at
// offset 5. The first new line ends at 5 as well, so that item is returned untouched and one line
// is rewritten.
int WrappedLines::wrapOnto(const std::string& head, int from, NewLines& out) {
  const size_t reach = reach_;
  std::string work = head;  // the paragraph's text from offset `base` on
  size_t base = 0;
  int next = from;                 // the next item to pull in
  size_t nextStart = head.size();  // where its text starts
  bool complete = next >= lines_.count();
  // Items pulled in whose lines are unchanged: where each starts. An empty line is never one of them
  // (only an empty paragraph has one).
  std::vector<std::pair<size_t, int>> unchanged;
  size_t nextUnchanged = 0;
  size_t start = 0;  // the start of the next new line
  for (;;) {
    // wrapLineEnd() needs `reach` bytes after the line's start or the paragraph's end; with less
    // it could take the end of the pulled text for the end of the paragraph.
    while (!complete && nextStart < start + reach) {
      const StringItem* item = lines_.at(next);
      if (!item->text.empty()) unchanged.emplace_back(nextStart, next);
      work += item->text;
      nextStart += item->text.size();
      complete = item->tag != kSoftReturn || next + 1 >= lines_.count();
      ++next;
    }
    while (nextUnchanged < unchanged.size() && unchanged[nextUnchanged].first < start) ++nextUnchanged;
    // Equal starts are enough, because a line's end depends only on the text from its start on,
    // and everything from this item on is unchanged.
    if (nextUnchanged < unchanged.size() && unchanged[nextUnchanged].first == start) {
      return unchanged[nextUnchanged].second;  // from here the paragraph wraps as it did
    }
    const std::string_view rest = std::string_view(work).substr(start - base);
    const size_t end = start + wrapLineEnd(rest, 0, width_, page_);
    out.texts.emplace_back(rest.substr(0, end - start));
    out.tags.push_back(kSoftReturn);
    start = end;
    if (complete && start == nextStart) {
      out.tags.back() = kHardReturn;
      return next;
    }
    // Dropping the front in large steps keeps the working text short without moving its bytes for
    // every line; `base` rises by the same amount, so the recorded starts stay valid.
    if (start - base >= kCompactAt) {
      work.erase(0, start - base);
      base = start;
    }
  }
}

void WrappedLines::store(int first, NewLines& fresh) {
  const int oldCount = fresh.end - first;
  const int newCount = static_cast<int>(fresh.texts.size());
  // The range starts out inverted, low above every line that can change and high below, so it
  // stays empty when nothing differs.
  int low = first + std::max(oldCount, newCount);
  int high = first - 1;
  auto changed = [&](int line) {
    low = std::min(low, line);
    high = std::max(high, line);
  };
  for (int i = 0; i < std::min(oldCount, newCount); ++i) {
    StringItem* item = lines_.at(first + i);
    std::string& line = fresh.texts[static_cast<size_t>(i)];
    const uint8_t tag = fresh.tags[static_cast<size_t>(i)];
    // Items that already hold the right text and tag are skipped, which keeps the reported range
    // down to what really changed.
    if (item->text != line || item->tag != tag) {
      item->text = std::move(line);
      item->tag = tag;
      changed(first + i);
    }
  }
  for (int i = oldCount; i < newCount; ++i) {
    lines_.atInsertText(fresh.tags[static_cast<size_t>(i)], fresh.texts[static_cast<size_t>(i)], first + i);
    changed(first + i);
  }
  for (int i = newCount; i < oldCount; ++i) {
    // The index stays fixed, since each deletion moves the next surplus item into this position.
    StringItem* item = lines_.at(first + newCount);
    lines_.atDelete(first + newCount);
    lines_.freeItem(item);
    // The deleted item has no line number any more, so the last new line is reported, or `first`
    // when there are no new lines.
    changed(std::max(first, first + newCount - 1));
  }
  change_ = high >= low ? Change{low, high, oldCount != newCount} : Change{first, first - 1, false};
}

WrappedLines::Place WrappedLines::locate(int line, const Target& target) {
  size_t rest = target.offset;
  int i = std::clamp(line, 0, lines_.count() - 1);
  for (;;) {
    const size_t length = text(i).size();
    const bool paragraphEnd = !goesOn(i);
    // An offset equal to the line's length is a break between two lines. For "ab cd " above "ef",
    // offset 6 is column 6 of the upper line after typing, and column 0 of the lower one after
    // Del.
    if (rest < length || (rest == length && (target.upperLine || paragraphEnd))) break;
    if (paragraphEnd) {  // past the paragraph's end: its end
      rest = length;
      break;
    }
    rest -= length;
    ++i;
  }
  Place at{i, static_cast<int>(rest)};
  // The offset has only chosen the line here; the kept column is cut to its length and moved back
  // to the start of a character.
  if (target.keepColumn >= 0) {
    const size_t column = std::min(static_cast<size_t>(target.keepColumn), text(i).size());
    at.column = static_cast<int>(characterStart(text(i), column));
  }
  return at;
}

}  // namespace dbf
