// Single-byte pages keep the 256 characters and their UTF-8 forms; double-byte pages the character of
// each byte and each lead/trail pair; both keep a sorted list of (character, bytes) for writing, made
// when the page is made. UTF-8 needs no table.
#include "util/code_page.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/iconv_tables.h"

namespace dbf {

Utf8Char utf8Of(char32_t ch) {
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacementMark;
  Utf8Char u;
  if (ch < 0x80) {
    u.bytes[0] = static_cast<char>(ch);
    u.length = 1;
  } else if (ch < 0x800) {
    u.bytes[0] = static_cast<char>(0xC0 | (ch >> 6));
    u.bytes[1] = static_cast<char>(0x80 | (ch & 0x3F));
    u.length = 2;
  } else if (ch < 0x10000) {
    // U+20AC, for example, splits into 2, 0x02 and 0x2C and gives the bytes E2 82 AC.
    u.bytes[0] = static_cast<char>(0xE0 | (ch >> 12));
    u.bytes[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    u.bytes[2] = static_cast<char>(0x80 | (ch & 0x3F));
    u.length = 3;
  } else {
    u.bytes[0] = static_cast<char>(0xF0 | (ch >> 18));
    u.bytes[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    u.bytes[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    u.bytes[3] = static_cast<char>(0x80 | (ch & 0x3F));
    u.length = 4;
  }
  return u;
}

// Needs at < text.size(). A stored, valid U+FFFD returns the same value as a broken sequence, so a
// caller cannot tell the two apart by the result.
char32_t decodeUtf8At(std::string_view text, size_t at, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  size_t need;
  char32_t ch;
  // The second byte's range narrows for some leads (no overlong forms, no surrogates, nothing past
  // U+10FFFF); later bytes are any continuation byte.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, ch = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, ch = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementMark;
  }
  // length grows only after a byte has passed its check, so a failure leaves it at the bytes
  // accepted so far. For E2 82 41 the mark takes 2 bytes and the next read starts at 41, which is
  // not swallowed.
  for (size_t k = 1; k < need; ++k) {
    if (at + k >= text.size()) return kReplacementMark;  // cut by the end: the bytes so far
    uint8_t b = byte(at + k);
    if (b < low || b > high) return kReplacementMark;
    low = 0x80, high = 0xBF;
    ch = ch << 6 | (b & 0x3F);
    length = k + 1;
  }
  return ch;
}

CodePage::CodePage(const Description& description) : description_(description) {}
// Defined here, where DoubleByteTable is a complete type; the header only declares it, and the
// unique_ptr member cannot delete an incomplete type.
CodePage::~CodePage() = default;

namespace {

// Where two forms give one character, the first (the lower byte, a single byte before a pair) writes it.
void sortEncoder(std::vector<std::pair<char32_t, uint16_t>>& encoder) {
  // The sort has to be stable because unique keeps the first of equal characters. Callers add
  // single bytes in ascending order and then the pairs, so if byte 0x20 and pair 0x8140 read as
  // the same character, 0x20 is the one that stays.
  std::stable_sort(encoder.begin(), encoder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  encoder.erase(std::unique(encoder.begin(), encoder.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                encoder.end());
}

}  // namespace

std::unique_ptr<CodePage> CodePage::fromTable(const Description& description,
                                              const std::array<char32_t, 256>& characters) {
  // The constructor is private, which puts it out of reach of make_unique.
  std::unique_ptr<CodePage> page(new CodePage(description));
  page->single_ = std::make_unique<std::array<char32_t, 256>>(characters);
  page->byteTable_ = std::make_unique<std::array<Utf8Char, 256>>();
  page->encoder_ = std::make_unique<std::vector<std::pair<char32_t, uint16_t>>>();
  for (int b = 0; b < 256; ++b) {
    (*page->byteTable_)[b] = utf8Of(characters[b]);
    // An undefined byte still has the mark in both reading tables, but gets no entry here, so
    // encode() cannot produce it.
    if (characters[b] != kReplacementMark) page->encoder_->emplace_back(characters[b], static_cast<uint16_t>(b));
  }
  sortEncoder(*page->encoder_);
  return page;
}

std::unique_ptr<CodePage> CodePage::make(const Description& description) {
  // A UTF-8 page leaves all its table pointers null, encoder_ included, so each method must deal
  // with this kind before it touches a table.
  if (description.kind == CodePageKind::kUtf8) return std::unique_ptr<CodePage>(new CodePage(description));
  if (description.kind == CodePageKind::kSingleByte) {
    std::optional<std::array<char32_t, 256>> table = platform::singleByteTable(description.iconvName);
    if (!table) return nullptr;
    // Single-byte tables have the gaps replaced once, here, which lets decodeAt return their
    // entries unchecked. Double-byte tables keep kNoCharacter, and decodeAt tests for it at each
    // look-up.
    for (char32_t& ch : *table) {
      if (ch == platform::kNoCharacter) ch = kReplacementMark;
    }
    return fromTable(description, *table);
  }
  std::optional<platform::DoubleByteTable> table = platform::doubleByteTable(description.iconvName);
  if (!table) return nullptr;
  std::unique_ptr<CodePage> page(new CodePage(description));
  page->doubleByte_ = std::make_unique<platform::DoubleByteTable>(std::move(*table));
  page->encoder_ = std::make_unique<std::vector<std::pair<char32_t, uint16_t>>>();
  // Refers to the page's own table; the local one has been moved from.
  const platform::DoubleByteTable& t = *page->doubleByte_;
  auto& encoder = *page->encoder_;
  for (int b = 0; b < 256; ++b) {
    if (t.single[b] != platform::kNoCharacter) encoder.emplace_back(t.single[b], static_cast<uint16_t>(b));
  }
  for (int b = 0; b < 256; ++b) {
    if (!t.lead[b]) continue;
    for (int trail = 0; trail < 256; ++trail) {
      char32_t ch = t.pair(static_cast<uint8_t>(b), static_cast<uint8_t>(trail));
      // Lead and trail share one number, the lead in the high byte: 0x82 and 0xA0 are kept as
      // 0x82A0. encode() takes a value below 0x100 for a single byte and splits a larger one.
      if (ch != platform::kNoCharacter) encoder.emplace_back(ch, static_cast<uint16_t>(b << 8 | trail));
    }
  }
  sortEncoder(encoder);
  return page;
}

// Each path sets length to at least 1, and the loops that step through text by it rely on that to
// reach the end.
char32_t CodePage::decodeAt(std::string_view bytes, size_t at, size_t& length) const {
  auto first = static_cast<uint8_t>(bytes[at]);
  switch (description_.kind) {
    case CodePageKind::kSingleByte:
      length = 1;
      return (*single_)[first];
    case CodePageKind::kUtf8:
      return decodeUtf8At(bytes, at, length);
    case CodePageKind::kDoubleByte:
      break;
  }
  // Only double-byte pages get this far; doubleByte_ is null for the other kinds.
  const platform::DoubleByteTable& t = *doubleByte_;
  length = 1;
  if (!t.lead[first]) return t.single[first] == platform::kNoCharacter ? kReplacementMark : t.single[first];
  if (at + 1 >= bytes.size()) return kReplacementMark;  // a lead byte cut by the field's end
  char32_t ch = t.pair(first, static_cast<uint8_t>(bytes[at + 1]));
  if (ch == platform::kNoCharacter) return kReplacementMark;  // the second byte starts afresh
  length = 2;
  return ch;
}

std::u32string CodePage::decode(std::string_view bytes) const {
  std::u32string text;
  // The byte count is an upper bound, as each character takes at least one byte.
  text.reserve(bytes.size());
  for (size_t i = 0, length = 1; i < bytes.size(); i += length) text.push_back(decodeAt(bytes, i, length));
  return text;
}

void CodePage::appendUtf8(std::string& out, std::string_view bytes) const {
  if (byteTable_) {
    for (char c : bytes) {
      auto b = static_cast<uint8_t>(c);
      if (b < 0x80 && (*byteTable_)[b].length == 1) out += c;
      else out += (*byteTable_)[b].view();
    }
    return;
  }
  for (size_t i = 0, length = 1; i < bytes.size(); i += length) {
    char32_t ch = decodeAt(bytes, i, length);
    // A valid sequence is already in the output form, so its bytes are copied as they are. A
    // broken one becomes EF BF BD through utf8Of, and a stored U+FFFD takes the same way and comes
    // out as the three bytes it was.
    if (description_.kind == CodePageKind::kUtf8 && ch != kReplacementMark) out.append(bytes.substr(i, length));
    else out += utf8Of(ch).view();
  }
}

std::string CodePage::toUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  appendUtf8(out, bytes);
  return out;
}

std::optional<std::string> CodePage::encode(char32_t ch) const {
  if (ch == kReplacementMark || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  if (description_.kind == CodePageKind::kUtf8) return std::string(utf8Of(ch).view());
  // lower_bound gives the first entry not below ch, which may be a higher character or the end,
  // hence the test for equality that follows.
  auto it = std::lower_bound(encoder_->begin(), encoder_->end(), ch,
                             [](const auto& entry, char32_t c) { return entry.first < c; });
  if (it != encoder_->end() && it->first == ch) {
    if (it->second < 0x100) return std::string(1, static_cast<char>(it->second));
    return std::string{static_cast<char>(it->second >> 8), static_cast<char>(it->second & 0xFF)};
  }
  // Code page 437 also takes what the screen shows for its bytes and a few look-alikes (beta for the
  // sharp s), as the program always has.
  if (std::strcmp(description_.name, "cp437") == 0) {
    // Reached only when the sorted list has no entry for ch, so a look-alike never displaces a
    // byte that stands for the character itself.
    if (std::optional<uint8_t> b = platform::unicodeToCp437(ch)) return std::string(1, static_cast<char>(*b));
  }
  return std::nullopt;
}

std::optional<std::string> CodePage::encodeUtf8(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0, length = 1; i < utf8.size(); i += length) {
    char32_t ch = decodeUtf8At(utf8, i, length);
    // One unreadable sequence refuses the whole text, and so does a valid U+FFFD in it; no partly
    // converted result is returned.
    if (ch == kReplacementMark) return std::nullopt;
    std::optional<std::string> bytes = encode(ch);
    if (!bytes) return std::nullopt;
    out += *bytes;
  }
  return out;
}

size_t CodePage::wholeCharacters(std::string_view bytes, size_t limit) const {
  // Where each byte is a character, the answer is the smaller of size and limit, with no walk.
  if (bytes.size() <= limit && description_.kind == CodePageKind::kSingleByte) return bytes.size();
  if (description_.kind == CodePageKind::kSingleByte) return limit;
  size_t end = 0;
  // The walk starts at the front because a trail byte can have the value of a lead byte, so
  // character starts cannot be found by stepping back from the limit. In UTF-8, 61 C3 A9 E2 82 AC
  // with limit 4 has characters ending at 1, 3 and 6, and the result is 3. A broken sequence
  // counts as one character here.
  for (size_t i = 0, length = 1; i < bytes.size(); i += length) {
    decodeAt(bytes, i, length);
    if (i + length > limit) break;
    end = i + length;
  }
  return end;
}

char32_t shownAsGlyph(char32_t ch) {
  if (ch < 0x20) return platform::cp437ToUnicode(static_cast<uint8_t>(ch));
  if (ch == 0x7F) return platform::cp437ToUnicode(0x7F);
  // These must not reach the terminal as they are: U+009B, for one, can start a control sequence
  // there.
  if (ch >= 0x80 && ch < 0xA0) return kReplacementMark;
  return ch;
}

}  // namespace dbf
