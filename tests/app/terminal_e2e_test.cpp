// End to end: the real dbfedit in a real terminal (tmux, 80 x 25, a private server per test).
// The program runs in a scratch directory under a small shell that records its process id, its exit
// status and the terminal modes after it ends, then stays alive so the final screen can be read.
// Every wait polls the pane against a deadline instead of sleeping a fixed time.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

std::string dbfeditBinary() {
  const char* bin = std::getenv("DBFEDIT_BIN");
  return bin != nullptr ? bin : std::string(DBF_BINARY_DIR) + "/dbfedit";
}

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10000ms) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// One cell of a captured line: its character and its colours (ANSI numbers, -1 for the default).
struct CapturedCell {
  std::string ch;
  int fg = -1;
  int bg = -1;
};

// A `tmux capture-pane -e` split into lines of cells, following its SGR sequences (which carry over
// from one line to the next: tmux sends only changes).
std::vector<std::vector<CapturedCell>> parseScreen(const std::string& line) {
  std::vector<std::vector<CapturedCell>> screen(1);
  int fg = -1, bg = -1;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\n') {
      screen.emplace_back();
      ++i;
      continue;
    }
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = line.find_first_of("ABCDEFGHJKSTfmhlnsu", i + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') {
        std::vector<int> params;
        std::stringstream ss(line.substr(i + 2, end - i - 2));
        std::string p;
        while (std::getline(ss, p, ';')) params.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
        if (params.empty()) params.push_back(0);
        for (size_t k = 0; k < params.size(); ++k) {
          int v = params[k];
          if (v == 0) fg = bg = -1;
          else if (v >= 30 && v <= 37) fg = v - 30;
          else if (v >= 90 && v <= 97) fg = v - 90 + 8;
          else if (v == 39) fg = -1;
          else if (v >= 40 && v <= 47) bg = v - 40;
          else if (v >= 100 && v <= 107) bg = v - 100 + 8;
          else if (v == 49) bg = -1;
          else if ((v == 38 || v == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (v == 38 ? fg : bg) = params[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    screen.back().push_back(CapturedCell{line.substr(i, len), fg, bg});
    i += len;
  }
  return screen;
}

class TmuxSession {
 public:
  // Starts dbfedit in `dir` with `extraEnv` ("NAME=value ..."), in a pane of width x height.
  TmuxSession(const std::string& dir, const std::string& extraEnv = "", int width = 80, int height = 25)
      : dir_(dir) {
    socket_ = dir + "/tmux.sock";  // private to this test, removed with its directory
    std::string inner = "echo $$ > pid; exec env LANG=C.UTF-8 LC_ALL= " + extraEnv + " " + shellQuoted(dbfeditBinary());
    std::string script = "cd " + shellQuoted(dir) + " && sh -c " + shellQuoted(inner) +
                         "; echo $? > status; stty -a > modes.tmp; mv modes.tmp modes; exec sleep 60";
    // The shell outlives a Ctrl-C that ends dbfedit (its trap is reset to the default in dbfedit).
    script = "trap : INT; " + script;
    run(tmux() + " -f /dev/null new-session -d -s main -x " + std::to_string(width) + " -y " +
        std::to_string(height) + " " + shellQuoted(script));
  }
  ~TmuxSession() { run(tmux() + " kill-server 2>/dev/null"); }

  std::string tmux() const { return "env -u TMUX tmux -S " + shellQuoted(socket_); }

  std::string capture(bool colours = false) const {
    return run(tmux() + " capture-pane -p -N -t main" + (colours ? " -e" : ""));
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::stringstream ss(capture());
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
  }
  // The cells of pane line `n` (1-based).
  std::vector<CapturedCell> cells(int n) const {
    auto all = parseScreen(capture(true));
    return n >= 1 && n <= static_cast<int>(all.size()) ? all[n - 1] : std::vector<CapturedCell>{};
  }

  void sendKeys(const std::string& keys) const { run(tmux() + " send-keys -t main " + keys); }
  void resize(int width, int height) const {
    run(tmux() + " resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
  }

  bool finished() const { return std::filesystem::exists(dir_ + "/modes"); }
  int exitStatus() const { return std::atoi(readFile(dir_ + "/status").c_str()); }
  std::string modes() const { return readFile(dir_ + "/modes"); }
  pid_t pid() const { return static_cast<pid_t>(std::atoi(readFile(dir_ + "/pid").c_str())); }

  int spillFiles() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      std::string ext = e.path().extension().string();
      if (ext == ".CPL" || ext == ".cpl") ++n;
    }
    return n;
  }

 private:
  std::string dir_;
  std::string socket_;
};

const std::string kMenuBar = " File    Index   Edit    Append  Browse  Quit";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(dbfeditBinary())) << dbfeditBinary();
  }

  // Column (1-based) where the highlight (light grey background) starts on `line`, 0 when none.
  static int highlightColumn(const TmuxSession& t, int line) {
    auto cells = t.cells(line);
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].bg == 7) return static_cast<int>(i) + 1;
    return 0;
  }

  static bool menuShown(const TmuxSession& t) {
    auto lines = t.lines();
    return lines.size() >= 25 && lines[24].rfind(kMenuBar, 0) == 0;
  }

  // The terminal is back in its normal modes: line editing and echo on.
  static void expectUsableTerminal(const TmuxSession& t) {
    std::string modes = t.modes();
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
  }

  dbftest::TempDir dir_;
};

