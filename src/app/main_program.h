// The program's spine: start-up of every layer in a fixed order, the main screen, and the loop over the
// menu bar on line 25 with its six commands, until " Quit".
//
// State is process-wide, as the screens share it: the chosen table and index names and the menu list.
// The menu list is created at start-up and disposed at shutdown; the exit hooks that the layers
// install at start-up run after runProgram returns (main runs them, also after a run-time error).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lists/paged_list.h"

namespace dbf {

// Command numbers: the tags of the menu items; 0 when the menu bar was left with Escape.
enum Command : int32_t {
  kCommandNone = 0,
  kCommandFile = 1,
  kCommandIndex = 2,
  kCommandEdit = 3,
  kCommandAppend = 4,
  kCommandBrowse = 5,
  kCommandQuit = 6,
};

// The chosen table and index, as paths without their extensions; empty when none is chosen.
extern std::string activeFile;
extern std::string indexFile;
// The menu bar's items (width 8, insertion order).
extern std::unique_ptr<PagedList> mainMenu;

// Starts every layer in order, clears the screen to blue and builds the menu.
void startUp();
// The main area: whole-screen window, yellow on blue, cleared, with the chosen names centred.
void drawMainScreen();
// Creates mainMenu with the six commands in tag order.
void buildMainMenu();
// Runs the menu bar on line 25 from " File"; answers the chosen command, or 0 after Escape.
int32_t chooseCommand();
// Carries out one command (Quit and 0 do nothing here).
void carryOutCommand(int32_t command);
// Disposes the menu and closes every table.
void shutDown();

// Start-up, the main loop until Quit, shutdown; answers the exit status (0).
int runProgram();

}  // namespace dbf
