/*
 * Turns UTF-8 names into printable characters and shortens long ones around a mark.
 */
#include "ui/name_text.h"

#include "platform/cell_width.h"
#include "platform/utf8.h"

namespace dbf {

std::u32string nameText(std::string_view utf8) {
  std::u32string text = platform::fromUtf8(utf8);
  for (char32_t& ch : text)
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) ch = U'?';
  return platform::withWideTails(text);
}

std::u32string cutInMiddle(std::u32string text, int room) {
  if (room < 1) return {};
  const size_t keep = static_cast<size_t>(room);
  if (text.size() <= keep) return text;
  // The mark takes one place: a room of 10 keeps 3 characters before it and 6 after.
  const size_t head = (keep - 1) / 3;
  const size_t tail = keep - 1 - head;
  std::u32string cut = text.substr(0, head) + kCutMark + text.substr(text.size() - tail);
  platform::mendHalves(cut);
  return cut;
}

}  // namespace dbf
