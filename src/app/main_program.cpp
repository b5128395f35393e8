#include "app/main_program.h"

#include <algorithm>

#include "areas/work_areas.h"
#include "base/data_file.h"
#include "base/runtime_error.h"
#include "platform/console.h"
#include "platform/test_hooks.h"
#include "ui/menu.h"
#include "ui/screen.h"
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

// Colours of the main area and of the menu bar (normal, accent, background, selection fg and bg).
constexpr ColourPreset kMainColours{14, 11, 1, 1, 7};
constexpr ColourPreset kMenuBarColours{14, 15, 4, 1, 7};

void usePreset(const ColourPreset& p) { setColours(p.normalFg, p.accentFg, p.background, p.selectFg, p.selectBg); }

// A name (UTF-8) centred on its line: it starts at column 40 - (length div 2). One too long for that
// shows its end from column 1, where its file name is.
void writeCentred(const std::string& name, int line) {
  const std::string shown = screenTail(name, platform::kScreenColumns);
  platform::moveCursor(std::max(40 - static_cast<int>(shown.size()) / 2, 1), line);
  platform::writeText(shown);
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
  form.resetFlags();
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
  platform::setWindow(1, 1, platform::kScreenColumns, platform::kScreenLines);
  usePreset(kMainColours);
  useNormalColours();
  platform::clearWindow();
  if (!activeFile.empty()) {
    platform::moveCursor(34, 10);
    platform::writeText("Active File:");
    writeCentred(activeFile, 11);
  }
  if (!indexFile.empty()) {
    platform::moveCursor(34, 13);
    platform::writeText("Index File:");
    writeCentred(indexFile, 14);
  }
}

void MainProgram::buildMainMenu() {
  mainMenu = std::make_unique<PagedList>(kMenuItemWidth, kInsertionOrder);
  for (const MenuCommand& c : kCommands) mainMenu->add(c.tag, c.text);
}

int32_t MainProgram::chooseCommand() {
  platform::setWindow(1, platform::kScreenLines, platform::kScreenColumns, platform::kScreenLines);
  usePreset(kMenuBarColours);
  useNormalColours();
  platform::clearWindow();
  int32_t position = 1;
  const ListEntry* chosen = menuBar(*mainMenu, position);
  return chosen != nullptr ? chosen->tag() : kCommandNone;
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
  commandLoop();
  shutDown();
  return 0;
}

}  // namespace dbf
