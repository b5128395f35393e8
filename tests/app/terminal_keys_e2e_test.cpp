// End to end: keys typed into a real terminal (tmux) arrive as the PC key codes, for terminal types
// whose terminfo entries describe the Ctrl keys (xterm) and types whose entries lack them (screen),
// where the program's own escape-sequence decoder has to step in.
//
// This test binary plays both parts: KeysArriveAsPcCodes starts tmux running this same binary with only
// the Probe test selected and DBFEDIT_KEY_PROBE_LOG set; Probe opens the terminal console and writes
// every key it reads to that log, until "q".
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/terminal.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

TEST(TerminalKeysTest, Probe) {
  const char* logPath = std::getenv("DBFEDIT_KEY_PROBE_LOG");
  if (logPath == nullptr) GTEST_SKIP() << "the key probe runs only inside KeysArriveAsPcCodes";
  std::string why;
  std::unique_ptr<platform::Console> terminal = platform::openTerminal(why);
  ASSERT_NE(terminal, nullptr) << why;
  platform::installConsole(terminal.get());
  platform::writeText("probe ready");
  std::ofstream log(logPath);
  log << "ready" << std::endl;
  for (;;) {
    char code[16];
    terminal->present();
    const platform::KeyStroke k = terminal->readKeyStroke();
    const uint16_t key = k.biosCode();
    if (!k.extended() && k.ch >= 128 && k.cp437() == 0) {  // a character code page 437 lacks: itself
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(k.ch));
    } else {
      std::snprintf(code, sizeof code, "%04X", key);
    }
    log << code << std::endl;
    if (key == 0x1071) break;  // q
  }
  platform::installConsole(nullptr);
}

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void run(const std::string& command) {
  if (std::system(command.c_str()) == -1) ADD_FAILURE() << command;
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Waits until the log has more than `count` lines; answers them.
std::vector<std::string> waitForLines(const std::string& path, size_t count) {
  auto end = std::chrono::steady_clock::now() + 10s;
  std::vector<std::string> lines;
  do {
    lines = readLines(path);
    if (lines.size() > count) break;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
  return lines;
}

struct KeyCase {
  const char* tmuxKeys;  // as send-keys takes them
  bool literal;          // send-keys -l (typed text)
  const char* expected;  // BIOS code in hex
};

TEST(TerminalKeysTest, KeysArriveAsPcCodes) {
  if (std::system("command -v tmux > /dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
  const KeyCase kCases[] = {
      {"F1", false, "3B00"},      {"F5", false, "3F00"},      {"F10", false, "4400"},
      {"Home", false, "4700"},    {"End", false, "4F00"},     {"PPage", false, "4900"},
      {"NPage", false, "5100"},   {"IC", false, "5200"},      {"DC", false, "5300"},
      {"Up", false, "4800"},      {"Down", false, "5000"},    {"Left", false, "4B00"},
      {"Right", false, "4D00"},   {"BTab", false, "0F00"},    {"BSpace", false, "0E08"},
      {"Enter", false, "1C0D"},   {"Tab", false, "0F09"},     {"Escape", false, "011B"},
      {"C-Home", false, "7700"},  {"C-End", false, "7500"},   {"C-PPage", false, "8400"},
      {"C-NPage", false, "7600"}, {"M-1", false, "3B00"},     {"M-9", false, "4300"},
      {"M-0", false, "4400"},     {"C-y", false, "1519"},     {"D", false, "2044"},
      {"é", true, "0082"},        {"€", true, "U+20AC"},  // no code page 437 form: the character itself
  };
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';

  for (const char* term : {"xterm", "screen"}) {
    dbftest::TempDir dir;
    std::string log = dir.file("keys.log");
    std::string tmux = "env -u TMUX tmux -S " + shellQuoted(dir.file("tmux.sock"));
    std::string command = "env TERM=" + std::string(term) + " LANG=C.UTF-8 LC_ALL= DBFEDIT_KEY_PROBE_LOG=" +
                          shellQuoted(log) + " " + shellQuoted(self) +
                          " --gtest_filter=TerminalKeysTest.Probe; exec sleep 60";
    run(tmux + " -f /dev/null new-session -d -s main -x 80 -y 25 " + shellQuoted(command));
    ASSERT_EQ(waitForLines(log, 0).size(), 1u) << term << ": the probe did not start";

    size_t seen = 1;
    for (const KeyCase& c : kCases) {
      run(tmux + " send-keys -t main " + (c.literal ? "-l " : "") + shellQuoted(c.tmuxKeys));
      auto lines = waitForLines(log, seen);
      ASSERT_GT(lines.size(), seen) << term << ": nothing arrived for " << c.tmuxKeys;
      EXPECT_EQ(lines[seen], c.expected) << term << ": " << c.tmuxKeys;
      seen = lines.size();
    }
    run(tmux + " send-keys -t main q");
    auto lines = waitForLines(log, seen);
    EXPECT_EQ(lines.back(), "1071") << term;
    run(tmux + " kill-server 2>/dev/null");
  }
}

}  // namespace
