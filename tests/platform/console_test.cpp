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

TEST(ConsoleTest, KeyStrokesAsTheBiosCodesThem) {
  // The code is the scan code in the high byte and the character in the low one: F10 is 0x44 with
  // no character, so 0x4400. The last key has no scan code, and its character goes in as its code
  // page 437 byte, 0x82.
  const std::pair<KeyStroke, uint16_t> kCases[] = {
      {key::functionKey(10), 0x4400}, {key::kEscape, 0x011B}, {key::kEnter, 0x1C0D}, {key::kBackspace, 0x0E08},
      {key::kCtrlPgUp, 0x8400},       {keyForCharacter('a'), 0x1E61}, {keyForCharacter(0x19), 0x1519},
      {keyForCharacter(0x82), 0x0082},
  };
  for (const auto& [k, code] : kCases) EXPECT_EQ(k.biosCode(), code) << int(k.scan);
}

TEST(ConsoleTest, ScopedConsolePutsThePreviousOneBack) {
  MemoryConsole outer, inner;
  ScopedConsole useOuter(outer);
  {
    // The inner console is current only until this block ends; the text written after it must land
    // on the outer one.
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
  // The delay while the sound is on gives the tone its 200 milliseconds; the one after noSound
  // must add no second tone.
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
      {8, key::kBackspace}, {9, key::kTab},   {0x82, {0, U'\u00E9'}}, {0xB3, {0, U'\u2502'}}, {0, {0x03, 0}},
  };
  for (auto [ch, expected] : kCases) {
    EXPECT_EQ(keyForCharacter(ch), expected) << int(ch);
    // Character 0 is also what a key that types nothing holds, as F10 does above, so it is left
    // out of the way back.
    if (ch != 0) {
      EXPECT_EQ(keyForCharacter(ch).cp437(), ch) << int(ch);  // the byte it types
    }
  }
  // A character code page 437 lacks comes as itself: its screen decides what it can hold.
  MemoryConsole mem;
  ScopedConsole use(mem);
  mem.typeUtf8("\u20AC\u00E9");
  EXPECT_EQ(mem.readKeyStroke(), (KeyStroke{0, U'\u20AC'}));
  EXPECT_EQ(mem.readKeyStroke().cp437(), 0x82);
}

TEST(ConsoleTest, ScreenTakesTheWindowsSizeAndHoldsUnicode) {
  MemoryConsole mem;
  ScopedConsole use(mem);
  EXPECT_EQ(screenColumns(), 80);
  EXPECT_EQ(screenLines(), 25);
  // The resize waits in the same queue as the keys and is read in its turn, ahead of Enter.
  mem.pushResize(132, 43);
  mem.pushKey(key::kEnter);
  EXPECT_TRUE(mem.readKeyStroke().resized());
  EXPECT_EQ(screenColumns(), 132);
  EXPECT_EQ(screenLines(), 43);
  setWindow(1, 1, 132, 43);
  moveCursor(129, 43);
  writeUnicode(U"\u20AC\u041C");
  writeText("\xB3");
  EXPECT_EQ(mem.utf8Text(43, 129, 2), "\u20AC\u041C");
  EXPECT_EQ(mem.text(43, 129, 2), "??");          // as code page 437: it has neither
  EXPECT_EQ(mem.utf8Text(43, 131, 1), "\u2502");  // the byte's glyph
  // Without a count the text runs to the end of the line, here columns 131 and 132, the second
  // still blank.
  EXPECT_EQ(mem.text(43, 131), "\xB3 ");
}

TEST(ConsoleTest, DosColoursInTerminalTerms) {
  // DOS 1 blue, 4 red, 6 brown; ANSI 4 blue, 1 red, 3 yellow; 8-15 bright.
  const int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The two orders swap the red and blue bits, 4 and 1, and keep green and bright: DOS 9, bright
  // blue, is 8 + 1 and becomes 8 + 4 = 12.
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(ansiColourFor(dos), kAnsi[dos]) << dos;
}

TEST(ConsoleTest, LinuxHasNoDrivesButDirectoriesAreCaseBlind) {
  dbftest::TempDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/Sales").c_str(), 0777), 0);
  DriveService& system = drives();
  EXPECT_EQ(system.selectDrive(system.currentDrive()), 0);
  std::string home = system.currentDirectory();
  ASSERT_EQ(system.changeDirectory(dir.path() + "/SALES"), 0);
  // The directory is reported as it is spelled on disk, not as it was asked for.
  EXPECT_EQ(system.currentDirectory(), dir.path() + "/Sales");
  EXPECT_EQ(system.changeDirectory(dir.path() + "/missing"), 3);
  EXPECT_EQ(system.changeDirectory(""), 3);
  // The working directory belongs to the whole process, so it is put back before the temporary
  // directory goes and other tests run.
  ASSERT_EQ(system.changeDirectory(home), 0);
}

TEST(ConsoleTest, TerminationSignalIsSeenAtTheNextCheck) {
  EXPECT_NO_THROW(checkTermination());
  requestTerminationForTesting(SIGTERM);
  try {
    checkTermination();
    // Reached only when checkTermination returns instead of throwing.
    ADD_FAILURE() << "no TerminationRequested";
  } catch (const TerminationRequested& t) {
    EXPECT_EQ(t.signal(), SIGTERM);
  }
  // Signal 0 withdraws the request; left standing, it would end the next check in any later test.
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
  // The variable holds a code, then optionally an info number and a file name; an info left out
  // becomes 1101.
  EXPECT_EQ(bare->info, 1101);
  // A part that is begun must be complete: "5" alone is accepted, but "5," is not. The last value
  // has only digits and is refused because it does not fit in 32 bits.
  for (const char* bad : {"", "x", "12a", ",5", "5,", "5,y", "99999999999"})
    EXPECT_FALSE(parseForcedRuntimeError(bad)) << bad;
}

}  // namespace
}  // namespace platform
