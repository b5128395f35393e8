/*
 * Builds a field's screen text in two steps: fieldDisplayText turns the raw record bytes into
 * words, and alignedDisplayText pads them to a width picked by type. Null is tested first, then
 * the typed binary fields, then binary memos, so the stored bytes are read as plain characters
 * only when none of these applies.
 */
#include "app/field_display.h"

#include "areas/work_areas.h"
#include "dbf/field_value.h"
#include "util/dates.h"
#include "util/text.h"

namespace dbf {

bool namesMemo(std::string_view stored) { return memoBlockNumber(stored) > 0; }

std::string fieldDisplayText(const FieldDescriptor& field, const uint8_t* record) {
  // FoxPro's binary types and null values read as the engine decodes them.
  if (isNullValue(field, record)) return std::string(kNullText);
  if (isTypedField(field)) return typedValueText(field, record);
  // The offset must already count the deletion mark, since nothing is added for it here.
  const std::string stored(reinterpret_cast<const char*>(record) + field.offset, field.length);
  if (isBinaryMemoField(field)) return std::string(namesMemo(stored) ? kMemoMarker : kNoMemoMarker);
  switch (field.type) {
    case 'C':
    case 'L': return trimRight(stored);
    case 'N':
    case 'F': return trimLeft(trimRight(stored));
    case 'D': {
      const std::string text = trimRight(stored);
      if (text.empty()) return {};
      const DayNumber day = areas::dateTextToDay(text);
      return day > 0 ? areas::dayToDateText(day) : text;
    }
    case 'M': return std::string(namesMemo(stored) ? kMemoMarker : kNoMemoMarker);
    default: return trimRight(stored);
  }
}

int typedDisplayWidth(const FieldDescriptor& field) {
  switch (field.type) {
    case 'I':
    // Eleven characters hold the longest 32-bit value, -2147483648 with its sign.
    case '+': return 11;
    case 'Y': return 20;
    case 'B':
    case 'O': return 24;
    case 'T':
    case '@': return 23;
    case '0':
    case 'Q': return field.length * 2;
    default: return field.length;
  }
}

bool rightAlignedType(const FieldDescriptor& field) {
  return isTypedField(field) && field.type != 'T' && field.type != '@' && field.type != 'V' && field.type != 'Q' &&
         field.type != '0';
}

std::string alignedDisplayText(const FieldDescriptor& field, const uint8_t* record) {
  const std::string text = fieldDisplayText(field, record);
  int width = field.length;
  // Measuring a formatted day makes the width follow the date format in force, not the eight bytes
  // stored.
  if (field.type == 'D') width = static_cast<int>(areas::dayToDateText(0).size());
  if (field.type == 'M' || isBinaryMemoField(field)) width = static_cast<int>(kMemoMarker.size());
  // Set last so that a typed field's width wins, matching the order of tests in fieldDisplayText.
  if (isTypedField(field)) width = typedDisplayWidth(field);
  if (field.type == 'N' || field.type == 'F' || rightAlignedType(field)) return padLeft(text, width);
  return padRight(text, width);
}

}  // namespace dbf
