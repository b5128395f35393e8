#include "app/main_program.h"

#include <algorithm>

#include "areas/work_areas.h"
#include "base/data_file.h"
#include "base/runtime_error.h"
#include "platform/console.h"
#include "platform/test_hooks.h"
#include "ui/colours.h"
#include "ui/menu.h"
#include "ui/name_text.h"
#include "ui/screen.h"
#include "ui/view.h"
#include "util/dates.h"

namespace dbf {

namespace {

struct MenuCommand {
  Command tag;
  const char* text;
};

constexpr MenuCommand kCommands[] = {
    {kCommandFile, " File"},     {kCommandIndex, " Index"},   {kCommandEdit, " Edit"},
    {kCommandAppend, " Append"}, {kCommandBrowse, " Browse"}, {kCommandQuit, " Quit"},
};

constexpr int kMenuItemWidth = 8;

// The main screen's names sit around the screen's middle: at 80 x 25 the labels start in column 34 on
// lines 10, 13 and 16 and each name is centred on the line below its label (at column 40 - length div 2).
constexpr int kLabelOffset = 6;      // labels start this far left of the middle column
constexpr int kActiveLine = 10;      // at 25 lines
constexpr int kIndexLine = 13;
constexpr int kNotKeptLine = 16;

int middleColumn() { return platform::screenColumns() / 2; }
// A line of the 25-line layout moved down by half of what the screen has more.
int layoutLine(int line) { return line + (platform::screenLines() - 25) / 2; }

void writeLabel(const std::string& label, int line) {
  platform::moveCursor(middleColumn() - kLabelOffset, layoutLine(line));
  platform::writeText(label);
}

// A name (UTF-8) centred on its line, starting at the middle column less half its length; one too long
// for the line is cut in the middle with a mark.
void writeCentred(const std::string& name, int line) {
  const int columns = platform::screenColumns();
  const std::u32string shown = pathText(name, columns);
  platform::moveCursor(std::max(middleColumn() - static_cast<int>(shown.size()) / 2, 1), layoutLine(line));
  platform::writeUnicode(shown);
}

}  // namespace

void MainProgram::startUp() {
  startEngine();
  startScreen();
}

void MainProgram::startEngine() {
  DataFile::initLayer();
  initDateSettings();
  // Dates are shown and typed with four-digit years, so that no edit can move a date to another century.
  setCenturyOn(true);
  PagedList::initLayer();
  initConsole();
  areas::initWorkAreas();
  indexUpkeep = IndexUpkeep();
  form.indexUpkeep = &indexUpkeep;
  activeFile.clear();
  indexFile.clear();
  areas::selectArea(1);
}

void MainProgram::startScreen() {
  platform::setBackground(1);
  platform::clearWindow();
  buildMainMenu();
}

void MainProgram::drawMainScreen() {
  platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
  usePreset(colours::kMain);
  platform::clearWindow();
  if (!activeFile.empty()) {
    writeLabel("Active File:", kActiveLine);
    writeCentred(activeFile, kActiveLine + 1);
  }
  if (activeFile.empty()) {
    if (!indexFile.empty()) drawIndexNames(indexFile, 0);
    return;
  }
  // The order index and how many more are kept current; then those the user chose not to keep.
  const std::vector<std::string> open = openIndexPaths();
  AreaTable* table = areas::areaTable(areas::currentArea());
  const bool ordered = table != nullptr && table->master() != nullptr;
  const int kept = static_cast<int>(open.size()) - (ordered ? 1 : 0);
  // (After "No Files" in the Index dialog the order index stays in use unnamed.)
  const std::string order = !indexFile.empty() ? indexFile : ordered ? "" : "natural order";
  if (!indexFile.empty() || kept > 0) drawIndexNames(order, kept);
  const std::vector<std::string> notKept = indexUpkeep.notKept();
  if (!notKept.empty()) {
    std::string names;
    for (const std::string& path : notKept) names += (names.empty() ? "" : "  ") + path.substr(path.rfind('/') + 1);
    writeLabel("Not Kept:", kNotKeptLine);
    writeCentred(names, kNotKeptLine + 1);
  }
}

void MainProgram::drawIndexNames(const std::string& order, int kept) {
  writeLabel("Index File:", kIndexLine);
  const std::string count = "(+" + std::to_string(kept) + " kept)";
  writeCentred(kept == 0 ? order : order.empty() ? count : order + " " + count, kIndexLine + 1);
}

void MainProgram::drawMenuBar() {
  if (mainMenu) MenuBar(*mainMenu, colours::kMenuBar).draw();
}

void MainProgram::buildMainMenu() {
  mainMenu = std::make_unique<PagedList>(kMenuItemWidth, kInsertionOrder);
  for (const MenuCommand& c : kCommands) mainMenu->add(c.tag, c.text);
}

int32_t MainProgram::chooseCommand() {
  const Choice choice = MenuBar(*mainMenu, colours::kMenuBar).run(1);
  return choice.chosen ? choice.tag : kCommandNone;
}

void MainProgram::carryOutCommand(int32_t command) {
  // Test hook of the real binary: a run-time error as soon as a command is chosen.
  if (auto forced = platform::forcedRuntimeError(); forced && command != kCommandNone)
    raiseRuntimeError(forced->code, forced->info, forced->file);

  if (command == kCommandFile) {
    chooseTable();
    return;
  }
  if (activeFile.empty()) return;  // the other commands need a chosen table
  switch (command) {
    case kCommandIndex: chooseIndex(); break;
    case kCommandEdit: editRecords(); break;
    case kCommandAppend: appendRecords(); break;
    case kCommandBrowse: browseRecords(); break;
    default: break;  // 0 (Escape) and Quit
  }
}

void MainProgram::commandLoop() {
  int32_t command;
  do {
    drawMainScreen();
    command = chooseCommand();
    carryOutCommand(command);
  } while (command <= kCommandBrowse);
}

void MainProgram::shutDown() {
  mainMenu.reset();
  areas::closeAll();
}

int MainProgram::run() {
  startEngine();
  return runScreens();
}

int MainProgram::runScreens() {
  startScreen();
  {
    // The bottom view for the whole run: after a change of size the main screen is drawn first, under
    // whatever screen is on top of it.
    ViewScope mainScreen([this] {
      drawMainScreen();
      drawMenuBar();
    });
    commandLoop();
  }
  shutDown();
  return 0;
}

}  // namespace dbf
