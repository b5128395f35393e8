// End to end: a Windows table (code page 1252, named by its header) in the real program (tmux, 80 x 25):
// Browse shows its accented letters and typographic marks as the characters they are, and "€" typed
// into a field through F2's form is stored as the byte 0x80.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

using namespace dbftest;

const std::string kFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/codepages/";
const std::string kBar = "\u2502";

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stored bytes of record 1's first field (C 20) in a table file.
std::string firstName(const std::string& path) {
  const std::string bytes = fileBytes(path);
  if (bytes.size() < 32) return "";
  const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<size_t>(static_cast<uint8_t>(bytes[9])) << 8;
  return bytes.size() < header + 21 ? "" : bytes.substr(header + 1, 20);
}

TEST(CodePageEndToEndTest, BrowseShowsAWindowsTableAndAnEuroIsStoredAsItsByte) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  for (const char* extension : {".DBF", ".DBT"})
    std::filesystem::copy_file(kFixtures + "W1252" + extension, dir.file(std::string("W1252") + extension));
  TmuxSession t(dir.path(), "", 80, 25, {"W1252"});
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("End Left Enter");  // Browse
  ASSERT_TRUE(waitFor([&] { return statusHas(t, "Browse 1/4"); })) << t.capture();
  EXPECT_EQ(t.line(3).substr(0, std::string("Café Müller         " + kBar + "Zürich").size()),
            "Café Müller         " + kBar + "Zürich");
  EXPECT_EQ(t.line(4).rfind("Škoda €", 0), 0u) << t.line(4);
  EXPECT_EQ(t.line(5).rfind("Œuvre — “quoted”    " + kBar + "Aarhus, Ærø", 0), 0u) << t.line(5);

  t.sendKeys("F2");
  ASSERT_TRUE(waitFor([&] { return statusHas(t, "Update 1/4"); })) << t.capture();
  t.sendKeys("-l " + shellQuoted("5 €"));
  ASSERT_TRUE(waitFor([&] { return t.line(1).find("NAME: 5 €") != std::string::npos; })) << t.capture();
  t.sendKeys("F10");  // saved; back in Browse
  ASSERT_TRUE(waitFor([&] { return t.line(3).rfind("5 €", 0) == 0; })) << t.capture();
  EXPECT_EQ(firstName(dir.file("W1252.DBF")), "5 \x80" + std::string(17, ' '));
  t.sendKeys("Escape");
}

}  // namespace
