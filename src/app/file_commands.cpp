// The File and Index commands: the file dialog chooses a table, which opens in work area 1, or the indexes
// for it: Enter chooses the order, the files marked with Space are opened too and kept current; and the
// same for the names given on the command line (the first index the order).
//
// A table or index chosen in the dialog that cannot be opened (damaged, a missing memo file, no
// permission, a key expression the engine cannot compile) is reported in a box with its run-time error's
// two lines, which name the file that could not be used (an index, not its table), and left unchosen,
// and the program goes on. That is the only place where a run-time error is
// caught: closing the table chosen before, and everything after the opening, end the program as always.
#include <string>
#include <vector>

#include "app/main_program.h"
#include "areas/work_areas.h"
#include "base/runtime_error.h"
#include "platform/drives.h"
#include "platform/file_names.h"
#include "ui/file_picker.h"
#include "ui/message_box.h"

namespace dbf {

namespace {

void report(const RuntimeError& e) { showMessage({e.headline(), e.explanation()}); }

// A command-line name as a path from the root: relative names start in the current directory ("./"
// parts dropped), as the dialog's answers do.
std::string fromRoot(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  std::string rest = name;
  while (rest.rfind("./", 0) == 0) rest.erase(0, rest.find_first_not_of('/', 2));
  std::string dir = platform::drives().currentDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + rest;
}

}  // namespace

void MainProgram::openTable(const std::string& path) {
  activeFile.clear();
  indexFile.clear();
  indexUpkeep.lookAgain();
  areas::useTable("");  // the table chosen before goes first; its errors are not the new table's
  if (path.empty()) return;
  areas::useTable(path);  // the whole path: the engine opens a name with its extension as given
  areas::applyPlainCache();
  activeFile = withoutTableExtension(path);
}

void MainProgram::openIndex(const std::string& path) {
  indexFile.clear();
  indexUpkeep.lookAgain();
  areas::useIndex("");  // likewise for the indexes in use
  if (path.empty()) return;
  try {
    areas::useIndex(path);
  } catch (const RuntimeError& e) {
    areas::applyPlainCache();  // no index after all: the table reads as an unindexed one again
    throw asIndexError(e, path);
  }
  indexFile = withoutTableExtension(path);
}

void MainProgram::keepIndex(const std::string& path) {
  if (path.empty() || isOpenIndex(path)) return;
  indexUpkeep.lookAgain();
  try {
    areas::keepIndex(path);
  } catch (const RuntimeError& e) {
    throw asIndexError(e, path);
  }
}

void MainProgram::chooseTable() {
  FilePicker picker;
  const std::string answer = picker.selectFile("", "*.DBF", true);
  drawMainScreen();  // still showing the old names
  if (answer == "-") {
    activeFile.clear();  // the table open stays open until the next File, but counts as not chosen
    return;
  }
  try {
    openTable(picker.chosenPath());
  } catch (const RuntimeError& e) {
    report(e);
  }
}

void MainProgram::chooseIndex() {
  const size_t slash = activeFile.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : activeFile.substr(0, slash + 1);
  // The indexes open now start marked, so choosing another order keeps them; those of another folder,
  // which the dialog does not list, stay open as they are.
  const std::vector<std::string> open = openIndexPaths();
  const std::string listedFolder = directory.empty() ? "." : directory;
  std::vector<std::string> elsewhere;
  for (const std::string& path : open) {
    const size_t end = path.rfind('/');
    const std::string folder = end == std::string::npos ? "." : end == 0 ? "/" : path.substr(0, end);
    if (!platform::sameFile(folder, listedFolder)) elsewhere.push_back(path);
  }
  FilePicker picker;
  picker.offerMarks(open);
  const std::string answer = picker.selectFile(directory, "*.NDX", false);
  if (answer == "-") {
    indexFile.clear();  // the index in use, if any, stays in use
    drawMainScreen();
    return;
  }
  indexFile = answer;
  drawMainScreen();
  // Enter: the highlighted index is the order, the marked ones are kept besides it. Escape closes them all.
  std::vector<std::string> kept;
  if (!answer.empty()) {
    kept = picker.markedPaths();
    kept.insert(kept.end(), elsewhere.begin(), elsewhere.end());
  }
  try {
    openIndex(picker.chosenPath());
  } catch (const RuntimeError& e) {
    report(e);
  }
  for (const std::string& path : kept) {
    try {
      keepIndex(path);
    } catch (const RuntimeError& e) {
      report(e);
    }
  }
}

void MainProgram::openNamedFiles(const std::string& table, const std::vector<std::string>& indexes) {
  if (table.empty()) return;
  openTable(fromRoot(table));
  if (indexes.empty()) return;
  openIndex(fromRoot(indexes.front()));
  for (size_t i = 1; i < indexes.size(); ++i) keepIndex(fromRoot(indexes[i]));
}

}  // namespace dbf
