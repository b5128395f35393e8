#include "ui/file_picker.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/dos_file.h"
#include "platform/drives.h"
#include "ui/menu.h"
#include "ui/name_list.h"
#include "ui/screen.h"

namespace dbf {

namespace {

// Items hold whole names, of up to 255 bytes: the longest name a Linux directory entry can have (NAME_MAX)
// and the most a paged-list item can hold.
constexpr int kNameWidth = kMaxItemWidth;

const std::string kDirPrompt = "Dir = ";

void refuse() { beep(kBeepMilliseconds, kBeepHertz); }

// The directory to start in for a `dir` argument: everything up to its last "/" (the root stays "/");
// "" when it names no directory.
std::string directoryPart(const std::string& dir) {
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : dir.substr(0, slash);
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends every entry of `from` to `to`, in name order, with its tag.
void appendInNameOrder(NameList& from, PagedList& to) {
  while (const ListEntry* e = from.nextSorted()) to.add(e->tag(), e->text());
  from.releaseMergeBuffers();
}

}  // namespace

std::string withoutTableExtension(const std::string& path) {
  const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  if (path.size() - nameStart <= 4) return path;  // ".dbf" alone is a name, not an extension
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), lowered);
  return ext == ".dbf" || ext == ".ndx" ? path.substr(0, path.size() - 4) : path;
}

std::string FilePicker::selectFile(const std::string& dir, const std::string& mask, bool offerDirs) {
  platform::setWindow(kLeft, kTop, kRight, kBottom);
  setColours(0, 14, 2, 15, 2);
  useNormalColours();
  platform::clearWindow();
  drawBox("Select File");
  std::string answer = pickFile(dir, mask, offerDirs);
  return answer == "-" || answer.empty() ? answer : withoutTableExtension(answer);
}

std::string FilePicker::pickFile(const std::string& dir, const std::string& mask, bool offerDirs) {
  withDirs = offerDirs;
  chosenPath_.clear();
  platform::DriveService& drives = platform::drives();
  const int x1 = platform::windowLeft(), y1 = platform::windowTop();
  const int x2 = platform::windowRight(), y2 = platform::windowBottom();

  const int homeDrive = drives.currentDrive();
  const std::string home = drives.currentDirectory();
  if (std::string start = directoryPart(dir); !start.empty() && drives.changeDirectory(start) != platform::kDosOk)
    refuse();  // and list where we are
  cur = drives.currentDirectory();
  driveHome_ = cur;

  std::string answer;
  int32_t startPosition = 1;
  bool walking = true;
  while (walking) {
    walking = false;
    if (cur.empty() || cur.back() != '/') cur += '/';
    drawDirectoryLine(x1, y2 - y1 + 1, x2);
    platform::setWindow(x1, y1, x2, y2 - 1);
    // The list draws only the lines it has items for: the last directory's names must not stay.
    useNormalColours();
    platform::clearWindow();
    listDirectory(cur + mask);
    if (total == 0) {
      platform::moveCursor(2, 2);
      platform::writeText("No Files");
      waitKey();
      answer = "-";
    } else {
      PickListHooks hooks;
      hooks.showItem = [this](const ListEntry& item, int32_t position, int width) {
        return shownItem(item, position, width);
      };
      hooks.takeKey = [this](int32_t highlighted) -> int32_t {
        if (extendedKey || !TypeAhead::takesKey(lastKey)) {
          typeAhead.reset();
          return 0;
        }
        return typeAhead.type(*list, lastKey, highlighted, clockMilliseconds());
      };
      int32_t position = startPosition;
      startPosition = 1;
      if (const ListEntry* chosen = pickList(*list, position, hooks)) {
        const std::string name = chosen->text();
        if (position <= fileCount) {
          answer = cur + name;
        } else {
          // A directory or drive: list it next, or list this one again with the same entry highlighted.
          if (!enter(position, name)) startPosition = position;
          walking = true;
        }
      }
    }
    platform::setWindow(x1, y1, x2, y2);
    list.reset();
  }

  drives.selectDrive(homeDrive);
  drives.changeDirectory(home);
  if (answer != "-") chosenPath_ = answer;
  return answer;
}

bool FilePicker::enter(int32_t position, const std::string& name) {
  platform::DriveService& drives = platform::drives();
  const bool drive = position > dirEnd;
  bool entered;
  if (drive) {
    drives.changeDirectory(driveHome_);  // the drive left keeps the directory it had when we came to it
    const int d = name[0] - 'A';
    drives.selectDrive(d);
    entered = drives.currentDrive() == d;
  } else {
    entered = drives.changeDirectory(cur + name) == platform::kDosOk;
  }
  if (!entered) {
    refuse();
    return false;
  }
  cur = drives.currentDirectory();
  if (drive) driveHome_ = cur;
  return true;
}

