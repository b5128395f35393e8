// The file dialog on a scratch directory, through the in-memory console: what it lists and in which
// order, how names are shown, walking between directories, failures, Escape and "No Files", type-ahead,
// and drives acted out by a drive service of the test's own.
#include "ui/file_picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/utf8.h"
#include "ui/name_list.h"
#include "ui/name_text.h"
#include "ui/screen.h"
#include "ui/type_ahead.h"
#include "ui_fixture.h"

namespace dbf {
namespace {

namespace fs = std::filesystem;
namespace key = platform::key;
using platform::KeyStroke;

// The dialog's list: screen lines 4 to 17, items from column 27, 27 columns wide (the window less its
// first column); the "Dir = " line is screen line 19.
constexpr int kFirstLine = 4, kItemLines = 14, kItemColumn = 27, kItemWidth = 27, kDirLine = 19;

KeyStroke typed(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

class FilePickerTest : public UiTest {
 protected:
  FilePickerTest() : root_(fs::canonical(dir_.path()).string()), home_(platform::drives().currentDirectory()) {
    con_.onKeyRead([this] { waits_.push_back(snapshot()); });
  }
  ~FilePickerTest() override {
    EXPECT_EQ(platform::drives().currentDirectory(), home_) << "the dialog puts the starting directory back";
    platform::setClockForTesting({});
  }

  void touch(const std::string& name) const { std::ofstream(root_ + "/" + name) << "x"; }
  void makeDir(const std::string& name) const { fs::create_directories(root_ + "/" + name); }

  struct Wait {
    std::vector<std::string> items;  // the item lines with trailing blanks removed; blank lines dropped
    std::string highlighted;         // the item shown in the selection colours
    std::string dirLine;             // columns 26 to 53 of the "Dir = " line
  };

  Wait snapshot() const {
    Wait w;
    for (int line = kFirstLine; line < kFirstLine + kItemLines; ++line) {
      std::string text = con_.utf8Text(line, kItemColumn, kItemWidth);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) w.items.push_back(text);
      if (con_.foregroundAt(kItemColumn, line) == 15) w.highlighted = text;
    }
    w.dirLine = con_.utf8Text(kDirLine, 26, 28);
    return w;
  }

  // The "Dir = " line for a directory, as the 28-column window shows it (UTF-8).
  static std::string dirLine(const std::string& dir) {
    std::u32string line = U" Dir = " + pathText(dir + "/", 20);
    line.resize(28, U' ');
    return platform::toUtf8(line);
  }

  std::string select(const std::vector<KeyStroke>& keys, const std::string& mask = "*.DBF", bool withDirs = true,
                     const std::string& start = "") {
    for (KeyStroke k : keys) con_.pushKey(k);
    std::string answer = picker_.selectFile(start.empty() ? root_ + "/" : start, mask, withDirs);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    return answer;
  }

  dbftest::TempDir dir_;
  const std::string root_;  // the scratch directory as the system names it (no links)
  const std::string home_;
  FilePicker picker_;
  std::vector<Wait> waits_;
};

TEST_F(FilePickerTest, ListsMatchingFilesByNameThenParentAndDirectories) {
  for (const char* name : {"b.DBF", "A.dbf", "c.Dbf", "Zed.dbf", "10.dbf", "x.txt", "y.dbf.bak", "dbf", "nodot",
                           ".hidden.dbf", "ndx.NDX"})
    touch(name);
  for (const char* name : {"sales", "Alpha", "zeta", ".git", "older.dbf"}) makeDir(name);
  ASSERT_EQ(mkfifo((root_ + "/pipe.dbf").c_str(), 0600), 0);  // opening it would block
  fs::create_symlink("A.dbf", root_ + "/link.dbf");
  fs::create_symlink("nowhere.dbf", root_ + "/dead.dbf");

  EXPECT_EQ(select({key::kEscape}), "");
  EXPECT_EQ(picker_.chosenPath(), "");
  ASSERT_EQ(waits_.size(), 1u);
  EXPECT_EQ(waits_[0].items, (std::vector<std::string>{"10.dbf", "A.dbf", "b.DBF", "c.Dbf", "link.dbf", "Zed.dbf",
                                                       "../", "Alpha/", "older.dbf/", "sales/", "zeta/"}));
  EXPECT_EQ(waits_[0].highlighted, "10.dbf");
  EXPECT_EQ(waits_[0].dirLine, dirLine(root_));
  // The frame and its title.
  EXPECT_EQ(con_.text(3, 25, 30), cp437({201}) + std::string(8, char(205)) + "Select File" +
                                      std::string(9, char(205)) + cp437({187}));

  // Without directories (the Index dialog) only the files are offered.
  waits_.clear();
  EXPECT_EQ(select({key::kEscape}, "*.NDX", false), "");
  EXPECT_EQ(waits_[0].items, (std::vector<std::string>{"ndx.NDX"}));
}

TEST_F(FilePickerTest, NamesAreShownThroughTheScreenAndAnsweredWhole) {
  const std::string longFile = std::string(240, 'n') + ".dbf";
  const std::string longDir = std::string(255, 'd');  // the longest name a directory entry can have
  for (const std::string& name : {std::string("bad\xff.dbf"), std::string("M\xc3\xbcller.Dbf"), longFile,
                                  std::string("\xe6\x97\xa5\xe6\x9c\xac.dbf")})
    touch(name);
  makeDir(longDir);
  touch(longDir + "/inner.dbf");

  struct Case {
    const char* name;
    std::vector<KeyStroke> keys;
    std::string answer;  // below the scratch directory
    std::string chosen;
  };
  const Case kCases[] = {
      {"an umlaut: the UTF-8 bytes are answered", {key::kDown, key::kEnter}, "M\xc3\xbcller", "M\xc3\xbcller.Dbf"},
      {"a long name is answered whole", {key::kDown, key::kDown, key::kEnter}, std::string(240, 'n'), longFile},
      {"a directory with a 255-byte name is entered", {key::kEnd, key::kEnter, key::kEnter},
       longDir + "/inner", longDir + "/inner.dbf"},
  };
  for (const Case& c : kCases) {
    waits_.clear();
    EXPECT_EQ(select(c.keys), root_ + "/" + c.answer) << c.name;
    EXPECT_EQ(picker_.chosenPath(), root_ + "/" + c.chosen) << c.name;
  }
  // How the first directory showed its entries: as the characters they are (a byte that is no UTF-8 as
  // the replacement mark), a long one cut in the middle with a mark, a directory keeping its "/".
  const std::vector<std::string> shown = waits_[0].items;
  EXPECT_EQ(shown, (std::vector<std::string>{"bad\xef\xbf\xbd.dbf", "M\xc3\xbcller.Dbf",
                                             std::string(8, 'n') + "\u2026" + std::string(14, 'n') + ".dbf",
                                             "\xe6\x97\xa5\xe6\x9c\xac.dbf", "../",
                                             std::string(8, 'd') + "\u2026" + std::string(17, 'd') + "/"}));
  EXPECT_EQ(waits_[2].dirLine, dirLine(root_ + "/" + longDir));
  for (int line = kFirstLine; line < kFirstLine + kItemLines; ++line)
    EXPECT_EQ(con_.charAt(54, line), 186) << "nothing written over the frame, line " << line;
}

TEST_F(FilePickerTest, WalksIntoADirectoryAndBackWithDotDot) {
  touch("top.dbf");
  makeDir("sub");
  touch("sub/inner.dbf");
  touch("sub/second.dbf");
  touch("sub/third.dbf");
  // top.dbf, ../, sub/: into sub, then ../ (its fourth entry) back, then Escape.
  EXPECT_EQ(select({key::kEnd, key::kEnter, key::kDown, key::kDown, key::kDown, key::kEnter, key::kEscape}), "");
  ASSERT_EQ(waits_.size(), 7u);
  EXPECT_EQ(waits_[0].items, (std::vector<std::string>{"top.dbf", "../", "sub/"}));
  EXPECT_EQ(waits_[1].highlighted, "sub/");
  EXPECT_EQ(waits_[2].items, (std::vector<std::string>{"inner.dbf", "second.dbf", "third.dbf", "../"}));
  EXPECT_EQ(waits_[2].highlighted, "inner.dbf");
  EXPECT_EQ(waits_[2].dirLine, dirLine(root_ + "/sub"));
  EXPECT_EQ(waits_[6].items, waits_[0].items);  // the longer listing's last line is gone again
  EXPECT_EQ(waits_[6].dirLine, dirLine(root_));

  waits_.clear();
  EXPECT_EQ(select({key::kEnd, key::kEnter, key::kDown, key::kEnter}), root_ + "/sub/second");
  EXPECT_EQ(picker_.chosenPath(), root_ + "/sub/second.dbf");
}

TEST_F(FilePickerTest, AFailedDirectoryChangeBeepsAndStays) {
  touch("top.dbf");
  makeDir("gone");
  makeDir("kept");
  bool removed = false;
  con_.onKeyRead([&] {
    waits_.push_back(snapshot());
    if (!removed) removed = fs::remove(root_ + "/gone");  // after it was listed
  });
  // top.dbf, ../, gone/, kept/: Enter on gone/ fails; the list is read again, the highlight stays put.
  EXPECT_EQ(select({key::kDown, key::kDown, key::kEnter, key::kEscape}), "");
  EXPECT_EQ(con_.beepCount(), 1);
  ASSERT_EQ(waits_.size(), 4u);
  EXPECT_EQ(waits_[3].items, (std::vector<std::string>{"top.dbf", "../", "kept/"}));
  EXPECT_EQ(waits_[3].highlighted, "kept/");
  EXPECT_EQ(waits_[3].dirLine, dirLine(root_));

  if (geteuid() != 0) {  // root enters any directory
    makeDir("locked");
    fs::permissions(root_ + "/locked", fs::perms::none);
    waits_.clear();
    EXPECT_EQ(select({key::kEnd, key::kEnter, key::kEscape}), "");
    EXPECT_EQ(con_.beepCount(), 2);
    EXPECT_EQ(waits_.back().dirLine, dirLine(root_));
    fs::permissions(root_ + "/locked", fs::perms::owner_all);
  }
}

TEST_F(FilePickerTest, NoFilesAnswersADashAfterAnyKey) {
  touch("table.dbf");
  makeDir("empty");
  const platform::KeyStroke anyKey = typed('q');
  EXPECT_EQ(select({anyKey}, "*.NDX", false, root_ + "/table.dbf"), "-");
  EXPECT_EQ(picker_.chosenPath(), "");
  EXPECT_EQ(con_.text(5, 27, 8), "No Files");
  EXPECT_EQ(con_.utf8Text(kDirLine, 26, 28), dirLine(root_));

  // A start directory that cannot be entered beeps and lists where the program is.
  con_.pushKey(key::kEscape);
  EXPECT_EQ(picker_.selectFile(root_ + "/missing/", "*.NDX", true), "");
  EXPECT_EQ(con_.beepCount(), 1);
  EXPECT_EQ(waits_.back().dirLine, dirLine(home_));
}

TEST_F(FilePickerTest, ALongPathIsCutInTheMiddleWithAMarkOnTheDirLine) {
  const std::string deep = "a-rather-long-directory-name/and-one-more-level-below-it";
  makeDir(deep);
  touch(deep + "/t.dbf");
  EXPECT_EQ(select({key::kEnter}, "*.DBF", true, root_ + "/" + deep + "/"), root_ + "/" + deep + "/t");
  // Where the path starts (its leading "/"), the mark of the cut, and the folder's own name.
  EXPECT_EQ(waits_[0].dirLine, " Dir = " + root_.substr(0, 6) + "\u2026vel-below-it/ ");
  // The frame is where it was: writing the line did not scroll the window.
  EXPECT_EQ(con_.charAt(25, 20), 200);
  EXPECT_EQ(con_.charAt(25, 3), 201);
  EXPECT_EQ(con_.charAt(25, kDirLine), 186);
}

// ---------------------------------------------------------------- sizes

// The dialog as it stands at the screen's size, read through FilePicker::frame().
struct DialogView {
  std::vector<std::string> items;  // the item lines, trailing blanks removed (blank lines kept)
  std::string highlighted;
  std::string marks;               // the mark column, one character per item line
  std::string more;                // the "more" line, trimmed
  std::string dirLine;             // trimmed
};

DialogView readDialog(const platform::MemoryConsole& con) {
  const FilePicker::Frame f = FilePicker::frame();
  DialogView v;
  for (int line = f.top + 1; line <= f.bottom - 3; ++line) {
    std::string text = con.utf8Text(line, f.left + 2, f.right - f.left - 2);
    text.erase(text.find_last_not_of(' ') + 1);
    v.items.push_back(text);
    v.marks += con.text(line, f.left + 1, 1);
    if (con.foregroundAt(f.left + 2, line) == 15) v.highlighted = text;
  }
  auto trimmed = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  v.more = trimmed(con.text(f.bottom - 2, f.left + 1, f.right - f.left - 1));
  v.dirLine = trimmed(con.utf8Text(f.bottom - 1, f.left + 1, f.right - f.left - 1));
  return v;
}

TEST_F(FilePickerTest, TheDialogIsCentredAndItsListAsTallAsTheScreenAllows) {
  for (int i = 1; i <= 120; ++i) touch("t" + std::to_string(1000 + i) + ".dbf");
  struct Expected {
    int left, right, bottom, itemLines;
  };
  // 30 columns at 80 (the dialog as it always was), 3/8 of a wider screen up to 64; from line 3 to five
  // lines above the bottom.
  const Expected kExpected[] = {{25, 54, 19, 13}, {25, 54, 20, 14}, {42, 90, 38, 32}, {118, 181, 95, 89}};
  for (size_t i = 0; i < std::size(kScreenSizes); ++i) {
    const ScreenSize& size = kScreenSizes[i];
    const Expected& e = kExpected[i];
    con_.resize(size.columns, size.lines);
    DialogView seen;
    con_.onKeyRead([&] { seen = readDialog(con_); });
    EXPECT_EQ(select({key::kEscape}), "") << size.label();
    const FilePicker::Frame f = FilePicker::frame();
    EXPECT_EQ(f.left, e.left) << size.label();
    EXPECT_EQ(f.right, e.right) << size.label();
    EXPECT_EQ(f.top, 3) << size.label();
    EXPECT_EQ(f.bottom, e.bottom) << size.label();
    EXPECT_LE(std::abs((f.left - 1) - (size.columns - f.right)), 2) << size.label() << ": centred";
    EXPECT_EQ(con_.charAt(f.left, 3), 201) << size.label();
    EXPECT_EQ(con_.charAt(f.right, f.bottom), 188) << size.label();
    ASSERT_EQ(seen.items.size(), static_cast<size_t>(e.itemLines)) << size.label();
    EXPECT_EQ(seen.items.front(), "t1001.dbf") << size.label();
    EXPECT_EQ(seen.items.back(), "t" + std::to_string(1000 + e.itemLines) + ".dbf") << size.label();
    EXPECT_EQ(seen.more, "-- more --") << size.label();
    EXPECT_EQ(seen.dirLine.rfind("Dir = /", 0), 0u) << size.label() << " " << seen.dirLine;
  }
}

// A change of size while the dialog waits draws it again at the new size with everything it had: the
// directory walked into, the highlight, the marks and the letters typed so far.
TEST_F(FilePickerTest, ASizeChangeKeepsDirectoryHighlightMarksAndTypedText) {
  touch("top.ndx");
  makeDir("sub");
  for (const char* name : {"a1.ndx", "a2.ndx", "a3.ndx", "f1.ndx", "fig.ndx", "film.ndx", "z.ndx"})
    touch(std::string("sub/") + name);
  std::vector<DialogView> seen;
  con_.onKeyRead([&] { seen.push_back(readDialog(con_)); });
  picker_.offerMarks({});
  // top.ndx, ../, sub/: into sub; mark a1 and a3; type "f"; a size change; type "i"; another; Enter.
  con_.pushKeys({key::kEnd, key::kEnter, typed(' '), key::kDown, key::kDown, typed(' '), typed('f')});
  con_.pushResize(132, 43);
  con_.pushKey(typed('i'));
  con_.pushResize(80, 24);
  con_.pushKey(key::kEnter);
  EXPECT_EQ(select({}, "*.NDX", true), root_ + "/sub/fig");
  EXPECT_EQ(picker_.markedPaths(), (std::vector<std::string>{root_ + "/sub/a1.ndx", root_ + "/sub/a3.ndx"}));
  ASSERT_EQ(seen.size(), 11u);
  for (size_t i : {7u, 8u, 9u, 10u}) {  // before and after each change of size
    const DialogView& v = seen[i];
    EXPECT_EQ(v.dirLine.rfind("Dir = /", 0), 0u) << i << " " << v.dirLine;
    EXPECT_EQ(v.dirLine.substr(v.dirLine.size() - 5), "/sub/") << i << " " << v.dirLine;
    EXPECT_EQ(v.items[0], "a1.ndx") << i;
    EXPECT_EQ(v.marks.substr(0, 4), "* * ") << i;
  }
  EXPECT_EQ(seen[7].highlighted, "f1.ndx");
  EXPECT_EQ(seen[8].highlighted, "f1.ndx") << "drawn again at 132 x 43";
  EXPECT_EQ(seen[8].items.size(), 32u);
  EXPECT_EQ(seen[9].highlighted, "fig.ndx") << "\"fi\": the typed text went on";
  EXPECT_EQ(seen[10].highlighted, "fig.ndx") << "drawn again at 80 x 24";
  EXPECT_EQ(seen[10].items.size(), 13u);
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(FilePickerTest, F1ShowsTheDialogsKeysAndTheDialogComesBack) {
  for (const char* name : {"a.ndx", "b.ndx"}) touch(name);
  std::vector<std::string> screens;
  con_.onKeyRead([&] {
    std::string text;
    for (int line = 1; line <= platform::screenLines(); ++line) text += con_.text(line) + "\n";
    screens.push_back(text);
    waits_.push_back(snapshot());
  });
  picker_.offerMarks({});
  EXPECT_EQ(select({key::kDown, key::functionKey(1), typed('x'), key::kEnter}, "*.NDX", false), root_ + "/b");
  ASSERT_EQ(screens.size(), 4u);
  for (const KeyBinding& b : FilePicker::keys(true).bindings())
    EXPECT_NE(screens[2].find(b.label), std::string::npos) << b.label;
  EXPECT_NE(screens[2].find("Space"), std::string::npos);
  EXPECT_NE(screens[2].find("F1, Alt+1"), std::string::npos);
  EXPECT_EQ(screens[2].find("Select File"), std::string::npos) << "the help covers the dialog";
  EXPECT_NE(screens[3].find("Select File"), std::string::npos) << "and the dialog is back";
  EXPECT_EQ(waits_[3].highlighted, "b.ndx");
  EXPECT_EQ(con_.beepCount(), 0) << "the key that leaves the help is taken by it";
}

// ---------------------------------------------------------------- type-ahead

TEST_F(FilePickerTest, TypingMovesToTheNextNameStartingWithTheLettersTyped) {
  for (const char* name : {"apple.dbf", "Apricot.dbf", "banana.dbf", "Blueberry.dbf", "cherry.dbf", "c2.dbf"})
    touch(name);
  for (const char* name : {"archive", "Backup"}) makeDir(name);
  int64_t clock = 0;  // milliseconds since midnight
  platform::setClockForTesting([&] {
    platform::DateTime t;
    t.hour = static_cast<int>(clock / 3600000);
    t.minute = static_cast<int>(clock / 60000 % 60);
    t.second = static_cast<int>(clock / 1000 % 60);
    t.hundredths = static_cast<int>(clock / 10 % 100);
    return t;
  });

  struct Step {
    KeyStroke key;
    int pauseBefore;          // milliseconds since the key before
    std::string highlighted;  // afterwards
    int beeps;                // so far
  };
  const Step kSteps[] = {
      {typed('b'), 0, "banana.dbf", 0},        // the next name with "b"
      {typed('L'), 300, "Blueberry.dbf", 0},   // "bl", whatever the case
      {typed('a'), 1500, "archive/", 0},       // after a pause a new search, past the highlight, files then dirs
      {typed('a'), 200, "apple.dbf", 0},       // "a" again: on to the next "a" name, wrapping round
      {typed('a'), 200, "Apricot.dbf", 0},
      {typed('x'), 200, "Apricot.dbf", 1},     // nothing starts with "ax": a beep
      {typed('c'), 200, "c2.dbf", 1},          // and the typed text started again
      {typed('h'), 200, "cherry.dbf", 1},
      {key::kDown, 100, "../", 1},             // any other key ends the typed text
      {typed('h'), 100, "../", 2},             // "h" alone matches nothing
      {typed('B'), 100, "Backup/", 2},         // from "../" the next "b" name is the directory
      {typed('c'), 2000, "c2.dbf", 2},         // after a pause: past "Backup/", round to the files
      {typed('2'), 100, "c2.dbf", 2},          // digits type ahead too
  };
  std::vector<KeyStroke> keys;
  for (const Step& s : kSteps) keys.push_back(s.key);
  keys.push_back(key::kEscape);
  size_t step = 0;
  con_.onKeyRead([&] {
    Wait w = snapshot();
    if (step > 0) {
      const Step& s = kSteps[step - 1];
      EXPECT_EQ(w.highlighted, s.highlighted) << "after step " << step;
      EXPECT_EQ(con_.beepCount(), s.beeps) << "after step " << step;
    }
    if (step < std::size(kSteps)) clock += kSteps[step].pauseBefore;
    ++step;
  });
  EXPECT_EQ(select(keys), "");
  EXPECT_EQ(step, std::size(kSteps) + 1);
}

TEST_F(FilePickerTest, TypingALetterBeyondAsciiFindsTheNameWithIt) {
  for (const char* name : {"Max.dbf", "Mueller.dbf", "M\xc3\xbcller.dbf", "\xc3\x96l.dbf"}) touch(name);
  con_.typeUtf8("M\xc3\xbc");
  con_.pushKey(key::kEnter);
  EXPECT_EQ(select({}), root_ + "/M\xc3\xbcller");
  con_.typeUtf8("\xc3\x96");
  con_.pushKey(key::kEnter);
  EXPECT_EQ(select({}), root_ + "/\xc3\x96l");
  EXPECT_EQ(con_.beepCount(), 0);
}

// A list that counts its reads by position.
class CountingList : public PagedList {
 public:
  using PagedList::PagedList;
  const ListEntry* getItem(int32_t n) override {
    ++reads;
    return PagedList::getItem(n);
  }
  int reads = 0;
};

TEST_F(FilePickerTest, TypeAheadReadsAFewItemsPerKeyWhateverTheListSize) {
  // 20000 names over many pages, in name order: "n00000.dbf" ...
  CountingList list(kMaxItemWidth, kInsertionOrder);
  constexpr int32_t kCount = 20000;
  for (int32_t i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%05d.dbf", i);
    list.add(i + 1, name);
  }
  TypeAhead typeAhead;
  typeAhead.setRuns({{1, kCount}});
  struct Case {
    std::string typedText;
    int32_t from;
    int32_t found;
  };
  const Case kCases[] = {
      {"n1", 1, 10001}, {"N1234", 1, 12341}, {"n19999", 500, 20000}, {"n0", 15000, 1}, {"n2", 1, 0},
  };
  for (const Case& c : kCases) {
    typeAhead.reset();
    int32_t at = c.from;
    int32_t found = -1;
    int64_t now = 0;
    for (char ch : c.typedText) {
      list.reads = 0;
      found = typeAhead.type(list, static_cast<uint8_t>(ch), at, now += 10);
      EXPECT_LE(list.reads, 2 * 16) << c.typedText << ": a key reads about 2 log2(n) items";
      if (found != 0) at = found;
    }
    EXPECT_EQ(found, c.found) << c.typedText;
  }
}

TEST(NameOrderTest, LettersWithoutRegardToCaseThenBytes) {
  const std::vector<std::string> sorted = {"10", "a", "A.dbf", "a.dbf", "ab", "B", "b.dbf", "Zz", "\xc3\xa9"};
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(compareNames(sorted[i], sorted[j]), expected) << sorted[i] << " vs " << sorted[j];
    }
  }
  EXPECT_EQ(comparePrefix("Customer.dbf", "cus"), 0);
  EXPECT_LT(comparePrefix("cu", "cus"), 0);
  EXPECT_GT(comparePrefix("d.dbf", "cus"), 0);
}

// ---------------------------------------------------------------- drives

// A machine with drives A, C and D (B missing), each at a real directory of the test's.
class FakeDrives : public platform::DriveService {
 public:
  int currentDrive() override { return current; }
  int selectDrive(int drive) override {
    if (dirs.count(drive) != 0) current = drive;
    return 4;
  }
  std::string currentDirectory() override { return dirs[current]; }
  int changeDirectory(const std::string& path) override {
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec || !fs::is_directory(target)) return 3;
    dirs[current] = target.string();
    return 0;
  }

