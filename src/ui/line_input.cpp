/*
 * Edits one field in place by looping over three steps: draw the text, read a key, apply it. The
 * text is held as pieces, each pairing a character's stored bytes with the glyph it shows as, so
 * the cursor counts characters while the room is counted in bytes. handleKey passes a key on as an
 * editing key or, once encoded, to typeText; both change the shared text, cursor and result, and
 * draw works out the scroll from them. When handleKey answers false the loop ends and the pieces
 * are joined into the result.
 */
#include "ui/line_input.h"

#include <algorithm>

#include "platform/cell_width.h"
#include "platform/console.h"
#include "ui/screen.h"
#include "ui/table_text.h"
#include "util/code_page_names.h"
#include "util/text.h"

namespace dbf {

namespace {

namespace key = platform::key;
using platform::KeyStroke;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The template of a date text: its digits blanked, its separators kept.
std::string blankTemplate(const std::string& text) {
  std::string t = text;
  for (char& c : t)
    if (isDigit(c)) c = ' ';
  return t;
}

void refuse() { beep(kBeepMilliseconds, kBeepHertz); }

// The moving keys, which end every input: the caller decides where they lead.
const KeyStroke kMovingKeys[] = {key::kShiftTab, key::kUp, key::kDown, key::kPgUp, key::kPgDn, key::kCtrlHome,
                                 key::kCtrlEnd};

// A code below 32 gives an empty string, which handleKey takes as a character the text cannot hold
// and refuses.
std::string codePage437(char32_t ch) {
  const uint8_t byte = platform::keyForUnicode(ch).cp437();
  return byte >= 32 ? std::string(1, static_cast<char>(byte)) : std::string();
}

}  // namespace

LineInputResult LineEditor::run(const LineInput& input) {
  in_ = input;
  in_.text = input.text.substr(0, kMaxTextLength);
  in_.width = std::clamp(input.width, 1, kMaxTextLength);
  if (!in_.encode) {
    const CodePage* page = in_.page;
    if (page == nullptr || page == &defaultCodePage()) {
      in_.encode = codePage437;
    } else {
      // The lambda keeps the page pointer and uses it for each typed character, so the page must
      // outlive the run.
      in_.encode = [page](char32_t ch) { return page->encode(ch).value_or(std::string()); };
    }
  }
  out_ = LineInputResult{};
  out_.insertMode = !in_.templateMode;
  text_ = split(in_.text);
  position_ = 1;
  scroll_ = 0;
  firstKey_ = !in_.continueText;
  if (in_.continueText) {
    position_ = static_cast<int>(text_.size()) + 1;
    // In a full field the cursor would start past the end, where the next key could end the input
    // at once. With 8 characters in 8 bytes it starts at 8, not 9.
    if (pastEnd()) position_ = std::max(static_cast<int>(text_.size()), 1);
  }
  if (isSeparatorAt(position_)) stepOverSeparator(1);

  running_ = true;
  try {
    do {
      draw();
    } while (handleKey(nextKey()));
  } catch (...) {
    // Cleared before the exception goes on, so that running() does not report an input that is
    // over.
    running_ = false;
    throw;
  }
  running_ = false;
  out_.text = out_.escaped ? in_.text : joined(text_);
  return out_;
}

LineEditor::Pieces LineEditor::split(const std::string& bytes) const {
  const CodePage& page = pageOrDefault(in_.page);
  Pieces pieces;
  pieces.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 1;
    const char32_t ch = page.decodeAt(bytes, at, length);
    // At least one byte is taken and never more than remain, so the loop ends and a sequence cut
    // short at the end of the text keeps its bytes.
    length = std::clamp<size_t>(length, 1, bytes.size() - at);
    pieces.push_back({bytes.substr(at, length), shownAsGlyph(ch)});
    at += length;
  }
  return pieces;
}

std::string LineEditor::joined(const Pieces& pieces) {
  std::string bytes;
  for (const Piece& piece : pieces) bytes += piece.bytes;
  return bytes;
}

size_t LineEditor::byteCount(const Pieces& pieces) {
  size_t n = 0;
  for (const Piece& piece : pieces) n += piece.bytes.size();
  return n;
}

