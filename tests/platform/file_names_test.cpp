// The one naming rule for tables, indexes and memo files: the named file and no other, even beside files
// whose names differ from it only in case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_names.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PEOPLE.DBF", "people.dbf", "PEOPLE.DBT", "people.dbt", "IDX.NDX", "idx.ndx",
                             "ONLY.DBF", "only.ndx", "Mixed.Dbf", "MIXED.DBT", "mixed.dbt", "data.tmp",
                             "PLAIN", "PLAIN.DBF", "sub/Inner.Dbf"}) {
      std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
      std::ofstream(dir.file(name)) << name;
    }
    std::filesystem::create_directory(dir.file("folder.dbf"));
  }
  std::string at(const std::string& name) const { return dir.file(name); }
  dbftest::TempDir dir;
};

TEST_F(FileNamesTest, ANameMeansOneFile) {
  struct Case {
    const char* given;
    const char* extension;
    const char* model;  // the table whose spelling an index follows ("" for none)
    const char* found;  // relative to the directory; "" when nothing matches (the name as looked for)
  };
  const Case cases[] = {
      // Exact names, with or without extension, are the files they name.
      {"people.dbf", ".DBF", "", "people.dbf"},
      {"PEOPLE.DBF", ".DBF", "", "PEOPLE.DBF"},
      {"idx.ndx", ".NDX", "", "idx.ndx"},
      {"PLAIN", ".DBF", "", "PLAIN"},          // exists as given, though PLAIN.DBF exists too
      {"data.tmp", ".DBF", "", "data.tmp"},    // any extension is taken as is
      // Without extension: ".DBF" and then the case-blind match, exact first, then the spelling given.
      {"PEOPLE", ".DBF", "", "PEOPLE.DBF"},
      {"people", ".DBF", "", "people.dbf"},
      {"only", ".DBF", "", "ONLY.DBF"},
      {"idx", ".NDX", "", "idx.ndx"},
      {"IDX", ".NDX", "", "IDX.NDX"},
      // An index named without extension follows the table's own spelling first.
      {"idx", ".NDX", "people.dbf", "idx.ndx"},
      {"IDX", ".NDX", "people.dbf", "IDX.NDX"},
      {"ONLY", ".NDX", "ONLY.DBF", "only.ndx"},
      // With an extension and no exact file: the case-blind match.
      {"Only.Dbf", ".DBF", "", "ONLY.DBF"},
      {"SUB/inner.DBF", ".DBF", "", "sub/Inner.Dbf"},
      {"sub/inner", ".DBF", "", "sub/Inner.Dbf"},
      // Nothing matching: the name as looked for; a directory is no table.
      {"none", ".DBF", "", ""},
      {"none.dbf", ".DBF", "", ""},
      {"folder", ".DBF", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::string model = *c.model ? at(c.model) : std::string();
    std::string found = resolveFileName(at(c.given), c.extension, model);
    if (*c.found) {
      EXPECT_EQ(found, at(c.found));
    } else {
      EXPECT_FALSE(isExistingFile(found)) << found;
    }
  }
  EXPECT_EQ(resolveFileName("", ".DBF"), "");
}

TEST_F(FileNamesTest, MemoFilesFollowTheirTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"people.dbf", "people.dbt"}, {"PEOPLE.DBF", "PEOPLE.DBT"}, {"PEOPLE", "PEOPLE.DBT"},
      {"Mixed.Dbf", "MIXED.DBT"},  // no "Mixed.Dbt": case-blind, then byte order
      {"only.dbf", "only.dbt"},    // nothing matches: the name looked for
  };
  for (const auto& [table, memo] : cases) {
    SCOPED_TRACE(table);
    EXPECT_EQ(companionFileName(at(table), ".DBT"), at(memo));
  }
  EXPECT_EQ(extensionOf("a.b/c"), "");
  EXPECT_EQ(extensionOf(".profile"), "");
  EXPECT_EQ(extensionOf("dir.x/people.Dbf"), "Dbf");
}

TEST_F(FileNamesTest, SameFileSeesThroughLinksAndCase) {
  std::filesystem::create_symlink(at("idx.ndx"), at("link.ndx"));
  EXPECT_TRUE(sameFile(at("idx.ndx"), at("link.ndx")));
  EXPECT_TRUE(sameFile(at("idx.ndx"), at("./idx.ndx")));
  EXPECT_FALSE(sameFile(at("idx.ndx"), at("IDX.NDX")));
  EXPECT_FALSE(sameFile(at("only.NDX"), at("only.ndx")));  // creating "only.NDX" makes a new file
  EXPECT_FALSE(sameFile(at("new.ndx"), at("idx.ndx")));
  EXPECT_EQ(fileNameToCreate(at("only.NDX"), ".NDX"), at("only.NDX"));
  EXPECT_EQ(fileNameToCreate(at("only"), ".NDX", at("ONLY.DBF")), at("only.ndx"));
  EXPECT_EQ(fileNameToCreate(at("new"), ".NDX", at("people.dbf")), at("new.ndx"));
}

}  // namespace
}  // namespace platform
