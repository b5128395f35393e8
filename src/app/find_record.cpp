// Finding a record by its key: the prompt, and the search in the active index.
#include "app/find_record.h"

#include <algorithm>

#include "areas/work_areas.h"
#include "index/numeric_key.h"
#include "platform/console.h"
#include "ui/screen.h"
#include "util/dates.h"
#include "util/text.h"

namespace dbf {

namespace {

const std::string kPrompt = "Find: ";
constexpr int kPromptColumn = 2;

}  // namespace

std::string askForKey(int line) {
  const int width = platform::windowRight() - platform::windowLeft() + 1;
  const int inputColumn = kPromptColumn + static_cast<int>(kPrompt.size());
  const int room = std::max(width - inputColumn, 1);
  std::string text;
  useSelectColours();
  while (true) {
    platform::moveCursor(kPromptColumn, line);
    platform::writeText(kPrompt + padRight(text, room - 1));
    platform::moveCursor(inputColumn + static_cast<int>(text.size()), line);
    getKey();
    if (extendedKey) {
      beep(kBeepMilliseconds, kBeepHertz);
    } else if (lastKey == kKeyEnter) {
      break;
    } else if (lastKey == kKeyEscape) {
      text.clear();
      break;
    } else if (lastKey == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (lastKey >= 32 && static_cast<int>(text.size()) < room - 1) {
      text.push_back(static_cast<char>(lastKey));
    } else {
      beep(kBeepMilliseconds, kBeepHertz);
    }
  }
  useNormalColours();
  return text;
}

int32_t findKeyRecord(const std::string& typed) {
  TableIndex* index = areas::currentTable().master();
  if (index == nullptr || typed.empty()) return 0;
  std::string key = typed;
  switch (index->keyType()) {
    case 'N': {
      key = trimLeft(trimRight(typed));
      uint8_t bytes[kNumericKeyBytes];
      if (key.empty() || encodeNumber(key, bytes) != 0) return 0;
      break;
    }
    case 'D': {
      DayNumber day = textToDay(trimLeft(trimRight(typed)));
      if (day <= 0) return 0;
      key = dayToStored(day);  // both kinds of date index take the stored digits
      break;
    }
    default:
      break;
  }
  return index->findOrStay(key);
}

bool findRecordByKey(const std::string& typed) {
  const int32_t recNo = findKeyRecord(typed);
  if (recNo == 0) return false;
  areas::currentTable().goTo(recNo);  // a record number reads that record; the index stays on its entry
  return true;
}

}  // namespace dbf
