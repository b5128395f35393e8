// The input of one field of the record form, chosen by the field's type: a plain line input for character
// fields, a digit template for dates, one letter for logicals, a number that is read back and formatted,
// and (memo_field.cpp) the memo editor. FoxPro's binary numbers and date-times are typed as text and
// stored as their bytes; a field whose null bit is set starts empty, and a value stored into it clears
// the bit. Fields no input writes (system, autoincrement, OLE, picture, blob, varchar, varbinary) are not
// form fields (record_form_keys.cpp): the cursor passes over them. While an input runs the field shows in the selection colours.
//
// An input starts from what the record holds (a blank number or logical starts blank). A field is stored
// back only when the user typed into it. What an input refuses (a date that does not exist, a letter no
// logical takes, a text that is no number or does not fit the field) beeps, says why on the status line,
// and is edited again from what was typed; Escape always gives the stored text back.
//
// Escape after a change opens the " Save before exit? " box: yes keeps what was typed and ends the form
// for the record to be saved, no ends the form without saving, Escape goes back to the field.
#include <algorithm>
#include <string_view>

#include "app/field_display.h"
#include "app/number_fit.h"
#include "app/record_form.h"
#include "areas/work_areas.h"
#include "dbf/field_value.h"
#include "platform/console.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "ui/view.h"
#include "util/dates.h"
#include "util/text.h"

