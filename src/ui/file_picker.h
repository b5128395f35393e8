// FilePicker: the " Select File " dialog, in which the user chooses a table or an index file.
//
// selectFile opens a framed green window in the middle of the screen: the files of a directory that match
// a mask (case-blind: "*.DBF" lists customer.dbf), sorted by name, then, when directories are offered,
// "../" and the subdirectories sorted by name (with their "/"), then the drives the drive service reports
// (none on Linux). Enter on a file chooses it; on a directory or drive walks there and lists it; Escape
// leaves without a choice; F1 shows the dialog's keys. Typing letters or digits moves the highlight to
// the next name that starts with them (ui/type_ahead.h).
//
// Layout: the dialog is centred across the screen, 30 columns wide at 80 and wider on a wider screen, from
// line 3 to five lines above the bottom, so its list is as tall as the window allows (14 names at 25
// lines); its last inside line is the "Dir = " line, the path cut in the middle with a mark when it is
// too long. While it runs the dialog is a view (ui/view.h): a change of the window's size draws it again
// at the new size with its directory, highlight, marks and typed text as they were.
//
// Names are UTF-8 bytes on disk. The list keeps every name whole (its items are as wide as the longest
// name of the directory, up to the 255 bytes a directory entry can have) and shows it as the characters
// it is (ui/name_text.h), cut to the window; the path answered holds the real bytes. Hidden names (a
// leading ".") and anything but regular files and directories are not listed. A directory change that
// fails beeps and stays where it was. The process's current directory (and drive) is changed while the
// dialog runs and put back when it ends.
//
// A directory of any size is listed in bounded memory: names go into paged lists that spill to the
// spill file and are merged into name order (lists/paged_list.h). The directory is read twice, by names
// and kinds only: once for the longest names, once for the names themselves.
//
// Marks, only where the caller offers them (the Index dialog; the File dialog has none): Space marks and
// unmarks the highlighted file, shown by a "*" left of its name; files the caller names start marked.
// The answer is still the file Enter chose; the marked ones are markedPaths().
//
// Each FilePicker is one dialog's state; the File and Index commands make one per run. It owns its list
// while it runs; the screen, colours and window are left for the caller to set again.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lists/paged_list.h"
#include "ui/key_table.h"
#include "ui/menu.h"
#include "ui/type_ahead.h"

namespace dbf {

class FilePicker {
 public:
  // The dialog's frame for the screen's size, in screen coordinates.
  struct Frame {
    int left, top, right, bottom;
  };
  static Frame frame();

  // The dialog: `dir` is where it starts ("" the current directory; otherwise a path ending in "/" or
  // a file's path, whose directory is used), `mask` the files listed ("*.DBF"), `withDirs` whether
  // directories and drives are offered. Answers the chosen file's path without a final ".dbf" or ".ndx"
  // (any case), "" after Escape, "-" when there was nothing to list ("No Files", left with any key). The
  // whole path, extension included, is then chosenPath().
  std::string selectFile(const std::string& dir, const std::string& mask, bool withDirs);

  // Fills the list for `searchText` (a directory ending in "/" followed by the mask): the matching files
  // in name order (positions 1..fileCount), then with directories offered ".." (when not at the root)
  // and the subdirectories in name order (..dirEnd), then the drives (..total).
  void listDirectory(const std::string& searchText);

  // The file chosen by the last selectFile, with its extension; "" when none was.
  const std::string& chosenPath() const { return chosenPath_; }

  // Offers marks in the dialogs that follow: each listed file that is one of `marked` (whole paths,
  // compared as files) starts marked.
  void offerMarks(const std::vector<std::string>& marked);
  // The files marked when the last dialog ended with a file chosen (whole paths, in list order); empty
  // otherwise.
  const std::vector<std::string>& markedPaths() const { return markedPaths_; }
  bool isMarked(int32_t position) const { return markedPositions_.count(position) != 0; }

  // The dialog's keys, from which its help is drawn: the list's, then its own (with marks or without).
  static const KeyTable& keys(bool withMarks);

  // The characters shown for the list item at `position` in `width` columns: the name, a directory's
  // with "/" after it; a longer name cut in the middle with a mark (a directory keeping its "/").
  std::u32string shownItem(const ListEntry& item, int32_t position, int width) const;

  // Draws the whole dialog from its state, laid out for the screen's size.
  void draw();

  // --- The dialog's state, as the tests read it ---
  std::unique_ptr<PagedList> list;  // the entries of the directory shown
  int32_t fileCount = 0;            // files are positions 1..fileCount
  int32_t dirEnd = 0;               // directories fileCount + 1..dirEnd ("../" first when listed)
  int32_t total = 0;                // drives dirEnd + 1..total
  bool withDirs = false;
  std::string cur;                  // the directory shown, ending in "/"
  TypeAhead typeAhead;

 private:
  // The dialog's loop over the directories walked: answers the chosen path whole, "" or "-".
  std::string pickFile(const std::string& dir, const std::string& mask);
  // Walks into the directory or drive at `position` (named `name`); false (after a beep) when the
  // change failed.
  bool enter(int32_t position, const std::string& name);
  // A key the list offers before handling it: help, a mark, or typing ahead; answers the position to
  // highlight, 0 to leave the key to the list.
  int32_t takeKey(platform::KeyStroke key, int32_t highlighted);
  // Space on a file flips its mark; false when it is not a file.
  bool flipMark(int32_t highlighted);
  void showDialogHelp();
  void markStartingFiles(const std::string& folder);
  void collectMarkedPaths();
  void drawDirectoryLine(int width, int line);

  std::unique_ptr<PickList> pickList_;  // the list of the directory shown, while it runs
  bool noFiles_ = false;                // "No Files" shows
  int32_t parentEntries_ = 0;  // 1 when "../" is listed
  std::string driveHome_;      // the directory the current drive had when the dialog came to it
  std::string chosenPath_;
  bool marking_ = false;
  std::vector<std::string> startMarks_;
  std::set<int32_t> markedPositions_;  // positions of the marked files in the list shown
  std::vector<std::string> markedPaths_;
};

// The answer of a file dialog without its final ".dbf" or ".ndx" extension (any case); other dots of
// the name and of the directories stay.
std::string withoutTableExtension(const std::string& path);

}  // namespace dbf