bool LineEditor::pastEnd() const {
  return position_ > static_cast<int>(text_.size()) && byteCount(text_) >= static_cast<size_t>(in_.width);
}

bool LineEditor::isExitKey(KeyStroke k) const {
  return std::find(in_.exitKeys.begin(), in_.exitKeys.end(), k) != in_.exitKeys.end();
}

bool LineEditor::handleKey(KeyStroke k) {
  out_.key = k;
  bool goOn = true;
  // The caller's keys are looked up first, so a listed key loses whatever editing meaning it has.
  if (isExitKey(k)) {
    goOn = false;
  } else if (k.extended() || k.ch < 32 || k.ch == 0x7F) {
    goOn = handleEditingKey(k);
  } else if (in_.templateMode && !(k.ch >= '0' && k.ch <= '9')) {
    refuse();
  } else if (std::string bytes = in_.encode(k.ch); bytes.empty()) {
    refuse();  // the text cannot hold this character
  } else {
    typeText(bytes);
  }
  // Any first key clears this, a cursor key too: after a move, typing edits the old text instead
  // of replacing it.
  firstKey_ = false;
  if (!goOn) return false;

  // With width 1 and holdAtEnd off, typing Y over N leaves one byte and the cursor at 2, so the
  // input ends and reports Enter. The End key is exempt: it goes back to the last character.
  if (pastEnd() && position_ > 1) {
    if (in_.holdAtEnd || k == key::kEnd) {
      position_ = static_cast<int>(text_.size());
    } else {
      out_.key = key::kEnter;  // typing (or moving) past the end of the field ends the input as Enter does
      return false;
    }
  }
  return true;
}

// Answers false when the key ends the input.
bool LineEditor::handleEditingKey(KeyStroke k) {
  const int length = static_cast<int>(text_.size());
  if (k.extended()) {
    if (std::find(std::begin(kMovingKeys), std::end(kMovingKeys), k) != std::end(kMovingKeys)) return false;
    if (k == key::kHome) {
      position_ = 1;
      if (isSeparatorAt(position_)) stepOverSeparator(1);
    } else if (k == key::kEnd) {
      position_ = length + 1;
    } else if (k == key::kIns) {
      if (in_.templateMode) refuse();
      else out_.insertMode = !out_.insertMode;
    } else if (k == key::kLeft) {
      if (position_ > 1) {
        --position_;
        if (isSeparatorAt(position_)) stepOverSeparator(-1);
      }
    } else if (k == key::kRight) {
      if (position_ <= length) {
        ++position_;
        if (isSeparatorAt(position_)) stepOverSeparator(1);
      }
    } else if (k == key::kDel) {
      if (in_.templateMode) {
        refuse();
      } else if (position_ <= length) {
        text_.erase(text_.begin() + (position_ - 1));
        out_.edited = true;
      }
    } else {
      refuse();
    }
    return true;
  }
  if (k == key::kEnter || k == key::kTab) return false;
  if (k == key::kEscape) {
    // Kept apart because run() puts the initial text in the result after an Escape.
    out_.escapedText = joined(text_);
    out_.escaped = true;
    return false;
  }
  if (k == key::kBackspace) {
    out_.edited = true;
    if (in_.templateMode) {
      Piece* under = position_ <= length ? &text_[static_cast<size_t>(position_ - 1)] : nullptr;
      // In 12/31/99 with the cursor on the 3 (position 4), the 3 becomes a blank, the cursor moves
      // to 3, finds a separator there and ends at 2.
      if (under != nullptr && under->bytes.size() == 1 && isDigit(under->bytes[0])) *under = Piece{" ", U' '};
      if (position_ > 1) --position_;
      if (isSeparatorAt(position_) && position_ > 1) --position_;
    } else if (position_ > 1) {
      text_.erase(text_.begin() + (position_ - 2));
      --position_;
    }
    return true;
  }
  refuse();
  return true;
}

