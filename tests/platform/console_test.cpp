// The console as the screens use it: DOS and BIOS key reading, the in-memory back end's script and
// tones, colours in terminal terms, drives, signals and the test hook of the real binary.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/drives.h"
#include "platform/memory_console.h"
#include "platform/terminal_colours.h"
#include "platform/termination.h"
#include "platform/test_hooks.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(ConsoleTest, DosReadingGivesExtendedKeysAsZeroThenScanCode) {
  MemoryConsole mem;
  ScopedConsole use(mem);
  mem.pushKeys({key::functionKey(10), keyForCharacter('D'), key::kEnter});
  EXPECT_EQ(readKey(), 0);
  EXPECT_EQ(readKey(), 68);
  EXPECT_EQ(readKey(), 'D');
  EXPECT_EQ(readKey(), 13);
  EXPECT_THROW(readKey(), ScriptExhausted);
}

TEST(ConsoleTest, BiosReadingGivesScanTimes256PlusCharacter) {
  MemoryConsole mem;
  ScopedConsole use(mem);
  mem.pushKeys({key::functionKey(10), key::kEscape, key::kEnter, key::kBackspace, key::kCtrlPgUp});
  mem.typeText("a\x19");
  for (uint16_t expected : {0x4400, 0x011B, 0x1C0D, 0x0E08, 0x8400, 0x1E61, 0x1519})
    EXPECT_EQ(readBiosKey(), expected);
}

TEST(ConsoleTest, ScopedConsolePutsThePreviousOneBack) {
  MemoryConsole outer, inner;
  ScopedConsole useOuter(outer);
  {
    ScopedConsole useInner(inner);
    writeText("in");
  }
  writeText("out");
  EXPECT_EQ(inner.text(1, 1, 2), "in");
  EXPECT_EQ(outer.text(1, 1, 3), "out");
}

TEST(ConsoleTest, TonesAreRecordedWithTheirDuration) {
  MemoryConsole mem;
  ScopedConsole use(mem);
  sound(600);
  delay(200);
  noSound();
  delay(50);  // silence is no tone
  ASSERT_EQ(mem.beepCount(), 1);
  EXPECT_EQ(mem.tones()[0].hertz, 600);
  EXPECT_EQ(mem.tones()[0].milliseconds, 200);
}

TEST(ConsoleTest, KeysForTypedCharacters) {
  const std::pair<uint8_t, KeyStroke> kCases[] = {
      {'a', {0x1E, 'a'}}, {'A', {0x1E, 'A'}}, {'z', {0x2C, 'z'}}, {'1', {0x02, '1'}}, {'0', {0x0B, '0'}},
      {' ', {0x39, ' '}}, {'?', {0x35, '?'}}, {25, {0x15, 25}},   {13, key::kEnter},  {27, key::kEscape},
      {8, key::kBackspace}, {9, key::kTab},   {0x82, {0, 0x82}},  {0, {0x03, 0}},
  };
  for (auto [ch, expected] : kCases) EXPECT_EQ(keyForCharacter(ch), expected) << int(ch);
}

TEST(ConsoleTest, DosColoursInTerminalTerms) {
  // DOS 1 blue, 4 red, 6 brown; ANSI 4 blue, 1 red, 3 yellow; 8-15 bright.
  const int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(ansiColourFor(dos), kAnsi[dos]) << dos;
}

TEST(ConsoleTest, LinuxHasNoDrivesButDirectoriesAreCaseBlind) {
  dbftest::TempDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/Sales").c_str(), 0777), 0);
  DriveService& system = drives();
  EXPECT_EQ(system.selectDrive(system.currentDrive()), 0);
  std::string home = system.currentDirectory();
  ASSERT_EQ(system.changeDirectory(dir.path() + "/SALES"), 0);
  EXPECT_EQ(system.currentDirectory(), dir.path() + "/Sales");
  EXPECT_EQ(system.changeDirectory(dir.path() + "/missing"), 3);
  EXPECT_EQ(system.changeDirectory(""), 3);
  ASSERT_EQ(system.changeDirectory(home), 0);
}

TEST(ConsoleTest, TerminationSignalIsSeenAtTheNextCheck) {
  EXPECT_NO_THROW(checkTermination());
  requestTerminationForTesting(SIGTERM);
  try {
    checkTermination();
    ADD_FAILURE() << "no TerminationRequested";
  } catch (const TerminationRequested& t) {
    EXPECT_EQ(t.signal(), SIGTERM);
  }
  requestTerminationForTesting(0);
  EXPECT_NO_THROW(checkTermination());
}

TEST(ConsoleTest, ForcedRuntimeErrorHookParsesItsVariable) {
  auto full = parseForcedRuntimeError("1009,1204,PEOPLE.DBF");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->code, 1009);
  EXPECT_EQ(full->info, 1204);
  EXPECT_EQ(full->file, "PEOPLE.DBF");
  auto bare = parseForcedRuntimeError("5");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->code, 5);
  EXPECT_EQ(bare->info, 1101);
  for (const char* bad : {"", "x", "12a", ",5", "5,", "5,y", "99999999999"})
    EXPECT_FALSE(parseForcedRuntimeError(bad)) << bad;
}

}  // namespace
}  // namespace platform
