// Rows of RFC 4180 CSV as dbftool writes it: records ended by CR LF, fields by commas, quoted fields with
// doubled quotes.
#pragma once

#include <string>
#include <vector>

namespace dbftest {

inline std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  for (size_t i = 0; i < text.size();) {
    std::string& field = rows.back().back();
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[i++];
        else if (text[i] == '"') break;
        else field += text[i];
      }
      ++i;
    } else if (text[i] == ',') {
      rows.back().emplace_back();
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      rows.emplace_back(1);
      i += 2;
    } else {
      field += text[i++];
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

}  // namespace dbftest
