// The screen sizes every screen is tested at: the least the program works in, the size DOS had, and
// two larger windows.
#pragma once

#include <string>

namespace dbftest {

struct ScreenSize {
  int columns;
  int lines;
  std::string label() const { return std::to_string(columns) + "x" + std::to_string(lines); }
};

inline constexpr ScreenSize kScreenSizes[] = {{80, 24}, {80, 25}, {132, 43}, {300, 100}};

}  // namespace dbftest
