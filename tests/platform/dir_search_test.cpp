// Directory search: which entries a pattern and an attribute mask find, with every entry's status asked
// and with names and kinds only; and the conversion of UTF-8 names for the screen.
#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/cp437.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(DirSearchTest, FindsRegularFilesAndDirectoriesAsTheMaskAsks) {
  dbftest::TempDir dir;
  // Five bytes with no newline; the size check below counts on exactly this.
  std::ofstream(dir.file("A.DBF")) << "table";
  std::ofstream(dir.file("b.dbf")) << "";
  std::ofstream(dir.file(".h.dbf")) << "";
  std::ofstream(dir.file("notes.txt")) << "";
  fs::create_directory(dir.file("sub.dbf"));
  fs::create_directory(dir.file(".git"));
  // The FIFO matches "*.dbf" but stands in no expected result: it is neither a regular file nor a
  // directory.
  ASSERT_EQ(mkfifo(dir.file("pipe.dbf").c_str(), 0600), 0);
  // Links count as what they point to: link.dbf is expected as a file, dirlink.dbf as a directory,
  // and dead.dbf, whose target does not exist, nowhere.
  fs::create_symlink("A.DBF", dir.file("link.dbf"));
  fs::create_symlink("sub.dbf", dir.file("dirlink.dbf"));
  fs::create_symlink("nowhere", dir.file("dead.dbf"));

  struct Case {
    std::string pattern;
    uint8_t mask;
    std::map<std::string, uint8_t> found;  // name -> attributes (read-only bit aside)
  };
  // The mask adds kinds to the plain files and does not select among them. Mask 0 finds three
  // files, kAttrDirectory adds sub.dbf and dirlink.dbf, and kAttrHidden adds .h.dbf. With "*" and
  // kAttrDirectory, .git stays out because the hidden bit is not asked for, while "." and ".." are
  // still listed.
  const Case kCases[] = {
      {"*.DBF", 0, {{"A.DBF", kAttrArchive}, {"b.dbf", kAttrArchive}, {"link.dbf", kAttrArchive}}},
      {"*.dbf", kAttrDirectory,
       {{"A.DBF", kAttrArchive}, {"b.dbf", kAttrArchive}, {"link.dbf", kAttrArchive}, {"sub.dbf", kAttrDirectory},
        {"dirlink.dbf", kAttrDirectory}}},
      {"*.dbf", kAttrHidden, {{"A.DBF", kAttrArchive}, {"b.dbf", kAttrArchive}, {"link.dbf", kAttrArchive},
                              {".h.dbf", kAttrArchive | kAttrHidden}}},
      {"*", kAttrDirectory,
       {{"A.DBF", kAttrArchive}, {"b.dbf", kAttrArchive}, {"link.dbf", kAttrArchive}, {"sub.dbf", kAttrDirectory},
        {"dirlink.dbf", kAttrDirectory}, {"notes.txt", kAttrArchive}, {".", kAttrDirectory},
        {"..", kAttrDirectory}}},
  };
  for (const Case& c : kCases) {
    // Both detail levels must find the same names and attributes; only the size may differ.
    for (auto details : {DirectorySearch::Details::kAll, DirectorySearch::Details::kNamesAndTypes}) {
      std::map<std::string, uint8_t> found;
      DirectorySearch search(dir.path() + "/" + c.pattern, c.mask, details);
      DirEntry entry;
      while (search.next(entry)) {
        found[entry.name] = entry.attributes & ~kAttrReadOnly;
        if (entry.name == "A.DBF") {
          EXPECT_EQ(entry.size, details == DirectorySearch::Details::kAll ? 5u : 0u);
        }
      }
      EXPECT_EQ(found, c.found) << c.pattern << " details " << static_cast<int>(details);
    }
  }
  EXPECT_EQ(findFiles(dir.path() + "/*.dbf", 0).size(), 3u);
  // A name without wildcards is matched case-blind too: the file is notes.txt.
  EXPECT_TRUE(findAny(dir.path() + "/NOTES.TXT", 0));
  // A directory that does not exist gives no entries, not even "." or "..".
  EXPECT_FALSE(findAny(dir.path() + "/missing/*", kAttrDirectory));
}

TEST(DirSearchTest, Utf8NamesAsTheScreenShowsThem) {
  // The number of "?" tells the cases apart: a well-formed character missing from the code page
  // gives one, however many bytes it takes, while malformed input gives one per byte. So
  // three-byte 日 becomes "?", but the five bytes of the overlong and surrogate case become five.
  const std::pair<std::string, std::string> kCases[] = {
      {"plain.dbf", "plain.dbf"},
      {"M\xc3\xbcller \xc3\x85str\xc3\xb6m", "M\x81ller \x8fstr\x94m"},  // in code page 437
      {"\xe6\x97\xa5\xe6\x9c\xac", "??"},                                // not in it
      {"\xf0\x9f\x98\x80!", "?!"},                                       // four bytes, one character
      {"a\xff\xc3", "a??"},                                              // no UTF-8: each byte a "?"
      {"\xc0\xaf\xed\xa0\x80", "?????"},                                 // overlong, surrogate
      {"tab\there", "tab?here"},                                         // control characters
  };
  for (const auto& [name, shown] : kCases) EXPECT_EQ(utf8ToCp437(name), shown) << name;
}

}  // namespace
}  // namespace platform
