// IndexUpkeep: the question before the first write, and the indexes left unkept.
#include "app/index_upkeep.h"

#include <algorithm>

#include "areas/work_areas.h"
#include "base/runtime_error.h"
#include "index/index_fit.h"
#include "platform/file_names.h"
#include "ui/message_box.h"

namespace dbf {

namespace {

constexpr size_t kNameLineRoom = 64;  // columns of a line of names in the box
constexpr size_t kMostNameLines = 8;  // the box stays on the screen however many indexes there are

// "/data/a.ndx" gives "a.ndx"; a path without a slash is answered whole.
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file names of `paths`, a few to a line, indented; the lines beyond the box's room are summed up.
std::vector<std::string> nameLines(const std::vector<std::string>& paths) {
  std::vector<std::string> lines;
  std::string line;
  size_t shown = 0;
  for (const std::string& path : paths) {
    const std::string name = fileNameOf(path);  // UTF-8, as the box shows it
    // Sizes are in bytes, so names with multi-byte characters wrap early. With 12-byte names the
    // line grows 16, 30, 44, 58; a fifth would make 72, so four fit. An empty line takes its name
    // whatever the length, which keeps an overlong name from pushing out blank lines.
    if (!line.empty() && line.size() + 2 + name.size() > kNameLineRoom) {
      // Stops with the eighth line still in `line`, not yet in `lines`, so that the count of the
      // names left out can be added to it below. Forty 12-byte names show 32 and end with "and 8
      // more".
      if (lines.size() + 1 == kMostNameLines) break;
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "    " : "  ") + name;
    ++shown;
  }
  if (shown < paths.size()) line += "  and " + std::to_string(paths.size() - shown) + " more";
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Equal text settles most cases at once; sameFile also catches one file reached by two different
// paths.
bool listed(const std::vector<std::string>& paths, const std::string& path) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& p) { return p == path || platform::sameFile(p, path); });
}

}  // namespace

std::vector<std::string> openIndexPaths() {
  std::vector<std::string> paths;
  AreaTable* table = areas::areaTable(areas::currentArea());
  if (table == nullptr) return paths;
  if (table->master() != nullptr) paths.push_back(table->master()->fileName);
  for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
    TableIndex* index = table->indexAt(slot);
    // The master may also sit in a slot; skipping it here keeps it from being listed twice.
    if (index != nullptr && index != table->master()) paths.push_back(index->fileName);
  }
  return paths;
}

bool isOpenIndex(const std::string& path) { return listed(openIndexPaths(), path); }

RuntimeError asIndexError(const RuntimeError& error, const std::string& path) {
  AreaTable* table = areas::areaTable(areas::currentArea());
  // Only an error whose subject is the table itself is reworded; with no table open there is
  // nothing to compare, and the error passes through.
  if (table == nullptr || error.subject() != table->fileName) return error;
  if (error.code() == kErrBadKeyExpression)
    return RuntimeError(error.code(), error.info(), path,
                        "its key expression names no field of the table " + table->fileName);
  // The error's own detail is preferred; the general text for its code stands in when it has none.
  const std::string why = error.detail().empty() ? describeCode(error.code()) : error.detail();
  return RuntimeError(error.code(), error.info(), path, why + " (table " + table->fileName + ")");
}

bool IndexUpkeep::beforeWrite() {
  if (looked_) return false;
  // Set before anything else is checked, so even a look that finds nothing, or a table that is not
  // writable, counts until lookAgain().
  looked_ = true;
  AreaTable& table = areas::currentTable();
  if (!table.writable()) return false;  // nothing will be written
  // A reference into the map, created empty on first use: what is appended below is remembered for
  // later looks. The table's file name is the key, so the answers are still there when the user
  // comes back to a table.
  std::vector<std::string>& declined = declined_[table.fileName];
  const std::vector<std::string> open = openIndexPaths();
  std::vector<std::string> offered, unwritable;
  for (const IndexBesideTable& index : indexesBesideTable(table)) {
    // Indexes already open need no question, and those declined earlier in the run are not raised
    // again. The rest are split by whether they can be written, since only writable ones can be
    // offered.
    if (!index.fits() || listed(open, index.path) || listed(declined, index.path)) continue;
    (index.readOnly ? unwritable : offered).push_back(index.path);
  }
  if (offered.empty() && unwritable.empty()) return false;

  // Those that cannot be kept count as not kept whatever the answer.
  declined.insert(declined.end(), unwritable.begin(), unwritable.end());
  std::vector<std::string> lines;
  if (!offered.empty()) {
    lines.push_back(offered.size() == 1 ? "This index of the table is not open:"
                                        : "These indexes of the table are not open:");
    for (const std::string& line : nameLines(offered)) lines.push_back(line);
    lines.push_back("Writing without them leaves them out of date for other programs.");
  }
  if (!unwritable.empty()) {
    lines.push_back("These indexes of the table may not be written and will go out of date:");
    for (const std::string& line : nameLines(unwritable)) lines.push_back(line);
  }
  // With only unwritable indexes there is no choice to make, so the box just informs; true still
  // tells the caller to redraw.
  if (offered.empty()) {
    showMessage(lines);
    return true;
  }
  if (!askYesNo(lines, "Open them and keep them current?")) {
    declined.insert(declined.end(), offered.begin(), offered.end());
    return true;
  }
  // Each index is opened in its own try, so one that fails does not stop the others. The failed
  // one joins the declined list, which keeps the next look from offering it again and lets
  // notKept() name it.
  for (const std::string& path : offered) {
    try {
      areas::keepIndex(path);
    } catch (const RuntimeError& e) {  // changed since it was looked at: it is left alone
      declined.push_back(path);
      const RuntimeError told = asIndexError(e, path);
      showMessage({told.headline(), told.explanation()});
    }
  }
  return true;
}

std::vector<std::string> IndexUpkeep::notKept() const {
  std::vector<std::string> paths;
  AreaTable* table = areas::areaTable(areas::currentArea());
  if (table == nullptr) return paths;
  // find() rather than [], which would add an entry and is not allowed in a const method.
  auto found = declined_.find(table->fileName);
  if (found == declined_.end()) return paths;
  const std::vector<std::string> open = openIndexPaths();
  // An index declined earlier may have been opened since. Its entry stays in declined_, so it is
  // filtered out here, and it shows up again once it is closed.
  for (const std::string& path : found->second)
    if (!listed(open, path)) paths.push_back(path);
  return paths;
}

}  // namespace dbf
