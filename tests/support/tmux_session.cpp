/*
 * Runs dbfedit in a tmux pane and reads back what it shows and what it leaves behind. The screen
 * is fetched anew by a tmux command on each call, so two calls may see different screens and a
 * condition on it belongs inside waitFor. The process id, exit status and terminal modes come from
 * small files which the shell around the program writes in the session's directory. The last of
 * them to appear marks the end of the run, so the exit status and modes mean something only once
 * finished() answers true.
 */
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/tool_run.h"

namespace dbftest {

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as "", which exitStatus() and pid() turn into 0.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::string dbfeditBinary() { return toolBinary("DBFEDIT_BIN", "dbfedit"); }

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string opened again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Only standard output is collected and the exit status is dropped, so a command that could not be
// started looks like one that printed nothing.
std::string runCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last look, for a condition that came true during the final sleep; a deadline of zero still
  // tests once.
  return condition();
}

// Each line break opens a new row, so a capture that ends in one gives an empty last row.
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
      // The first of these letters ends the sequence. Only `m` changes colours, the others are
      // skipped, and a sequence without an end stops the parse with the cells found so far.
      size_t end = line.find_first_of("ABCDEFGHJKSTfmhlnsu", i + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') {
        std::vector<int> params;
        std::stringstream ss(line.substr(i + 2, end - i - 2));
        std::string p;
        while (std::getline(ss, p, ';')) params.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
        // A bare ESC[m carries no parameters and means a reset, the same as 0.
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
            // Steps over the 5 and the colour number; otherwise the 44 in 38;5;44 would be read
            // again as a background code.
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    size_t len = 1;
    // The lead byte of a UTF-8 character tells its length, so a box-drawing character of three
    // bytes becomes one cell.
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    screen.back().push_back(CapturedCell{line.substr(i, len), fg, bg});
    i += len;
  }
  return screen;
}

TmuxSession::TmuxSession(const std::string& dir, const std::string& extraEnv, int width, int height,
                         const std::vector<std::string>& arguments)
    : dir_(dir) {
  // A server of its own: a session started after another in the same directory must not meet the old
  // server while it is still going away, nor the files the old program left.
  static int sessions = 0;
  socket_ = dir + "/tmux-" + std::to_string(++sessions) + ".sock";
  // finished() only asks whether `modes` exists, so a leftover one would make it true before the
  // new program had ended.
  for (const char* left : {"pid", "status", "modes", "modes.tmp"}) std::filesystem::remove(dir + "/" + left);
  std::string command = shellQuoted(dbfeditBinary());
  for (const std::string& a : arguments) command += " " + shellQuoted(a);
  // The shell writes its own process id and then becomes dbfedit through exec, which keeps the id,
  // so `pid` names the program and not a parent.
  std::string inner = "echo $$ > pid; exec env LANG=C.UTF-8 LC_ALL= " + extraEnv + " " + command;
  // `modes` is written under another name and moved into place after `status`, so whoever sees it
  // finds both files complete. The sleep keeps the pane readable for 60 seconds more.
  std::string script = "cd " + shellQuoted(dir) + " && sh -c " + shellQuoted(inner) +
                       "; echo $? > status; stty -a > modes.tmp; mv modes.tmp modes; exec sleep 60";
  // The shell outlives a Ctrl-C that ends dbfedit (its trap is reset to the default in dbfedit).
  script = "trap : INT; " + script;
  // With /dev/null as its configuration, tmux ignores the settings of whoever runs the tests.
  runCommand(tmux() + " -f /dev/null new-session -d -s main -x " + std::to_string(width) + " -y " +
             std::to_string(height) + " " + shellQuoted(script));
}

TmuxSession::~TmuxSession() {
  runCommand(tmux() + " kill-server 2>/dev/null");
  std::error_code ignored;
  std::filesystem::remove(socket_, ignored);
}

// TMUX is unset because tmux refuses to nest sessions when the tests themselves run inside one.
std::string TmuxSession::tmux() const { return "env -u TMUX tmux -S " + shellQuoted(socket_); }

// -N keeps the trailing spaces of each line, and -e adds the colour sequences that parseScreen()
// reads.
std::string TmuxSession::capture(bool colours) const {
  return runCommand(tmux() + " capture-pane -p -N -t main" + (colours ? " -e" : ""));
}

std::vector<std::string> TmuxSession::lines() const {
  std::vector<std::string> out;
  std::stringstream ss(capture());
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

std::string TmuxSession::line(int n) const {
  auto all = lines();
  return n >= 1 && static_cast<int>(all.size()) >= n ? all[static_cast<size_t>(n - 1)] : "";
}

std::string TmuxSession::lastLine() const {
  auto all = lines();
  return all.empty() ? "" : all.back();
}

bool statusHas(const TmuxSession& t, const std::string& text) {
  return t.lastLine().find(text) != std::string::npos;
}

bool indexQuestionShown(const TmuxSession& t) {
  return t.capture().find("Open them and keep them current? (Y/N)") != std::string::npos;
}

int shownRecord(const TmuxSession& t, const std::string& mode) {
  const std::string status = t.lastLine();
  const size_t at = status.find(mode + " ");
  return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + mode.size() + 1);
}

std::vector<CapturedCell> TmuxSession::cells(int n) const {
  auto all = parseScreen(capture(true));
  return n >= 1 && n <= static_cast<int>(all.size()) ? all[n - 1] : std::vector<CapturedCell>{};
}

// `keys` reaches the shell unquoted, so it may hold several tmux key names, and the caller quotes
// whatever the shell would change.
void TmuxSession::sendKeys(const std::string& keys) const { runCommand(tmux() + " send-keys -t main " + keys); }

void TmuxSession::resize(int width, int height) const {
  runCommand(tmux() + " resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
}

bool TmuxSession::finished() const { return std::filesystem::exists(dir_ + "/modes"); }
int TmuxSession::exitStatus() const { return std::atoi(readFile(dir_ + "/status").c_str()); }
std::string TmuxSession::modes() const { return readFile(dir_ + "/modes"); }
pid_t TmuxSession::pid() const { return static_cast<pid_t>(std::atoi(readFile(dir_ + "/pid").c_str())); }

int TmuxSession::spillFiles() const {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    std::string ext = e.path().extension().string();
    if (ext == ".CPL" || ext == ".cpl") ++n;
  }
  return n;
}

const std::string kMenuBar = " File    Index   Edit    Append  Browse  Quit";

bool tmuxAvailable() { return !runCommand("command -v tmux").empty(); }

std::string writeDemoFolder(const TempDir& dir, std::string& why) {
  // The tool runs inside `dir`, so the relative name demo lands there. `why` takes its error
  // output on success as well.
  ToolRun made = runTool(dir, toolBinary("DEMOGEN_BIN", "demogen"), "demo");
  why = made.err;
  return made.status == 0 ? std::filesystem::canonical(dir.path() + "/demo").string() : std::string();
}

// rfind from position 0 can match only at the start, so this is a prefix test and text after the
// menu is allowed.
bool menuShown(const TmuxSession& t) { return t.lastLine().rfind(kMenuBar, 0) == 0; }

int highlightColumn(const TmuxSession& t, int line) {
  auto cells = t.cells(line);
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].bg == 7) return static_cast<int>(i) + 1;
  return 0;
}

// stty puts a minus before a mode that is off, hence the leading blank in " icanon". The blank
// after echo keeps echoe and echok from matching.
void expectUsableTerminal(const TmuxSession& t) {
  std::string modes = t.modes();
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
}

}  // namespace dbftest