  std::map<int, std::string> dirs;
  int current = 2;
};

// Marks, where the caller offers them (the Index dialog): Space marks and unmarks the highlighted file,
// shown in the window's first column; the files the caller names start marked; the answer is still the
// file Enter chose. Without the offer (the File dialog) Space beeps and nothing is marked.
TEST_F(FilePickerTest, SpaceMarksFilesWhereTheCallerOffersMarks) {
  for (const char* name : {"A.NDX", "B.NDX", "C.NDX", "D.NDX"}) touch(name);
  makeDir("sub");
  auto marks = [&] {
    std::string shown;
    for (int line = kFirstLine; line < kFirstLine + 4; ++line) shown += con_.text(line, kItemColumn - 1, 1);
    return shown;
  };
  const KeyStroke space = typed(' ');

  // The File dialog: no marks.
  std::vector<std::string> seen;
  con_.onKeyRead([&] { seen.push_back(marks()); });
  EXPECT_EQ(select({space, key::kEnter}, "*.NDX", true), root_ + "/A");
  EXPECT_EQ(con_.beepCount(), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"    ", "    "}));
  EXPECT_TRUE(picker_.markedPaths().empty());

  // B starts marked (named through a link); Space on A marks it, on B unmarks it, on D marks it; Enter on
  // C chooses C, which is not marked.
  fs::create_symlink(root_ + "/B.NDX", root_ + "/link");
  seen.clear();
  picker_.offerMarks({root_ + "/link", root_ + "/gone.NDX"});
  EXPECT_EQ(select({space, key::kDown, space, key::kDown, key::kDown, space, key::kUp, key::kEnter}, "*.NDX", false),
            root_ + "/C");
  EXPECT_EQ(seen, (std::vector<std::string>{" *  ", "**  ", "**  ", "*   ", "*   ", "*   ", "*  *", "*  *"}));
  EXPECT_EQ(picker_.markedPaths(), (std::vector<std::string>{root_ + "/A.NDX", root_ + "/D.NDX"}));
  EXPECT_EQ(con_.beepCount(), 1);
  // The keys of marking on the frame's bottom line.
  EXPECT_EQ(con_.text(20, 26, 28), " Space: keep  Enter: order \xCD");

  // Escape chooses nothing, and answers no marks.
  picker_.offerMarks({root_ + "/A.NDX"});
  EXPECT_EQ(select({space, key::kEscape}, "*.NDX", false), "");
  EXPECT_TRUE(picker_.markedPaths().empty());
}

