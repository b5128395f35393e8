#include "app/field_display.h"

#include "areas/work_areas.h"
#include "util/dates.h"
#include "util/text.h"

namespace dbf {

bool namesMemo(std::string_view stored) {
  const std::string block = trimLeft(trimRight(std::string(stored)));
  return !block.empty() && block != "0" && textToLong(block) > 0;
}

std::string fieldDisplayText(const FieldDescriptor& field, const uint8_t* record) {
  const std::string stored(reinterpret_cast<const char*>(record) + field.offset, field.length);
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

std::string alignedDisplayText(const FieldDescriptor& field, const uint8_t* record) {
  const std::string text = fieldDisplayText(field, record);
  int width = field.length;
  if (field.type == 'D') width = static_cast<int>(areas::dayToDateText(0).size());
  if (field.type == 'M') width = static_cast<int>(kMemoMarker.size());
  if (field.type == 'N' || field.type == 'F') return padLeft(text, width);
  return padRight(text, width);
}

}  // namespace dbf
