// FilePicker: the " Select File " dialog, in which the user chooses a table or an index file.
//
// selectFile opens a framed green window in the middle of the screen and runs pickFile there: the files
// of a directory that match a mask (case-blind: "*.DBF" lists customer.dbf), sorted by name, then, when
// directories are offered, "../" and the subdirectories sorted by name (with their "/"), then the drives
// the drive service reports (none on Linux). Enter on a file chooses it; on a directory or drive walks
// there and lists it; Escape leaves without a choice. Typing letters or digits moves the highlight to
// the next name that starts with them (ui/type_ahead.h).
//
// Names are UTF-8 bytes on disk. The list keeps every name whole (its items are as wide as the longest
// name of the directory, up to the 255 bytes a directory entry can have) and shows it through the code
// page 437 screen, a character the screen lacks as "?", cut to the window; the path answered holds the
// real bytes. Hidden names (a leading ".") and
// anything but regular files and directories are not listed. The "Dir = " line shows the end of a long
// path. A directory change that fails beeps and stays where it was. The process's current directory
// (and drive) is changed while the dialog runs and put back when it ends.
//
// A directory of any size is listed in bounded memory: names go into paged lists that spill to the
// spill file and are merged into name order (lists/paged_list.h). The directory is read twice, by names
// and kinds only: once for the longest names, once for the names themselves.
//
// Each FilePicker is one dialog's state; the File and Index commands make one per run. It owns its list
// while it runs; the screen, colours and window are left for the caller to set again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lists/paged_list.h"
#include "ui/type_ahead.h"

namespace dbf {

class FilePicker {
 public:
  // The dialog's window (frame included) and colours.
  static constexpr int kLeft = 25, kTop = 3, kRight = 54, kBottom = 20;

  // The dialog: `dir` is where it starts ("" the current directory; otherwise a path ending in "/" or
  // a file's path, whose directory is used), `mask` the files listed ("*.DBF"), `withDirs` whether
  // directories and drives are offered. Answers the chosen file's path without a final ".dbf" or ".ndx"
  // (any case), "" after Escape, "-" when there was nothing to list ("No Files"). The whole path,
  // extension included, is then chosenPath().
  std::string selectFile(const std::string& dir, const std::string& mask, bool withDirs);

  // The list part of the dialog inside the current window: answers the chosen path whole, "" or "-".
  std::string pickFile(const std::string& dir, const std::string& mask, bool withDirs);

  // Fills the list for `searchText` (a directory ending in "/" followed by the mask): the matching files
  // in name order (positions 1..fileCount), then with directories offered ".." (when not at the root)
  // and the subdirectories in name order (..dirEnd), then the drives (..total).
  void listDirectory(const std::string& searchText);

  // The file chosen by the last selectFile or pickFile, with its extension; "" when none was.
  const std::string& chosenPath() const { return chosenPath_; }

  // The text shown for the list item at `position`, `width` characters: the name through code page
  // 437, a directory's with "/" after it (kept when the name is cut).
  std::string shownItem(const ListEntry& item, int32_t position, int width) const;

  // --- The dialog's state, as the tests read it ---
  std::unique_ptr<PagedList> list;  // the entries of the directory shown
  int32_t fileCount = 0;            // files are positions 1..fileCount
  int32_t dirEnd = 0;               // directories fileCount + 1..dirEnd ("../" first when listed)
  int32_t total = 0;                // drives dirEnd + 1..total
  bool withDirs = false;
  std::string cur;                  // the directory shown, ending in "/"
  TypeAhead typeAhead;

 private:
  // Walks into the directory or drive at `position` (named `name`); false (after a beep) when the
  // change failed.
  bool enter(int32_t position, const std::string& name);
  void drawDirectoryLine(int left, int bottom, int right);

  int32_t parentEntries_ = 0;  // 1 when "../" is listed
  std::string driveHome_;      // the directory the current drive had when the dialog came to it
  std::string chosenPath_;
};

// The answer of a file dialog without its final ".dbf" or ".ndx" extension (any case); other dots of
// the name and of the directories stay.
std::string withoutTableExtension(const std::string& path);

}  // namespace dbf