namespace dbf {

namespace {

namespace key = platform::key;

bool startsWithOneOf(const std::string& text, std::string_view letters) {
  return !text.empty() && letters.find(text[0]) != std::string_view::npos;
}

bool isBlankDate(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void refuse() { beep(kBeepMilliseconds, kBeepHertz); }

// The day a typed date stands for, 0 when none. With four-digit years shown, a date typed with two
// ("01/02/03") takes the century the date rules give two-digit years.
DayNumber typedDay(const std::string& text) {
  const DayNumber day = areas::dateTextToDay(text);
  if (day > 0 || !centuryOn()) return day;
  const std::string shortened = trimRight(text);
  setCenturyOn(false);
  const bool twoDigitYear = shortened.size() == dateTemplate().size();
  const DayNumber twoDigit = twoDigitYear ? textToDay(shortened) : kNoDate;
  setCenturyOn(true);
  return twoDigit > 0 ? twoDigit : 0;
}

}  // namespace

bool RecordForm::isYesAnswer(const std::string& answer) { return startsWithOneOf(answer, "TYty"); }
bool RecordForm::isNoAnswer(const std::string& answer) { return startsWithOneOf(answer, "FNfn"); }

RecordForm::FieldInput RecordForm::editField(int n) {
  FieldInput field;
  field.original = field.text = trimRight(areas::getFieldAt(n));
  const AreaTable& table = areas::currentTable();
  const FieldDescriptor* descriptor =
      n >= 1 && n <= static_cast<int>(table.fields.size()) ? &table.fields[static_cast<size_t>(n) - 1] : nullptr;
  if (descriptor && isNullValue(*descriptor, table.recordBuffer.data())) field.original = field.text = "";
  if (descriptor && isTypedField(*descriptor)) {
    editTypedField(field, n);
  } else switch (areas::fieldType(n)) {
    case 'C': editTextField(field, n); break;
    case 'D': editDateField(field, n); break;
    case 'L': editLogicalField(field, n); break;
    case 'N':
    case 'F': editNumericField(field, n); break;
    case 'M': editMemoField(n); break;
    default: break;
  }
  resumeInput_ = false;
  if (!statusMessage_.empty()) {  // what a refusal said is no longer news
    statusMessage_.clear();
    drawStatusLine();
  }
  return field;
}

LineInputResult RecordForm::runInput(const std::string& text, int width, int column, bool templateMode,
                                     bool holdAtEnd) {
  LineInput input;
  input.text = text;
  input.x = column;
  input.y = lineOf(field_);
  input.width = width;
  input.viewWidth = platform::screenColumns() - column;
  input.templateMode = templateMode;
  input.holdAtEnd = holdAtEnd;
  input.continueText = resumeInput_;  // after a refusal: on from what was typed
  input.exitKeys = fieldExitKeys();
  input.page = areas::currentTable().codePage.page;
  resumeInput_ = false;
  inputColumn_ = column;
  useSelectColours();
  LineInputResult result = editor_.run(input);
  inputPrefix_.clear();
  endKey_ = result.key;
  drawField(field_, lineOf(field_));  // as it now stands, without the highlight
  return result;
}

void RecordForm::editTextField(FieldInput& field, int n) {
  int width = field.text.size() > areas::fieldLen(n) ? static_cast<int>(field.text.size()) : areas::fieldLen(n);
  const AreaTable& table = areas::currentTable();
  if (n >= 1 && n <= static_cast<int>(table.fields.size()) && isTypedField(table.fields[static_cast<size_t>(n) - 1]))
    width = std::max(width, typedDisplayWidth(table.fields[static_cast<size_t>(n) - 1]));
  if (!editable_) {
    // Display: the value highlighted until a key, which then acts as the end of an input.
    highlightField_ = true;
    drawField(n, lineOf(n));
    endKey_ = nextKey();
    highlightField_ = false;
    drawField(n, lineOf(n));
    return;
  }
  for (;;) {
    const LineInputResult result = runInput(field.text, width, kValueColumn, templateInput_, false);
    if (!result.escaped) {
      field.changed = field.changed || result.edited || result.text != field.original;
      field.text = result.text;
      return;
    }
    if (result.escapedText == field.original) {  // nothing changed: a plain Escape
      field.text = field.original;
      field.changed = false;
      return;
    }
    const std::string typed = result.escapedText;
    shownInput_ = typed;  // under the box, the field shows what was typed
    const SaveAnswer answer = askSaveChanges();
    shownInput_.reset();
    draw();
    if (answer == SaveAnswer::kBackToField) {
      field.text = typed;
      field.changed = true;
      resumeInput_ = true;
      continue;
    }
    if (answer == SaveAnswer::kSave) {
      field.text = typed;
      field.changed = true;
      outcome_.leave = true;
      endForm(true);
    } else {
      field.text = field.original;
      field.changed = false;
      endForm(false);
    }
    endKey_ = key::kEscape;
    return;
  }
}

// After a refused text: the form does not end, and the field is edited again from what was typed.
void RecordForm::refuseFieldText() {
  refuse();
  resumeInput_ = true;
  outcome_.leave = false;
  formDone_ = false;
  outcome_.moveOn = false;
}

void RecordForm::editDateField(FieldInput& field, int n) {
  field.original = field.text = areas::dayToDateText(areas::dateTextToDay(field.text));
  templateInput_ = true;
  for (;;) {
    editTextField(field, n);
    if (!editable_ || !field.changed) break;
    if (isBlankDate(field.text)) break;  // stored as no date
    const DayNumber day = typedDay(field.text);
    if (day > 0) {
      field.text = areas::dayToDateText(day);
      break;
    }
    showStatusMessage(trimRight(field.text) + " is not a date.");
    refuseFieldText();
  }
  templateInput_ = false;
}

void RecordForm::editLogicalField(FieldInput& field, int n) {
  for (;;) {
    editTextField(field, n);
    if (!editable_ || !field.changed) return;
    if (isYesAnswer(field.text)) {
      field.text = "T";
      return;
    }
    if (isNoAnswer(field.text)) {
      field.text = "F";
      return;
    }
    showStatusMessage("Type T or Y for true, F or N for false.");
    refuseFieldText();
  }
}

void RecordForm::editNumericField(FieldInput& field, int n) {
  const int width = areas::fieldLen(n);
  const int decimals = areas::fieldDec(n);
  for (;;) {
    editTextField(field, n);
    if (!editable_ || !field.changed) return;
    const NumberFit fit = fitNumber(trimLeft(trimRight(field.text)), width, decimals);
    if (fit.fits) {
      field.text = fit.text;
      return;
    }
    showStatusMessage(fit.why);
    refuseFieldText();
  }
}

void RecordForm::storeField(int n, const FieldInput& field) {
  AreaTable& table = areas::currentTable();
  if (n < 1 || n > static_cast<int>(table.fields.size())) return;
  const FieldDescriptor& f = table.fields[static_cast<size_t>(n) - 1];
  const std::string before = areas::getFieldAt(n);
  const bool wasNull = isNullValue(f, table.recordBuffer.data());
  std::string value = field.text;
  if (areas::fieldType(n) == 'D') {
    const DayNumber day = areas::dateTextToDay(field.text);
    value = day > 0 ? dayToStored(day) : std::string(8, ' ');
  }
  if (isTypedField(f)) storeTypedValue(f, table.recordBuffer.data(), value);  // checked by the input
  else areas::putField(n, value);
  setNullValue(f, table.recordBuffer.data(), false);  // a value typed into the field: no longer null
  if ((areas::getFieldAt(n) != before || wasNull) && n < static_cast<int>(typed_.size()))
    typed_[static_cast<size_t>(n)] = true;
}

void RecordForm::editTypedField(FieldInput& field, int n) {
  const AreaTable& table = areas::currentTable();
  const FieldDescriptor f = table.fields[static_cast<size_t>(n) - 1];
  const bool wasNull = isNullValue(f, table.recordBuffer.data());
  field.original = field.text = wasNull ? std::string() : typedValueText(f, table.recordBuffer.data());
  for (;;) {
    editTextField(field, n);
    if (!editable_ || !field.changed) return;
    std::vector<uint8_t> trial = table.recordBuffer;
    if (storeTypedValue(f, trial.data(), field.text)) return;
    const char* what = f.type == 'I' ? "a whole number from -2147483648 to 2147483647"
                       : f.type == 'Y' ? "an amount with at most 4 decimals"
                       : f.type == 'T' ? "a date and time as YYYY-MM-DD HH:MM:SS"
                                       : "a number";
    showStatusMessage(trimRight(field.text) + " is not " + what + ".");
    refuseFieldText();
  }
}


// The box, centred: " Record has been modified!" and " Save before exit? " with a one-letter answer.
RecordForm::SaveAnswer RecordForm::askSaveChanges() {
  constexpr int kWidth = 30, kHeight = 6;
  LineEditor answerEditor;
  auto drawBoxOnly = [] {
    const int left = (platform::screenColumns() - kWidth) / 2;
    const int top = (platform::screenLines() - kHeight) / 2 + 1;
    platform::setWindow(left, top, left + kWidth - 1, top + kHeight - 1);
    usePreset(colours::kDialog);
    platform::clearWindow();
    drawBox("");
    platform::moveCursor(1, 1);
    platform::writeText(" Record has been modified!");
    platform::moveCursor(1, 2);
    platform::writeText(" Save before exit? ");
  };
  ViewScope view([&] {
    drawBoxOnly();
    if (answerEditor.running()) {
      useNormalColours();
      answerEditor.moveTo(21, 2, 0);
      answerEditor.draw();
    }
  });
  drawBoxOnly();
  for (;;) {
    LineInput input;
    input.text = "Y";
    input.x = 21;
    input.y = 2;
    input.width = 1;
    input.holdAtEnd = false;  // one letter answers at once
    input.exitKeys = {key::functionKey(10)};  // F10 answers as Enter does; F1 and F9 mean nothing here
    const LineInputResult result = answerEditor.run(input);
    if (result.escaped) return SaveAnswer::kBackToField;
    if (isYesAnswer(result.text)) return SaveAnswer::kSave;
    if (isNoAnswer(result.text)) return SaveAnswer::kDiscard;
    refuse();
  }
}

}  // namespace dbf
