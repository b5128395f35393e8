// NdxIndex: the text listing of an index file.
//
// The listing shows the header values, the depth of the tree and every node page of the file in file
// order (pages no longer in the tree included), one line per entry:
//
//   --------------------------------------------------
//   File Name = PEOPLE.NDX
//   Key Expression = NAME
//   Key Length = 6   Maximum Keys/Block = 36
//   Root =    1   Next Block Available:    4
//   Data records are at Level 2 in the hierarchy.
//    3  [ 2]     0   12 ADAMS
//                0    4 BAKER
//
// Each entry shows its child page and record number right-aligned in 5, then the key: character keys as
// their bytes, numeric keys in scientific notation. An interior node's trailing entry shows "0 - empty".
// Lines end with CR LF. The listing holds one page at a time and changes nothing in the index; afterwards
// the index is unpositioned. A listing file that is the index itself is refused (5, 1108) before it is
// created, since creating it would empty the index.
#include "base/runtime_error.h"
#include "index/ndx_index.h"
#include "index/numeric_key.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"
#include "util/text.h"

namespace dbf {

using namespace ndx;

namespace {

// The listing's text file, written sequentially through a 64 KB buffer.
class ListingFile {
 public:
  explicit ListingFile(const std::string& name) : name_(name) {
    int rc = file_.create(name, platform::kOpenReadWriteCompat);
    if (rc != 0) raiseRuntimeError(rc, kInfoCreate, name);
  }
  ~ListingFile() { file_.close(); }
  ListingFile(const ListingFile&) = delete;
  ListingFile& operator=(const ListingFile&) = delete;

  void line(const std::string& text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushSize) flush();
  }

  void flush() {
    size_t put = 0;
    int rc = file_.writeAt(offset_, buffer_.data(), buffer_.size(), put);
    if (rc == 0 && put < buffer_.size()) rc = platform::kDosWriteFault;
    if (rc != 0) raiseRuntimeError(rc, kInfoWrite, name_);
    offset_ += put;
    buffer_.clear();
  }

 private:
  static constexpr size_t kFlushSize = 65536;
  std::string name_;
  platform::DosFile file_;
  std::string buffer_;
  uint64_t offset_ = 0;
};

}  // namespace

void NdxIndex::writeListing(const std::string& listingName) {
  if (!usable_) return;
  if (platform::sameFile(listingName, fileName)) {  // creating the listing would empty the index first
    lastError = platform::kDosAccessDenied;
    reportDamage(lastError, kInfoCreate, "the listing would overwrite the index it lists");
    return;
  }
  ListingFile out(listingName);
  try {
    int32_t pages = pageCount();
    out.line(std::string(50, '-'));
    out.line("File Name = " + fileName);
    out.line("Key Expression = " + keyExpression_);
    out.line("Key Length = " + std::to_string(keyLength_) + "   Maximum Keys/Block = " + std::to_string(maxKeys_));
    out.line("Root =" + longToText(readRoot(), 5) + "   Next Block Available:" + longToText(pages, 5));
    firstEntry();
    out.line("Data records are at Level " + std::to_string(path_.depth()) + " in the hierarchy.");
    clearPath();

    NdxNode node;
    for (int32_t p = 1; p < pages; ++p) {
      node.pageNo = p;
      node.loaded = false;
      loadNode(node);
      std::string text = longToText(p, 2) + "  [" + longToText(node.keyCount(), 2) + "]";
      for (int j = 0; j < node.entryCount; ++j) {
        const uint8_t* entry = entryAt(node, j);
        text += std::string(j == 0 ? 1 : 9, ' ') + longToText(get32(entry + kEntryChildOffset), 5);
        if (node.interior && j == node.entryCount - 1) {
          text += "    0 - empty";
        } else {
          text += longToText(get32(entry + kEntryRecordOffset), 5) + " ";
          text += numericKeys_ ? numberText(entry + kEntryKeyOffset) : keyOf(entry, static_cast<size_t>(keyLength_));
        }
        out.line(text);
        text.clear();
      }
      if (node.entryCount == 0) out.line(text);
      out.line("");
    }
  } catch (const Abandon&) {
  }
  out.flush();
  flush();
  clearPath();
  currentKey.clear();
  currentRecNo = 0;
}

}  // namespace dbf
