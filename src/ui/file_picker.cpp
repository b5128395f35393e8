#include "ui/file_picker.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/dos_file.h"
#include "platform/drives.h"
#include "platform/file_names.h"
#include "ui/colours.h"
#include "ui/help_screen.h"
#include "ui/menu.h"
#include "ui/name_list.h"
#include "ui/name_text.h"
#include "ui/screen.h"
#include "ui/view.h"

namespace dbf {

namespace {

// Items hold whole names, of up to 255 bytes: the longest name a Linux directory entry can have (NAME_MAX)
// and the most a paged-list item can hold.
constexpr int kNameWidth = kMaxItemWidth;

namespace key = platform::key;

const std::string kDirPrompt = "Dir = ";
const std::string kMarkHint = " Space: keep  Enter: order ";

// The frame: 30 columns at 80 (as wide as names of 27 characters need), wider on wider screens; from line
// 3 down to five lines above the bottom (the main screen's menu bar stays visible).
constexpr int kNarrowest = 30;
constexpr int kWidest = 64;
constexpr int kTopLine = 3;
constexpr int kLinesBelow = 5;
constexpr int kFewestLines = 8;  // frame, a few names, the "more" and "Dir = " lines

// The dialog's own actions, after the list's.
enum DialogAction : int { kGoToName = 100, kMark, kHelp };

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

FilePicker::Frame FilePicker::frame() {
  const int columns = platform::screenColumns();
  const int lines = platform::screenLines();
  const int width = std::clamp(columns * 3 / 8, kNarrowest, kWidest);
  const int left = std::max((columns - width + 1) / 2, 1);  // 25 at 80 columns, as the dialog always was
  return Frame{left, kTopLine, left + width - 1, std::max(lines - kLinesBelow, kTopLine + kFewestLines - 1)};
}

const KeyTable& FilePicker::keys(bool withMarks) {
  auto build = [](bool marks) {
    std::vector<KeyBinding> bindings = PickList::keys().bindings();
    bindings.push_back({kGoToName, {}, "Go to a name", "type its first letters"});
    if (marks) bindings.push_back({kMark, {platform::keyForCharacter(' ')}, "Keep / do not keep", "Space"});
    bindings.push_back({kHelp, {key::functionKey(1)}, "Help", "F1, Alt+1"});
    return KeyTable(std::move(bindings));
  };
  static const KeyTable plain = build(false);
  static const KeyTable marking = build(true);
  return withMarks ? marking : plain;
}

std::string FilePicker::selectFile(const std::string& dir, const std::string& mask, bool offerDirs) {
  withDirs = offerDirs;
  std::string answer = pickFile(dir, mask);
  return answer == "-" || answer.empty() ? answer : withoutTableExtension(answer);
}

void FilePicker::offerMarks(const std::vector<std::string>& marked) {
  marking_ = true;
  startMarks_ = marked;
}

void FilePicker::draw() {
  const Frame f = frame();
  platform::setWindow(f.left, f.top, f.right, f.bottom);
  usePreset(colours::kDialog);
  platform::clearWindow();
  drawBox("Select File");
  const int width = f.right - f.left - 1;  // inside the frame
  const int height = f.bottom - f.top - 1;
  if (marking_) {
    // The keys of marking, on the frame's bottom line.
    const std::string hint = kMarkHint.substr(0, static_cast<size_t>(std::max(width, 0)));
    platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
    platform::moveCursor(f.left + 1 + (width - static_cast<int>(hint.size())) / 2, f.bottom);
    useAccentColours();
    platform::writeText(hint);
    useNormalColours();
  }
  platform::setWindow(f.left + 1, f.top + 1, f.right - 1, f.bottom - 1);
  drawDirectoryLine(width, height);
  // The list has the lines above the "Dir = " line.
  if (noFiles_) {
    platform::setWindow(f.left + 1, f.top + 1, f.right - 1, f.bottom - 2);
    platform::moveCursor(2, 2);
    platform::writeText("No Files");
  } else if (pickList_) {
    pickList_->place(f.left + 1, f.top + 1, f.right - 1, f.bottom - 2);
    pickList_->draw();
  }
}

std::string FilePicker::pickFile(const std::string& dir, const std::string& mask) {
  chosenPath_.clear();
  markedPaths_.clear();
  platform::DriveService& drives = platform::drives();

  const int homeDrive = drives.currentDrive();
  const std::string home = drives.currentDirectory();
  if (std::string start = directoryPart(dir); !start.empty() && drives.changeDirectory(start) != platform::kDosOk)
    refuse();  // and list where we are
  cur = drives.currentDirectory();
  driveHome_ = cur;

  ViewScope view([this] { draw(); });
  std::string answer;
  int32_t startPosition = 1;
  bool walking = true;
  while (walking) {
    walking = false;
    if (cur.empty() || cur.back() != '/') cur += '/';
    listDirectory(cur + mask);
    if (total == 0) {
      noFiles_ = true;
      draw();
      nextKey();  // any key
      noFiles_ = false;
      answer = "-";
    } else {
      PickList::Hooks hooks;
      hooks.showItem = [this](const ListEntry& item, int32_t position, int width) {
        return shownItem(item, position, width);
      };
      hooks.takeKey = [this](platform::KeyStroke k, int32_t highlighted) { return takeKey(k, highlighted); };
      if (marking_) hooks.marked = [this](int32_t position) { return isMarked(position); };
      pickList_ = std::make_unique<PickList>(*list, startPosition, std::move(hooks));
      startPosition = 1;
      draw();
      const Choice choice = pickList_->run();
      pickList_.reset();
      if (choice.chosen) {
        const std::string name = list->getItem(choice.position)->text();
        if (choice.position <= fileCount) {
          answer = cur + name;
          collectMarkedPaths();
        } else {
          // A directory or drive: list it next, or list this one again with the same entry highlighted.
          if (!enter(choice.position, name)) startPosition = choice.position;
          walking = true;
        }
      }
    }
    list.reset();
  }

  drives.selectDrive(homeDrive);
  drives.changeDirectory(home);
  if (answer != "-") chosenPath_ = answer;
  return answer;
}

int32_t FilePicker::takeKey(platform::KeyStroke k, int32_t highlighted) {
  const std::optional<int> action = keys(marking_).actionFor(k);
  if (action == kHelp) {
    showDialogHelp();
    return highlighted;
  }
  if (action == kMark) {
    typeAhead.reset();
    return flipMark(highlighted) ? highlighted : 0;  // a directory or drive: the list beeps
  }
  if (k.extended() || !TypeAhead::takesKey(k.ch)) {
    typeAhead.reset();
    return 0;
  }
  return typeAhead.type(*list, k.ch, highlighted, clockMilliseconds());
}

void FilePicker::showDialogHelp() {
  platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
  usePreset(colours::kMain);
  showHelp(keys(marking_));
  redrawViews();  // what the help covered: the screens under the dialog, and the dialog itself
}

bool FilePicker::flipMark(int32_t highlighted) {
  if (highlighted < 1 || highlighted > fileCount) return false;
  if (!markedPositions_.erase(highlighted)) markedPositions_.insert(highlighted);
  return true;
}

void FilePicker::markStartingFiles(const std::string& folder) {
  markedPositions_.clear();
  if (!marking_ || startMarks_.empty()) return;
  for (int32_t position = 1; position <= fileCount; ++position) {
    const std::string path = folder + list->getItem(position)->text();
    for (const std::string& mark : startMarks_) {
      if (path == mark || platform::sameFile(path, mark)) {
        markedPositions_.insert(position);
        break;
      }
    }
  }
}

void FilePicker::collectMarkedPaths() {
  markedPaths_.clear();
  for (int32_t position : markedPositions_) markedPaths_.push_back(cur + list->getItem(position)->text());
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

void FilePicker::drawDirectoryLine(int width, int line) {
  // Columns 2 to W - 1: writing the window's bottom-right cell would scroll it. A long path is cut in
  // the middle, with a mark, so that both where it starts and the folder's own name show.
  const int room = width - 2 - static_cast<int>(kDirPrompt.size());
  platform::moveCursor(2, line);
  platform::writeText(kDirPrompt);
  platform::writeUnicode(pathText(cur, room));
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
  markStartingFiles(slash == std::string::npos ? std::string() : searchText.substr(0, slash + 1));
  typeAhead.setRuns({{1, fileCount}, {fileCount + parentEntries_ + 1, dirEnd}});
  typeAhead.reset();
}

std::u32string FilePicker::shownItem(const ListEntry& item, int32_t position, int width) const {
  if (position > fileCount && position <= dirEnd && width > 0)
    return cutInMiddle(nameText(item.text()), width - 1) + U'/';
  return cutInMiddle(nameText(item.text()), width);
}

}  // namespace dbf
