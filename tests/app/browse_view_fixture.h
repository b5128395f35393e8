// The Browse view's tests: Browse run over the in-memory console with a script of keys (and size
// changes), and what the screen showed each time Browse (or a screen over it) waited for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/browse_test_support.h"
#include "app/browse_view.h"
#include "app/record_form.h"
#include "platform/console.h"
#include "util/text.h"

namespace browsetest {

inline const std::string kHelpMark = "\xB3" "F1-Help" "\xB3";
constexpr int kAccent = 11;

// What the screen showed when a key was read.
struct Shown {
  int columns = 0, height = 0;
  std::vector<std::string> lines;  // 1..height at [0..height-1]
  int highlight = 0;               // the data line drawn in the accent colour, 0 when none
  bool wholeScreen = false;        // the window is the whole screen
  int lineColours = 0;             // foreground * 16 + background at the end of the grid's last line
  int statusBackground = 0;
  std::string line(int n) const { return lines[static_cast<size_t>(n - 1)]; }
  std::string status() const { return lines.back(); }
  // The record number on a data line: people tables hold it in AGE, columns 12 to 16.
  int age(int n) const { return std::atoi(line(n).substr(11, 5).c_str()); }
  // The record the status line names ("Browse 17/100" from column 12).
  int statusRecord() const { return std::atoi(status().substr(18, 7).c_str()); }
};

class BrowseViewTest : public BrowseFixture {
 protected:
  BrowseViewTest() {
    con_.onKeyRead([this] { shown.push_back(capture()); });
  }

  Shown capture() const {
    Shown s;
    s.columns = con_.screen().columns();
    s.height = con_.screen().lines();
    for (int line = 1; line <= s.height; ++line) {
      s.lines.push_back(con_.text(line));
      if (line >= 3 && line < s.height && con_.foregroundAt(1, line) == kAccent) s.highlight = line;
    }
    s.wholeScreen = platform::windowLeft() == 1 && platform::windowTop() == 1 &&
                    platform::windowRight() == s.columns && platform::windowBottom() == s.height;
    s.lineColours = con_.foregroundAt(s.columns, s.height - 1) * 16 + con_.backgroundAt(s.columns, s.height - 1);
    s.statusBackground = con_.backgroundAt(s.columns - 1, s.height);
    return s;
  }

  // Runs Browse with `keys` (Escape is added to leave it); answers what each key read saw.
  std::vector<Shown> browse(const std::vector<platform::KeyStroke>& keys) {
    shown.clear();
    for (platform::KeyStroke k : keys) con_.pushKey(k);
    con_.pushKey(platform::key::kEscape);
    return run();
  }
  // Runs Browse over the keys and size changes queued; answers what each key read saw.
  std::vector<Shown> run() {
    dbf::BrowseView view;
    result = view.run(form);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    return shown;
  }

  // The table's file name as the status line shows it from the help mark on: its last 36 characters.
  static std::string statusName() {
    std::string name = dbf::areas::currentTable().fileName;
    return name.size() > 36 ? name.substr(name.size() - 36) : dbf::padRight(name, 36);
  }

  dbf::RecordForm form;
  dbf::BrowseView::Result result;
  std::vector<Shown> shown;
};

inline platform::KeyStroke ctrl(char letter) {
  return platform::keyForCharacter(static_cast<uint8_t>(letter - 'A' + 1));
}
inline platform::KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

}  // namespace browsetest
