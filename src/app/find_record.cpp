// Finding a record by its key: the prompt, and the search in the active index.
#include "app/find_record.h"

#include <algorithm>

#include "areas/work_areas.h"
#include "index/numeric_key.h"
#include "platform/console.h"
#include "ui/line_input.h"
#include "ui/screen.h"
#include "ui/view.h"
#include "util/dates.h"
#include "util/text.h"

namespace dbf {

namespace {

const std::string kPrompt = "Find: ";
constexpr int kPromptColumn = 2;
// The first column after the prompt: 2 + 6 characters of "Find: " = 8.
int inputColumn() { return kPromptColumn + static_cast<int>(kPrompt.size()); }

}  // namespace

// Runs the line editor until Enter or Escape. The drawing code is also handed to a ViewScope, so
// the prompt can be drawn again while the editor is running; it therefore asks for the screen size
// each time. The first draw comes before run(), when there is no input to draw yet.
std::string askForKey(const CodePage* page) {
  LineEditor editor;
  auto draw = [&] {
    const int line = platform::screenLines();
    const int width = platform::screenColumns();
    platform::setWindow(1, 1, width, line);
    useSelectColours();
    platform::moveCursor(kPromptColumn, line);
    // At 80 columns this writes 71 blanks, columns 8 to 78. The max matters on a very narrow
    // screen: a negative count cast to size_t would become a huge length.
    platform::writeText(kPrompt + std::string(static_cast<size_t>(std::max(width - inputColumn() - 1, 0)), ' '));
    if (editor.running()) {
      editor.moveTo(inputColumn(), line, width - inputColumn() - 1);
      editor.draw();
    }
  };
  ViewScope view(draw);
  draw();
  LineInput input;
  input.x = inputColumn();
  input.y = platform::screenLines();
  input.width = kMaxTextLength;
  input.page = page;
  input.viewWidth = platform::screenColumns() - inputColumn() - 1;
  for (;;) {
    const LineInputResult result = editor.run(input);
    if (result.escaped || result.key == platform::key::kEnter) {
      useNormalColours();
      return result.escaped ? std::string() : result.text;
    }
    beep(kBeepMilliseconds, kBeepHertz);  // only Enter and Escape end the prompt
    // The next run starts from the text typed so far, so a stray key costs the user nothing.
    input.text = result.text;
    input.continueText = true;
  }
}

int32_t findKeyRecord(const std::string& typed) {
  TableIndex* index = areas::currentTable().master();
  if (index == nullptr || typed.empty()) return 0;
  std::string key = typed;
  switch (index->keyType()) {
    case 'N': {
      key = trimLeft(trimRight(typed));
      uint8_t bytes[kNumericKeyBytes];
      // The encoded bytes are not used further: encoding only tests that the text is a number the
      // key can hold, and the search gets the trimmed text.
      if (key.empty() || encodeNumber(key, bytes) != 0) return 0;
      break;
    }
    case 'D': {
      DayNumber day = textToDay(trimLeft(trimRight(typed)));
      if (day <= 0) return 0;
      key = dayToStored(day);  // both kinds of date index take the stored digits
      break;
    }
    // Character keys are searched untrimmed, so blanks typed before or after the text count in the
    // match.
    default:
      break;
  }
  return index->findOrStay(key);
}

bool findRecordByKey(const std::string& typed) {
  // The table moves only after a hit; 0 can mean "none" because record numbers start at 1.
  const int32_t recNo = findKeyRecord(typed);
  if (recNo == 0) return false;
  areas::currentTable().goTo(recNo);  // a record number reads that record; the index stays on its entry
  return true;
}

}  // namespace dbf
