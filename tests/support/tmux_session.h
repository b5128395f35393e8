// End-to-end support: the real dbfedit in a real terminal (tmux, a private server per session).
// The program runs in a scratch directory under a small shell that records its process id, its exit
// status and the terminal modes after it ends, then stays alive so the final screen can be read.
// Every wait polls the pane against a deadline instead of sleeping a fixed time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace dbftest {

std::string dbfeditBinary();
std::string shellQuoted(const std::string& s);
// Runs a shell command; answers what it printed.
std::string runCommand(const std::string& command);
bool tmuxAvailable();

class TempDir;
// Writes the demo tables (demogen) into <dir>/demo and answers that folder's canonical path; "" when
// demogen failed, with what it said in `why`.
std::string writeDemoFolder(const TempDir& dir, std::string& why);

bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));

// One cell of a captured line: its character and its colours (ANSI numbers, -1 for the default).
struct CapturedCell {
  std::string ch;
  int fg = -1;
  int bg = -1;
};

// A `tmux capture-pane -e` split into lines of cells, following its SGR sequences (which carry over
// from one line to the next: tmux sends only changes).
std::vector<std::vector<CapturedCell>> parseScreen(const std::string& capture);

class TmuxSession {
 public:
  // Starts dbfedit with `arguments` in `dir` with `extraEnv` ("NAME=value ..."), in a pane of
  // width x height. The server goes with the object.
  explicit TmuxSession(const std::string& dir, const std::string& extraEnv = "", int width = 80, int height = 25,
                       const std::vector<std::string>& arguments = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux() const;
  std::string capture(bool colours = false) const;
  std::vector<std::string> lines() const;
  // Pane line `n` (1-based) as text; "" when the pane has no such line.
  std::string line(int n) const;
  // The pane's last line (the menu bar, the status line), whatever the pane's size.
  std::string lastLine() const;
  // The cells of pane line `n` (1-based).
  std::vector<CapturedCell> cells(int n) const;

  void sendKeys(const std::string& keys) const;
  void resize(int width, int height) const;

  bool finished() const;
  int exitStatus() const;
  std::string modes() const;
  pid_t pid() const;
  int spillFiles() const;

 private:
  std::string dir_;
  std::string socket_;
};

// The menu bar as the main screen shows it on its last line.
extern const std::string kMenuBar;

bool menuShown(const TmuxSession& t);
// The record number after `mode` on the status line (the last line: "Update 17/200" gives 17 for
// "Update"), 0 when the line does not show that mode.
int shownRecord(const TmuxSession& t, const std::string& mode);
// The status line (the last line) shows `text`.
bool statusHas(const TmuxSession& t, const std::string& text);
// The box that asks, before the first write, whether the table's other indexes are to be kept current.
bool indexQuestionShown(const TmuxSession& t);
// Column (1-based) where the highlight (light grey background) starts on `line`, 0 when none.
int highlightColumn(const TmuxSession& t, int line);
// The terminal is back in its normal modes: line editing and echo on (gtest expectations).
void expectUsableTerminal(const TmuxSession& t);

}  // namespace dbftest