void LineEditor::typeText(const std::string& bytes) {
  // Typing first starts from nothing, or in a template from the blanked digits: 12/31/99 keeps
  // only its two slashes.
  if (firstKey_) text_ = in_.templateMode ? split(blankTemplate(in_.text)) : Pieces();
  if (isSeparatorAt(position_)) stepOverSeparator(1);
  Pieces typed = split(bytes);
  if (typed.size() != 1) {  // no one character of the page: nothing a field could show as typed
    refuse();
    return;
  }
  const size_t at = static_cast<size_t>(position_ - 1);
  const size_t width = static_cast<size_t>(in_.width);
  // The change is made on a copy, which becomes the text only once its bytes are known to fit.
  Pieces next = text_;
  if (out_.insertMode && width > 1) {  // a one-letter answer is typed over
    // Width 5, "ab" and three blanks, cursor at 3: typing c makes six bytes, so the last blank
    // goes and "abc" with two blanks remains. The size test below keeps the typed character
    // itself, even a blank, from being dropped.
    next.insert(next.begin() + static_cast<std::ptrdiff_t>(std::min(at, next.size())), typed[0]);
    // A full field: only blanks at its end can give way, never a character the user sees.
    while (byteCount(next) > width && isBlank(next.back()) && next.size() > at + 1) next.pop_back();
  } else {
    if (next.size() < at + 1) next.resize(at + 1, Piece{" ", U' '});
    next[at] = typed[0];
  }
  // Overwriting can overflow as well, when a character of more bytes replaces a shorter one.
  if (byteCount(next) > width) {
    refuse();
    return;
  }
  text_ = std::move(next);
  out_.edited = true;
  position_ += 1;
  if (isSeparatorAt(position_)) ++position_;
}

bool LineEditor::isSeparatorAt(int position) const {
  if (!in_.templateMode || position < 1 || position > static_cast<int>(in_.text.size())) return false;
  // Read from the initial text, whose separators stay put while digits are typed and blanked in
  // text_.
  const char c = in_.text[static_cast<size_t>(position - 1)];
  return c != ' ' && !isDigit(c);
}

// Moves the cursor off a separator in `direction`, or the other way when there is no digit place there.
void LineEditor::stepOverSeparator(int direction) {
  // Positions outside the text are not separators, so each loop stops at the edge at the latest.
  // Running off the front turns round and searches right from where the cursor stood.
  int p = position_;
  while (isSeparatorAt(p)) p += direction;
  if (p < 1) {
    p = position_;
    while (isSeparatorAt(p)) ++p;
  }
  position_ = p;
}

int LineEditor::shownWidth() const {
  return in_.viewWidth > 0 ? std::min(in_.width, in_.viewWidth) : in_.width;
}

void LineEditor::moveTo(int x, int y, int viewWidth) {
  // Stores the place only; the next draw() fits the scroll to the new room.
  in_.x = x;
  in_.y = y;
  in_.viewWidth = viewWidth;
}

void LineEditor::draw() {
  const int view = shownWidth();
  // The screen: every character one column, a wide one two (itself and its tail).
  std::u32string shown;
  shown.reserve(std::max(static_cast<size_t>(in_.width), text_.size()));
  int cursorColumn = 0;  // 0-based, of the character under the cursor
  for (size_t i = 0; i < text_.size(); ++i) {
    if (static_cast<int>(i) == position_ - 1) cursorColumn = static_cast<int>(shown.size());
    shown.push_back(text_[i].shown);
    if (platform::isWide(text_[i].shown)) shown.push_back(platform::kWideTail);
  }
  if (position_ > static_cast<int>(text_.size())) cursorColumn = static_cast<int>(shown.size());
  // The padding wipes what a longer text left on the screen and, with the cursor clamped below the
  // width, keeps scroll_ inside the string for substr.
  shown.resize(std::max(static_cast<size_t>(in_.width), shown.size()), U' ');
  const int cursor = std::clamp(cursorColumn, 0, in_.width - 1);
  // In a view of 10 columns, a cursor at column 12 with no scroll gives 12 - 10 + 1 = 3, which
  // puts it in the view's last column.
  if (cursor < scroll_) scroll_ = cursor;
  if (cursor >= scroll_ + view) scroll_ = cursor - view + 1;
  std::u32string slice = shown.substr(static_cast<size_t>(scroll_), static_cast<size_t>(view));
  // The cut may have parted a wide character from its tail at either edge.
  platform::mendHalves(slice);
  platform::moveCursor(in_.x, in_.y);
  platform::writeUnicode(slice);
  platform::moveCursor(in_.x + cursor - scroll_, in_.y);
}

}  // namespace dbf
