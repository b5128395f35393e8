#include "ui/line_input.h"

#include <algorithm>

#include "platform/console.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The template of a date text: its digits blanked, its separators kept.
std::string blankTemplate(const std::string& text) {
  std::string t = text;
  for (char& c : t)
    if (isDigit(c)) c = ' ';
  return t;
}

void refuse() { beep(kBeepMilliseconds, kBeepHertz); }

}  // namespace

std::string LineEditor::lineInput(const std::string& initial, int x, int y, int width) {
  initial_ = initial.substr(0, kMaxTextLength);
  text_ = initial_;
  x_ = x;
  y_ = y;
  width_ = std::clamp(width, 1, kMaxTextLength);
  position_ = 1;
  scroll_ = 0;
  inputInsertMode = !templateMode;
  inputEscaped = false;
  textEdited = false;
  firstKey_ = true;
  if (isSeparatorAt(position_)) stepOverSeparator(1);

  do {
    draw();
    getKey();
  } while (handleKey());

  editExitKeys.clear();
  controlExitKeys.clear();
  return inputEscaped ? initial_ : text_;
}

bool LineEditor::handleKey() {
  bool goOn = true;
  const bool editingKey = extendedKey || lastKey < 32;
  if (editingKey) {
    goOn = handleEditingKey();
  } else if (templateMode && !isDigit(static_cast<char>(lastKey))) {
    refuse();
  } else {
    typeCharacter(static_cast<char>(lastKey));
  }
  firstKey_ = false;
  if (!goOn) return false;

  if (static_cast<int>(text_.size()) > width_) {
    refuse();
    text_.pop_back();
    position_ = std::max(position_ - 1, 1);
  }
  if (position_ > width_) {
    if (holdAtEnd || (extendedKey && lastKey == kKeyEnd)) {
      position_ = width_;
    } else {
      return false;  // typing (or moving) past the end of the field ends the input as Enter does
    }
  }
  return true;
}

// Answers false when the key ends the input.
bool LineEditor::handleEditingKey() {
  const uint8_t k = lastKey;
  const int length = static_cast<int>(text_.size());
  if (extendedKey) {
    if (editExitKeys.find(static_cast<char>(k)) != std::string::npos) return false;
    switch (k) {
      case kKeyHome:
        position_ = 1;
        if (isSeparatorAt(position_)) stepOverSeparator(1);
        return true;
      case kKeyEnd:
        position_ = length + 1;
        return true;
      case kKeyIns:
        if (templateMode) refuse();
        else inputInsertMode = !inputInsertMode;
        return true;
      case kKeyLeft:
        if (position_ > 1) {
          --position_;
          if (isSeparatorAt(position_)) stepOverSeparator(-1);
        }
        return true;
      case kKeyRight:
        if (position_ <= length) {
          ++position_;
          if (isSeparatorAt(position_)) stepOverSeparator(1);
        }
        return true;
      case kKeyDel:
        if (templateMode) {
          refuse();
        } else if (position_ <= length) {
          text_.erase(static_cast<size_t>(position_ - 1), 1);
          textEdited = true;
        }
        return true;
      case kKeyShiftTab:
      case kKeyUp:
      case kKeyDown:
      case kKeyPgUp:
      case kKeyPgDn:
      case kKeyCtrlEnd:
      case kKeyCtrlHome:
        return false;
      default:
        refuse();
        return true;
    }
  }
  if (controlExitKeys.find(static_cast<char>(k)) != std::string::npos) return false;
  switch (k) {
    case kKeyEnter:
    case kKeyTab:
      return false;
    case kKeyEscape:
      escapedText = text_;
      text_.clear();
      inputEscaped = true;
      return false;
    case kKeyBackspace:
      textEdited = true;
      if (templateMode) {
        if (position_ <= length && isDigit(text_[static_cast<size_t>(position_ - 1)]))
          text_[static_cast<size_t>(position_ - 1)] = ' ';
        if (position_ > 1) --position_;
        if (isSeparatorAt(position_) && position_ > 1) --position_;
      } else if (position_ > 1) {
        text_.erase(static_cast<size_t>(position_ - 2), 1);
        --position_;
      }
      return true;
    default:
      refuse();
      return true;
  }
}

void LineEditor::typeCharacter(char c) {
  if (firstKey_) text_ = templateMode ? blankTemplate(initial_) : std::string();
  if (isSeparatorAt(position_)) stepOverSeparator(1);
  const size_t at = static_cast<size_t>(position_ - 1);
  if (inputInsertMode) {
    if (static_cast<int>(text_.size()) >= kMaxTextLength) {
      refuse();
      return;
    }
    text_.insert(std::min(at, text_.size()), 1, c);
  } else if (at >= text_.size()) {
    text_.push_back(c);
  } else {
    text_[at] = c;
  }
  textEdited = true;
  ++position_;
  if (isSeparatorAt(position_)) ++position_;
}

bool LineEditor::isSeparatorAt(int position) const {
  if (!templateMode || position < 1 || position > static_cast<int>(initial_.size())) return false;
  const char c = initial_[static_cast<size_t>(position - 1)];
  return c != ' ' && !isDigit(c);
}

// Moves the cursor off a separator in `direction`, or the other way when there is no digit place there.
void LineEditor::stepOverSeparator(int direction) {
  int p = position_;
  while (isSeparatorAt(p)) p += direction;
  if (p < 1) {
    p = position_;
    while (isSeparatorAt(p)) ++p;
  }
  position_ = p;
}

int LineEditor::shownWidth() const { return viewWidth > 0 ? std::min(width_, viewWidth) : width_; }

void LineEditor::draw() {
  const int view = shownWidth();
  const int cursor = std::clamp(position_, 1, width_) - 1;  // 0-based
  if (cursor < scroll_) scroll_ = cursor;
  if (cursor >= scroll_ + view) scroll_ = cursor - view + 1;
  std::string shown = text_;
  shown.resize(static_cast<size_t>(std::max(width_, static_cast<int>(shown.size()))), ' ');
  platform::moveCursor(x_, y_);
  platform::writeText(std::string_view(shown).substr(static_cast<size_t>(scroll_), static_cast<size_t>(view)));
  platform::moveCursor(x_ + cursor - scroll_, y_);
}

}  // namespace dbf