void FilePicker::drawDirectoryLine(int left, int line, int right) {
  // Columns 2 to W - 1: writing the window's bottom-right cell would scroll it.
  const int room = (right - left + 1) - 2 - static_cast<int>(kDirPrompt.size());
  platform::moveCursor(2, line);
  platform::writeText(kDirPrompt + screenTail(cur, room));
  platform::clearToEndOfLine();
}

void FilePicker::listDirectory(const std::string& searchText) {
  const size_t slash = searchText.rfind('/');
  const std::string pattern = (slash == std::string::npos ? "" : searchText.substr(0, slash + 1)) + "*";
  const std::string mask = slash == std::string::npos ? searchText : searchText.substr(slash + 1);
  const uint8_t attributes = withDirs ? platform::kAttrDirectory : 0;
  const auto details = platform::DirectorySearch::Details::kNamesAndTypes;  // no status call per name
  platform::DirEntry entry;
  auto isDirectory = [&] { return (entry.attributes & platform::kAttrDirectory) != 0; };

  // A first pass finds the longest name of each kind, so that the lists are only as wide as the names
  // need: a directory of short names then moves little through the spill file. (A longer name that
  // appears between the passes is left out, as if it had come after the listing.)
  size_t fileWidth = 1, dirWidth = 1;
  for (platform::DirectorySearch search(pattern, attributes, details); search.next(entry);) {
    if (isDirectory())
      dirWidth = std::max(dirWidth, entry.name.size());
    else if (platform::matchesWildcard(mask, entry.name))
      fileWidth = std::max(fileWidth, entry.name.size());
  }
  fileWidth = std::min(fileWidth, static_cast<size_t>(kNameWidth));
  dirWidth = std::min(dirWidth, static_cast<size_t>(kNameWidth));

  // The second pass: matching files and directories each go into a list sorted by name, which the shown
  // list then takes in order. Directories are shown with a "/" after the name, drives as "C:/".
  auto files = std::make_unique<NameList>(static_cast<int>(fileWidth), kSortAscending);
  auto dirs = std::make_unique<NameList>(static_cast<int>(dirWidth), kSortAscending);
  const size_t shownWidth = std::max({fileWidth, withDirs ? dirWidth + 1 : 0, size_t{3}});
  list = std::make_unique<PagedList>(static_cast<int>(std::min(shownWidth, static_cast<size_t>(kNameWidth))),
                                     kInsertionOrder);
  // What the lists can hold (a limited number of pages), less room for ".." and the drives.
  const int32_t most = (kMaxCollectionSize - 1) * (list->lastSlot() + 1) - 64;
  bool parent = false;
  int32_t found = 0;
  for (platform::DirectorySearch search(pattern, attributes, details); found < most && search.next(entry);) {
    if (isDirectory()) {
      if (entry.name == "..")
        parent = true;
      else if (entry.name != "." && entry.name.size() <= dirWidth)
        dirs->add(++found, entry.name);
    } else if (entry.name.size() <= fileWidth && platform::matchesWildcard(mask, entry.name)) {
      files->add(++found, entry.name);
    }
  }

  appendInNameOrder(*files, *list);
  files.reset();
  fileCount = list->itemCount();
  parentEntries_ = 0;
  if (withDirs) {
    if (parent) {
      list->add(++found, "..");
      parentEntries_ = 1;
    }
    appendInNameOrder(*dirs, *list);
  }
  dirs.reset();
  dirEnd = list->itemCount();
  if (withDirs) {
    for (int d = 0; d < driveCount && d < static_cast<int>(driveTable.size()); ++d) {
      if (driveTable[static_cast<size_t>(d)] == 'P')
        list->add(++found, std::string(1, static_cast<char>('A' + d)) + ":/");
    }
  }
  total = list->itemCount();
  typeAhead.setRuns({{1, fileCount}, {fileCount + parentEntries_ + 1, dirEnd}});
  typeAhead.reset();
}

std::string FilePicker::shownItem(const ListEntry& item, int32_t position, int width) const {
  const size_t room = static_cast<size_t>(std::max(width, 0));
  std::string shown = platform::utf8ToCp437(item.text());
  if (position > fileCount && position <= dirEnd && room > 0) {
    if (shown.size() + 1 > room) shown.resize(room - 1);
    shown += '/';
  }
  shown.resize(room, ' ');
  return shown;
}

}  // namespace dbf