TEST_F(FilePickerTest, DrivesFollowTheDirectoriesAndEachKeepsItsOwn) {
  for (const char* name : {"a", "c/work", "d/data"}) makeDir(name);
  touch("d/data/far.dbf");
  touch("c/work/near.dbf");
  FakeDrives drives;
  drives.dirs = {{0, root_ + "/a"}, {2, root_ + "/c"}, {3, root_ + "/d"}};
  platform::setDriveServiceForTesting(&drives);
  initConsole();
  EXPECT_EQ(driveTable, "P PP");

  // On C: into work/; to D: (at its own directory), into data/; back to C:, which is where it was when
  // the dialog came to it; into work/ again and choose near.dbf.
  con_.pushKeys({key::kDown, key::kEnter, key::kEnd, key::kEnter, key::kDown, key::kEnter, key::kEnd, key::kUp,
                 key::kEnter, key::kDown, key::kEnter, key::kEnter});
  EXPECT_EQ(picker_.selectFile("", "*.DBF", true), root_ + "/c/work/near");
  ASSERT_EQ(waits_.size(), 12u);
  EXPECT_EQ(waits_[0].items, (std::vector<std::string>{"../", "work/", "A:/", "C:/", "D:/"}));
  EXPECT_EQ(waits_[2].dirLine, dirLine(root_ + "/c/work"));
  EXPECT_EQ(waits_[4].dirLine, dirLine(root_ + "/d"));
  EXPECT_EQ(waits_[6].dirLine, dirLine(root_ + "/d/data"));
  EXPECT_EQ(waits_[9].dirLine, dirLine(root_ + "/c"));
  EXPECT_EQ(drives.dirs[3], root_ + "/d") << "D: got its directory back when it was left";
  EXPECT_EQ(drives.current, 2) << "the dialog ends on the drive it started on";
  EXPECT_EQ(drives.dirs[2], root_ + "/c") << "in the directory it started in";

  platform::setDriveServiceForTesting(nullptr);
  initConsole();
  EXPECT_EQ(driveCount, 0);
}

}  // namespace
}  // namespace dbf
