// The input of one field of the record form, chosen by the field's type: a plain line input for character
// fields, a digit template for dates, one letter for logicals, a number that is read back and formatted,
// and (memo_field.cpp) the memo editor. While an input runs the field shows in the selection colours.
//
// A field is stored back only when the user typed into it. What an input refuses (a date that does not
// exist, a letter no logical takes, a text that is no number or does not fit the field) beeps and is
// edited again as typed; Escape always gives the stored text back.
//
// Escape after a change opens the " Save before exit? " box: yes keeps what was typed and ends the form
// for the caller to write the record, no ends the form without writing, Escape goes back to the field.
#include <algorithm>
#include <string_view>

#include "app/record_form.h"
#include "areas/work_areas.h"
#include "platform/console.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {

// The save box: its window, colours and texts.
constexpr int kBoxLeft = 25, kBoxTop = 10, kBoxRight = 54, kBoxBottom = 15;
constexpr ColourPreset kBoxColours{0, 14, 2, 15, 2};
const std::string kBoxExitKeys = "D";  // the scan code of F10 as a character

bool startsWithOneOf(const std::string& text, std::string_view letters) {
  return !text.empty() && letters.find(text[0]) != std::string_view::npos;
}

bool isBlankDate(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void refuse() { beep(kBeepMilliseconds, kBeepHertz); }

}  // namespace

bool RecordForm::isYesAnswer(const std::string& answer) { return startsWithOneOf(answer, "TYty"); }
bool RecordForm::isNoAnswer(const std::string& answer) { return startsWithOneOf(answer, "FNfn"); }

RecordForm::FieldInput RecordForm::editField(const std::string& name, int x, int y) {
  editor.holdAtEnd = false;  // typing past the end of a field moves on to the next one
  FieldInput field;
  field.original = field.text = trimRight(areas::getField(name));
  const int n = areas::fieldNumber(name);
  fieldWidth = areas::fieldLen(n);
  switch (areas::fieldType(n)) {
    case 'C': editTextField(field, x, y); break;
    case 'D': editDateField(field, x, y); break;
    case 'L': editLogicalField(field, x, y); break;
    case 'N':
    case 'F': editNumericField(field, n, x, y); break;
    case 'M': editMemoField(name, x, y); break;
    default: break;
  }
  if (areas::fieldType(n) != 'M' && isFormField(n)) {
    useNormalColours();
    writeValue(field.text, x, y);  // as it now stands, without the highlight
  }
  editor.holdAtEnd = true;
  return field;
}

void RecordForm::editTextField(FieldInput& field, int x, int y) {
  useSelectColours();
  if (!formEditable) {
    writeValue(field.text, x, y);
    platform::moveCursor(x, y);
    waitKey();
  } else {
    for (;;) {
      editor.editExitKeys = kFieldExitKeys;
      editor.controlExitKeys = fieldControlExitKeys();
      editor.viewWidth = platform::windowRight() - platform::windowLeft() + 1 - x;
      const std::string result = editor.lineInput(field.text, x, y, fieldWidth);
      if (!editor.inputEscaped) {
        field.changed = field.changed || editor.textEdited || result != field.original;
        field.text = result;
        break;
      }
      if (editor.escapedText == field.original) {  // nothing changed: a plain Escape
        field.text = field.original;
        field.changed = false;
        break;
      }
      const std::string typed = editor.escapedText;  // the box runs the editor too
      const SaveAnswer answer = askSaveChanges();
      drawForm();
      useSelectColours();
      if (answer == SaveAnswer::kBackToField) {
        field.text = typed;
        field.changed = true;
        continue;
      }
      if (answer == SaveAnswer::kSave) {
        field.text = typed;
        field.changed = true;
        leaveAfterSave = true;
        endForm(true);
      } else {
        field.text = field.original;
        field.changed = false;
        endForm(false);
      }
      lastKey = kKeyEscape;
      extendedKey = false;
      break;
    }
  }
}

// After a refused text: the form does not end, and the field is edited again.
void RecordForm::refuseFieldText() {
  refuse();
  leaveAfterSave = false;
  formDone_ = false;
  formAnswer_ = false;
}

void RecordForm::editDateField(FieldInput& field, int x, int y) {
  field.original = field.text = areas::dayToDateText(areas::dateTextToDay(field.text));
  fieldWidth = static_cast<int>(field.text.size());
  editor.templateMode = true;
  for (;;) {
    editTextField(field, x, y);
    if (!formEditable || !field.changed) break;
    if (isBlankDate(field.text)) break;  // stored as no date
    const DayNumber day = areas::dateTextToDay(field.text);
    if (day > 0) {
      field.text = areas::dayToDateText(day);
      break;
    }
    refuseFieldText();
  }
  editor.templateMode = false;
}

void RecordForm::editLogicalField(FieldInput& field, int x, int y) {
  if (field.text.empty()) field.original = field.text = "F";
  for (;;) {
    editTextField(field, x, y);
    if (!formEditable || !field.changed) return;
    if (isYesAnswer(field.text)) {
      field.text = "T";
      return;
    }
    if (isNoAnswer(field.text)) {
      field.text = "F";
      return;
    }
    refuseFieldText();
  }
}

void RecordForm::editNumericField(FieldInput& field, int n, int x, int y) {
  const int decimals = areas::fieldDec(n);
  if (field.text.empty()) field.original = field.text = realToText(0, fieldWidth, decimals);
  for (;;) {
    editTextField(field, x, y);
    if (!formEditable || !field.changed) return;
    double value = 0;
    if (readReal(trimRight(field.text), value)) {
      const std::string formatted = realToText(value, fieldWidth, decimals);
      if (static_cast<int>(formatted.size()) <= fieldWidth) {
        field.text = formatted;
        return;
      }
    }
    refuseFieldText();
  }
}

void RecordForm::storeField(int n, const FieldInput& field) {
  const std::string name = areas::fieldName(n);
  const std::string before = areas::getField(name);
  std::string value = field.text;
  if (areas::fieldType(n) == 'D') {
    const DayNumber day = areas::dateTextToDay(field.text);
    value = day > 0 ? dayToStored(day) : std::string(8, ' ');
  }
  areas::putField(n, value);
  if (areas::getField(name) != before) recordChanged = true;
}

RecordForm::SaveAnswer RecordForm::askSaveChanges() {
  platform::setWindow(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  setColours(kBoxColours.normalFg, kBoxColours.accentFg, kBoxColours.background, kBoxColours.selectFg,
             kBoxColours.selectBg);
  useNormalColours();
  platform::clearWindow();
  drawBox("");
  platform::moveCursor(1, 1);
  platform::writeText(" Record has been modified!");
  platform::moveCursor(1, 2);
  platform::writeText(" Save before exit? ");

  const bool holdWas = editor.holdAtEnd, templateWas = editor.templateMode;
  editor.holdAtEnd = false;  // one letter answers at once
  editor.templateMode = false;
  editor.viewWidth = 0;
  SaveAnswer answer;
  for (;;) {
    editor.editExitKeys = kBoxExitKeys;  // F10 answers as Enter does; F1 and F9 mean nothing here
    const std::string typed = editor.lineInput("Y", 21, 2, 1);
    if (editor.inputEscaped) {
      answer = SaveAnswer::kBackToField;
      break;
    }
    if (isYesAnswer(typed)) {
      answer = SaveAnswer::kSave;
      break;
    }
    if (isNoAnswer(typed)) {
      answer = SaveAnswer::kDiscard;
      break;
    }
    refuse();
  }
  editor.holdAtEnd = holdWas;
  editor.templateMode = templateWas;
  return answer;
}

}  // namespace dbf
