// Which index files fit a table: the header read through a data file that notes its failures instead of
// reporting them, checked as opening an index checks it, and its key expression compiled quietly on the
// table's fields.
#include "index/index_fit.h"

#include <algorithm>
#include <array>

#include "base/data_file.h"
#include "index/ndx_index.h"
#include "index/numeric_key.h"
#include "platform/dir_search.h"
#include "util/text.h"

namespace dbf {

using namespace ndx;

namespace {

// The index file opened as an index would be (read/write, deny none; for reading when it may not be
// written), whose failures are kept instead of raised.
class HeaderProbe : public DataFile {
 public:
  explicit HeaderProbe(const std::string& path) : DataFile(path, platform::kOpenReadWriteDenyNone) {}
  // Only the first code is kept, so a later failure that follows from it does not hide the cause.
  // Because this returns instead of raising, indexMisfit has to look at failure after its file
  // steps.
  void error(int code, int /*info*/) override {
    if (failure == 0) failure = code;
  }
  int failure = 0;
};

std::string typeWords(char type) {
  switch (type) {
    case 'N': return "numeric";
    case 'D': return "date";
    default: return "character";
  }
}

}  // namespace

// Answers with the first check that fails, so each later check may rely on the earlier ones.
// readOnly is cleared at once and set only after a successful open, so a false that comes with an
// early answer says nothing about the file.
std::string indexMisfit(IndexedTable& table, const std::string& path, bool* readOnly) {
  if (readOnly != nullptr) *readOnly = false;
  HeaderProbe probe(path);
  if (!probe.exists) return "the file is missing";
  if (table.ownsFile(path)) return "this is the table's own file, not an index";
  probe.openFile(1);
  if (probe.failure != 0 || !probe.isOpen()) return "the file cannot be opened";
  if (readOnly != nullptr) *readOnly = probe.readOnly;
  std::array<uint8_t, kPageSize> header{};
  probe.readBlock(0, header.data(), kPageSize);
  if (probe.failure != 0) return "the file cannot be read";
  // A short read already shows the whole length: a file of 100 bytes transfers 100. Only after a
  // full page is the size asked for, and that can fail too, hence the second look at failure.
  int64_t fileBytes = probe.transferred < kPageSize ? probe.transferred : probe.fileSize();
  if (probe.failure != 0) return "the file cannot be read";
  if (std::string damage = ndxHeaderProblem(header, fileBytes); !damage.empty()) return "damaged: " + damage;

  const std::string expression = trimLeft(trimRight(fixedToText(&header[kExpressionOffset], kExpressionBytes)));
  if (expression.empty()) return "the header holds no key expression";
  KeyDescriptor key;
  const KeyCompilation compiled = compileKeyExpression(table, expression, key);
  // Asked before whole(), which would refuse such a key as well, so that the answer names the more
  // exact reason.
  if (compiled.unknownParts > 0) return "the key expression " + expression + " names a field the table does not have";
  if (!compiled.whole()) return "the key expression " + expression + " is not made of this table's fields alone";

  const char type = indexKeyType(key);
  const bool numericFile = header[kKeyTypeOffset] == kNumericKeyType;
  const int keyLength = get16(&header[kKeyLengthOffset]);
  // A date key has type 'D' and passes both type tests whatever the header byte is; its length is
  // still compared below, with kNumericKeyBytes.
  if (type == 'C' && numericFile)
    return "the key expression " + expression + " gives character keys, the header numeric ones";
  if (type == 'N' && !numericFile)
    return "the key expression " + expression + " gives numeric keys, the header character ones";
  const int expected = type == 'C' ? key.keyLength : kNumericKeyBytes;
  if (keyLength != expected)
    return "the key expression " + expression + " gives " + typeWords(type) + " keys of " + std::to_string(expected) +
           " bytes, the header " + std::to_string(keyLength);
  return {};
}

std::vector<IndexBesideTable> indexesBesideTable(IndexedTable& table) {
  const size_t slash = table.fileName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : table.fileName.substr(0, slash + 1);
  std::vector<std::string> names;
  platform::DirEntry entry;
  for (platform::DirectorySearch search(folder + "*.NDX", 0, platform::DirectorySearch::Details::kNamesAndTypes);
       search.next(entry);)
    names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  std::vector<IndexBesideTable> found;
  found.reserve(names.size());
  for (const std::string& name : names) {
    IndexBesideTable index;
    index.path = folder + name;
    index.misfit = indexMisfit(table, index.path, &index.readOnly);
    found.push_back(std::move(index));
  }
  return found;
}

std::vector<std::string> fittingIndexes(IndexedTable& table) {
  std::vector<std::string> paths;
  // The returned list lives until the loop ends and is then dropped, so its paths can be moved out
  // instead of copied.
  for (IndexBesideTable& index : indexesBesideTable(table))
    if (index.fits()) paths.push_back(std::move(index.path));
  return paths;
}

}  // namespace dbf
