/*
 * Walks one directory and yields the entries that pass a DOS wildcard and an attribute mask. The
 * constructor splits the pattern into directory and mask and opens the directory; each call of
 * next reads on from there until an entry passes the name, type and attribute tests. findFiles
 * drains such a search into a list, while findAny stops at the first hit.
 */
#include "platform/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

namespace platform {

namespace {

bool matchPart(const std::string& pat, const std::string& part) {
  size_t i = 0;
  for (; i < pat.size(); ++i) {
    char p = pat[i];
    if (p == '*') return true;
    if (p == '?') {
      if (i >= part.size()) continue;  // '?' also matches the end of the part
      continue;
    }
    if (i >= part.size()) return false;
    if (std::toupper(static_cast<unsigned char>(p)) != std::toupper(static_cast<unsigned char>(part[i])))
      return false;
  }
  return part.size() <= pat.size();
}

void splitName(const std::string& name, std::string& base, std::string& ext, bool& hasDot) {
  size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" is all base, while "a.tar.gz" splits into
  // "a.tar" and "gz".
  hasDot = dot != std::string::npos && dot != 0;
  if (!hasDot) {
    base = name;
    ext.clear();
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

}  // namespace

bool matchesWildcard(const std::string& pattern, const std::string& name) {
  // Handled before the split, which would cut ".." into "." and an empty extension.
  if (name == "." || name == "..") return pattern == "*.*" || pattern == "*" || pattern == name;
  std::string pb, pe, nb, ne;
  bool pdot, ndot;
  splitName(pattern, pb, pe, pdot);
  splitName(name, nb, ne, ndot);
  if (!matchPart(pb, nb)) return false;
  if (!pdot) return ne.empty() || pb == "*";  // "*" alone matches every name, as users expect
  return matchPart(pe, ne);
}

DirectorySearch::DirectorySearch(const std::string& pattern, uint8_t attributeMask, Details details)
    : details_(details), attributeMask_(attributeMask) {
  size_t slash = pattern.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
  mask_ = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  atRoot_ = dir == "/";
  // A pattern ending in a slash has an empty mask; dir_ then stays null and next finds nothing.
  if (!mask_.empty()) dir_ = ::opendir(dir.c_str());
}

DirectorySearch::~DirectorySearch() {
  if (dir_ != nullptr) ::closedir(static_cast<DIR*>(dir_));
}

bool DirectorySearch::next(DirEntry& entry) {
  if (dir_ == nullptr) return false;
  DIR* d = static_cast<DIR*>(dir_);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (atRoot_ && (name == "." || name == "..")) continue;
    const bool hidden = name.size() > 1 && name[0] == '.' && name != "..";
    if (hidden && !(attributeMask_ & kAttrHidden)) continue;
    if (!matchesWildcard(mask_, name)) continue;
    uint8_t attributes = hidden ? kAttrHidden : 0;
    // Links and unknown kinds take the other branch, where fstatat with no flags follows a link to
    // its target.
    if (details_ == Details::kNamesAndTypes && (e->d_type == DT_REG || e->d_type == DT_DIR)) {
      attributes |= e->d_type == DT_DIR ? kAttrDirectory : kAttrArchive;
      entry.size = 0;
      entry.modified = 0;
    } else {
      struct stat st;
      // Relative to the open directory: no path to build, and no race with a rename of the directory.
      if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;
      if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
      else if (S_ISREG(st.st_mode)) attributes |= kAttrArchive;
      else continue;
      if (details_ == Details::kAll && (st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
      entry.size = details_ == Details::kAll ? static_cast<uint64_t>(st.st_size) : 0;
      entry.modified = details_ == Details::kAll ? static_cast<int64_t>(st.st_mtime) : 0;
    }
    // Tested only now because a link's kind is known only after the status call. Size and date may
    // already be overwritten, so entry is meaningful only when next returns true.
    if ((attributes & kAttrDirectory) && !(attributeMask_ & kAttrDirectory)) continue;
    entry.name = std::move(name);
    entry.attributes = attributes;
    return true;
  }
  return false;
}

std::vector<DirEntry> findFiles(const std::string& pattern, uint8_t attributeMask) {
  std::vector<DirEntry> result;
  DirectorySearch search(pattern, attributeMask);
  DirEntry entry;
  while (search.next(entry)) result.push_back(entry);
  return result;
}

bool findAny(const std::string& pattern, uint8_t attributeMask) {
  DirectorySearch search(pattern, attributeMask);
  DirEntry entry;
  return search.next(entry);
}

}  // namespace platform
