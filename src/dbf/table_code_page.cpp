// The .cpg file is read whole when it is small (its first line names the page; a byte order mark and
// the blanks around the name are dropped); a larger or unreadable one is passed over, as is one whose
// text names no page, and the detail says why the next step decided.
#include "dbf/table_code_page.h"

#include <cstdio>

#include "platform/dos_file.h"
#include "platform/file_names.h"
#include "util/code_page_names.h"

namespace dbf {

namespace {

constexpr size_t kMaxCpgBytes = 256;

const CodePage* option_ = nullptr;

std::string hexByte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// The name a .cpg file's text gives: its first line without a byte order mark and blanks around it.
std::string cpgName(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  text = text.substr(0, text.find_first_of("\r\n"));
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The text as a report shows it: printable ASCII kept, anything else '?', at most 40 bytes.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < 40; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return out + (text.size() > 40 ? "...\"" : "\"");
}

// Reads a small file whole; false when it cannot be read or is larger than `limit` bytes.
bool readSmallFile(const std::string& path, size_t limit, std::string& text) {
  platform::DosFile file;
  if (file.open(path, 0x40) != 0) return false;  // read access, deny none
  uint64_t size = 0;
  if (file.size(size) != 0 || size > limit) return false;
  text.assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (size > 0 && (file.readAt(0, text.data(), text.size(), got) != 0 || got != text.size())) return false;
  return true;
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void setCodePageOption(const CodePage* page) { option_ = page; }
const CodePage* codePageOption() { return option_; }

std::string cpgFileOf(const std::string& tableFile) {
  if (tableFile.empty()) return {};
  std::string cpg = platform::companionFileName(tableFile, ".CPG");
  return platform::isExistingFile(cpg) ? cpg : std::string();
}

TableCodePage chooseTableCodePage(const std::string& tableFile, uint8_t languageDriverId, const CodePage* option) {
  if (option) return {option, CodePageSource::kOption, "named by the user"};
  std::string passedOver;  // why a .cpg file beside the table did not decide
  if (std::string cpg = cpgFileOf(tableFile); !cpg.empty()) {
    std::string text;
    if (!readSmallFile(cpg, kMaxCpgBytes, text)) {
      passedOver = "; " + baseName(cpg) + " could not be read or is too large";
    } else if (const CodePage* page = codePageNamed(cpgName(text))) {
      return {page, CodePageSource::kCpgFile, baseName(cpg) + " says " + quoted(cpgName(text))};
    } else {
      passedOver = "; " + baseName(cpg) + " says " + quoted(cpgName(text)) + ", which names no code page known here";
    }
  }
  const CodePage& fallback = defaultCodePage();
  std::string byte29 = "byte 29 = " + hexByte(languageDriverId);
  if (languageDriverId == 0) return {&fallback, CodePageSource::kDefault, byte29 + " names none" + passedOver};
  const LanguageDriver* driver = languageDriver(languageDriverId);
  if (!driver)
    return {&fallback, CodePageSource::kDefault, byte29 + " names no code page known here" + passedOver};
  if (const CodePage* page = codePageNamed(driver->page))
    return {page, CodePageSource::kLanguageDriver, byte29 + ", " + driver->writtenFor + passedOver};
  return {&fallback, CodePageSource::kDefault,
          byte29 + " names " + driver->writtenFor + " (" + driver->page + "), which has no converter here" +
              passedOver};
}

}  // namespace dbf
