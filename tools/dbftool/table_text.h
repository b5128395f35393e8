// How dbftool writes a table's text: decoded through the table's code page into UTF-8 (what terminals,
// spreadsheets and scripts read), or raw, the bytes as stored, for scripts that want them.
//
// The visible form is for a terminal: every control character (C0, DEL, C1) is written as an escape
// such as \x1b or \u0085, so that bytes of a table cannot act on the terminal (move the cursor, retitle
// the window).
#pragma once

#include <string>
#include <string_view>

#include "util/code_page.h"

namespace dbftool {

class TableText {
 public:
  // `page` null: raw bytes.
  explicit TableText(const dbf::CodePage* page) : page_(page) {}

  void append(std::string& out, std::string_view bytes) const;
  void appendVisible(std::string& out, std::string_view bytes) const;
  std::string text(std::string_view bytes) const;
  std::string visible(std::string_view bytes) const;

  const dbf::CodePage* page() const { return page_; }

 private:
  const dbf::CodePage* page_;
};

}  // namespace dbftool