TEST_F(TerminalTest, MenuBarMovesAndQuitEndsWithStatusZero) {
  TmuxSession t(dir_.path());
  ASSERT_TRUE(waitFor([&] { return menuShown(t) && highlightColumn(t, 25) == 1; })) << t.capture();
  EXPECT_EQ(t.spillFiles(), 1) << "the menu's spill file exists while the program runs";

  // Colours: the main area yellow on blue, the bar yellow on red, the highlight blue on light grey.
  auto main = t.cells(12);
  ASSERT_EQ(main.size(), 80u);
  EXPECT_EQ(main[0].bg, 4);  // ANSI 4 is blue
  auto bar = t.cells(25);
  ASSERT_GE(bar.size(), 48u);
  EXPECT_EQ(bar[0].fg, 4);   // blue on light grey
  EXPECT_EQ(bar[0].bg, 7);
  EXPECT_EQ(bar[10].bg, 1);  // ANSI 1 is red
  EXPECT_TRUE(bar[10].fg == 11 || bar[10].fg == 3) << bar[10].fg;  // yellow (bright, or bold brown)

  t.sendKeys("Right");
  EXPECT_TRUE(waitFor([&] { return highlightColumn(t, 25) == 9; })) << "Right moves to Index";
  t.sendKeys("Left");
  EXPECT_TRUE(waitFor([&] { return highlightColumn(t, 25) == 1; })) << "Left moves back to File";
  t.sendKeys("Left");
  EXPECT_TRUE(waitFor([&] { return highlightColumn(t, 25) == 41; })) << "Left on File wraps to Quit";
  t.sendKeys("Enter");

  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 0);
  EXPECT_EQ(t.spillFiles(), 0) << "no .CPL file is left behind";
  expectUsableTerminal(t);
  // The last screen stays visible: the menu bar is still there, a line up.
  EXPECT_NE(t.capture().find(kMenuBar), std::string::npos) << t.capture();
}

TEST_F(TerminalTest, RuntimeErrorRestoresTheTerminalAndPrintsBothLines) {
  TmuxSession t(dir_.path(), "DBFEDIT_TEST_RUNTIME_ERROR=1009,1204,PEOPLE.DBF");
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 1009 & 255);
  EXPECT_EQ(t.spillFiles(), 0) << "the exit hooks erased the spill file";
  expectUsableTerminal(t);
  auto lines = t.lines();
  bool found = false;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("Runtime error 1009", 0) == 0) {
      EXPECT_EQ(lines[i + 1].rfind("Opening table PEOPLE.DBF failed: damaged table file", 0), 0u) << lines[i + 1];
      found = true;
    }
  }
  EXPECT_TRUE(found) << t.capture();
}

TEST_F(TerminalTest, SignalsRunTheExitHooksAndRestoreTheTerminal) {
  struct Case {
    const char* name;
    int signal;
    bool byKey;  // Ctrl-C typed in the terminal rather than kill
  };
  for (Case c : {Case{"SIGINT by Ctrl-C", SIGINT, true}, Case{"SIGTERM", SIGTERM, false},
                 Case{"SIGHUP", SIGHUP, false}}) {
    dbftest::TempDir dir;
    TmuxSession t(dir.path());
    ASSERT_TRUE(waitFor([&] { return menuShown(t) && t.pid() > 0; })) << c.name << "\n" << t.capture();
    if (c.byKey)
      t.sendKeys("C-c");
    else
      ASSERT_EQ(kill(t.pid(), c.signal), 0) << c.name;
    ASSERT_TRUE(waitFor([&] { return t.finished(); })) << c.name << "\n" << t.capture();
    EXPECT_EQ(t.exitStatus(), 128 + c.signal) << c.name;
    EXPECT_EQ(t.spillFiles(), 0) << c.name;
    expectUsableTerminal(t);
  }
}

TEST_F(TerminalTest, SmallTerminalShowsAMessageUntilItIsLargeEnough) {
  TmuxSession t(dir_.path(), "", 60, 20);
  ASSERT_TRUE(waitFor([&] { return t.capture().find("at least 80 x 25") != std::string::npos; }))
      << t.capture();
  t.sendKeys("Enter");  // not taken while the message shows
  t.resize(80, 25);
  ASSERT_TRUE(waitFor([&] { return menuShown(t) && highlightColumn(t, 25) == 1; })) << t.capture();
  EXPECT_FALSE(t.finished());
  t.sendKeys("End Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 0);
}

}  // namespace
