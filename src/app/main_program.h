// MainProgram: the program's spine. Start-up of every layer in a fixed order, the main screen, and the
// loop over the menu bar on the screen's last line with its six commands (" File", " Index", " Edit",
// " Append", " Browse", " Quit") until Quit.
//
// The main screen uses the whole window: the chosen names centred on it whatever its size, the menu bar
// on the last line. It is the bottom view of the whole run (ui/view.h): after a change of the window's
// size it is drawn first, under whatever screen is on top.
//
// The object holds the state the screens share: the chosen table and index names, the menu list, the
// record form (which Edit, Append and Browse all run) and the run's answers about the indexes kept
// current (IndexUpkeep). Tests build one over the in-memory console.
// Each command lives in a file of its own: file_commands.cpp (File, Index), record_commands.cpp (Edit,
// Append), browse_command.cpp (Browse).
//
// Lifetime: the process-wide layers (data files, dates, paged lists, work areas) start once per
// startUp(); the menu list lives from startUp() to shutDown(). The exit hooks that the layers install
// run after run() returns (main runs them, also after a run-time error).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/index_upkeep.h"
#include "app/record_form.h"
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

class MainProgram {
 public:
  MainProgram() = default;
  MainProgram(const MainProgram&) = delete;
  MainProgram& operator=(const MainProgram&) = delete;

  // Starts every layer in order, clears the screen to blue, builds the menu and selects area 1:
  // startEngine() then startScreen().
  void startUp();
  // The layers in order (data files, dates, paged lists, console toolkit, work areas, form flags), no
  // table chosen, area 1 selected. Draws nothing: a table named on the command line opens after this
  // and before the terminal is taken over.
  void startEngine();
  // The screen's part of start-up: the screen cleared to blue and the menu built.
  void startScreen();
  // The main area: whole-screen window, yellow on blue, cleared, with the chosen names centred: the
  // table, the order index with how many more are kept current ("(+2 kept)"), and the indexes of the
  // table the user chose not to keep ("Not Kept:"). At 80 x 25 the labels start in column 34 on lines
  // 10, 13 and 16; a larger screen moves them to its middle.
  void drawMainScreen();
  // The menu bar on the last line, nothing highlighted (the main screen under the screens of commands).
  void drawMenuBar();
  // Creates mainMenu with the six commands in tag order.
  void buildMainMenu();
  // Runs the menu bar on the last line from " File"; answers the chosen command, or 0 after Escape.
  int32_t chooseCommand();
  // Carries out one command (Quit and 0 do nothing here).
  void carryOutCommand(int32_t command);
  // The main loop: main screen, menu bar, command, until Quit.
  void commandLoop();
  // Disposes the menu and closes every table.
  void shutDown();
  // Start-up, the main loop until Quit, shutdown; answers the exit status (0).
  int run();
  // What run() does after startEngine(): startScreen(), the main loop until Quit, shutdown.
  int runScreens();

  // --- The commands ---
  void chooseTable();    // File: the file dialog, then the table opens in work area 1
  void chooseIndex();    // Index: the file dialog over the table's directory, then the index is used
  void editRecords();    // Edit: the record form over the table's records
  void appendRecords();  // Append: blank forms appended one by one
  void browseRecords();  // Browse: the grid view

  // The table (and indexes) named on the command line, opened as if chosen with File (and Index: the
  // first index is the order, the others are kept current too); a name not starting with "/" is taken
  // from the current directory. A file that cannot be opened ends the program with its run-time error,
  // as no screen is shown yet.
  void openNamedFiles(const std::string& table, const std::vector<std::string>& indexes);
  void openNamedFiles(const std::string& table, const std::string& index) {
    openNamedFiles(table, index.empty() ? std::vector<std::string>() : std::vector<std::string>{index});
  }
  // Opens the table at `path` (the whole path, extension included) in work area 1 and makes it the
  // chosen table, without an index. Throws the RuntimeError of a table that cannot be opened, leaving
  // none chosen and area 1 empty.
  void openTable(const std::string& path);
  // Puts the index at `path` (whole) into use for the chosen table; "" closes the indexes. Throws the
  // RuntimeError of an index that cannot be opened, leaving none chosen and the table in natural order.
  void openIndex(const std::string& path);
  // Opens the index at `path` (whole) besides those open and keeps it current without changing the
  // order; one already open is left as it is. Throws the RuntimeError of an index that cannot be opened.
  void keepIndex(const std::string& path);

  // The "Index File:" lines: the order (or "natural order") and the number of indexes kept besides it.
  void drawIndexNames(const std::string& order, int kept);

  // The chosen table and index as shown on the main screen: paths without their ".dbf" / ".ndx"
  // extension; empty when none is chosen.
  std::string activeFile;
  std::string indexFile;
  // The menu bar's items (width 8, insertion order).
  std::unique_ptr<PagedList> mainMenu;
  // The record form that Edit, Append and Browse share.
  RecordForm form;
  // The indexes beside the table asked about before the first write, and the answers.
  IndexUpkeep indexUpkeep;
};

}  // namespace dbf
