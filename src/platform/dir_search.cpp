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
  if (name == "." || name == "..") return pattern == "*.*" || pattern == "*" || pattern == name;
  std::string pb, pe, nb, ne;
  bool pdot, ndot;
  splitName(pattern, pb, pe, pdot);
  splitName(name, nb, ne, ndot);
  if (!matchPart(pb, nb)) return false;
  if (!pdot) return ne.empty() || pb == "*";  // "*" alone matches every name, as users expect
  return matchPart(pe, ne);
}

std::vector<DirEntry> findFiles(const std::string& pattern, uint8_t attributeMask) {
  std::vector<DirEntry> result;
  size_t slash = pattern.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (mask.empty()) return result;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return result;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." && dir == "/") continue;
    if (name == ".." && dir == "/") continue;
    if (!matchesWildcard(mask, name)) continue;
    std::string full = dir == "/" ? "/" + name : dir + "/" + name;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    DirEntry entry;
    entry.name = name;
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.modified = static_cast<int64_t>(st.st_mtime);
    bool hidden = name.size() > 1 && name[0] == '.' && name != "..";
    if (S_ISDIR(st.st_mode)) entry.attributes |= kAttrDirectory;
    else if (S_ISREG(st.st_mode)) entry.attributes |= kAttrArchive;
    else continue;
    if (hidden) entry.attributes |= kAttrHidden;
    if ((st.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
    if ((entry.attributes & kAttrDirectory) && !(attributeMask & kAttrDirectory)) continue;
    if (hidden && !(attributeMask & kAttrHidden)) continue;
    result.push_back(std::move(entry));
  }
  ::closedir(d);
  return result;
}

bool findAny(const std::string& pattern, uint8_t attributeMask) {
  return !findFiles(pattern, attributeMask).empty();
}

}  // namespace platform
