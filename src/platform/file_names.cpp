// The naming rule of file_names.h. Each resolution costs one stat when the name exists as given; only a
// name that does not is looked for in its directory, whose entries are read once.
#include "platform/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>

#include "platform/dos_file.h"

namespace platform {

namespace {

size_t lastSlash(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the dot that starts the extension, or npos.
size_t extensionDot(const std::string& name) {
  size_t start = lastSlash(name);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= start) return std::string::npos;
  return dot;
}

// `extension` (without its dot) in the case of the model's extension, letter by letter (the model's
// last letter standing for any further ones); capitals when the model has no extension.
std::string spelledLike(const std::string& extension, const std::string& model) {
  std::string modelExtension = extensionOf(model);
  std::string out = extension;
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    bool lower = false;
    if (!modelExtension.empty()) {
      auto m = static_cast<unsigned char>(modelExtension[std::min(i, modelExtension.size() - 1)]);
      lower = std::islower(m) != 0;
    }
    out[i] = static_cast<char>(lower ? std::tolower(c) : std::toupper(c));
  }
  return out;
}

std::string withoutDot(const std::string& extension) {
  return !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
}

// The file whose name matches `candidate`'s last component without regard to case, ranked: the exact
// name, then one whose part before the extension is spelled as in `candidate`, then byte order.
// `candidate` itself when nothing matches.
std::string findCaseBlind(const std::string& candidate) {
  if (isExistingFile(candidate)) return candidate;
  size_t cut = lastSlash(candidate);
  std::string dir = candidate.substr(0, cut);
  std::string last = candidate.substr(cut);
  if (last.empty()) return candidate;
  if (!dir.empty()) dir = resolveCaseBlind(dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir);
  std::string prefix = dir.empty() ? std::string() : (dir.back() == '/' ? dir : dir + "/");
  if (isExistingFile(prefix + last)) return prefix + last;

  size_t dot = extensionDot(last);
  std::string base = last.substr(0, dot);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return candidate;
  std::string best;
  int bestRank = 3;
  while (dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    if (strcasecmp(entry.c_str(), last.c_str()) != 0) continue;
    if (!isExistingFile(prefix + entry)) continue;
    int rank = entry == last ? 0 : entry.compare(0, base.size(), base) == 0 ? 1 : 2;
    if (rank < bestRank || (rank == bestRank && entry < best)) {
      best = entry;
      bestRank = rank;
    }
  }
  ::closedir(d);
  return best.empty() ? candidate : prefix + best;
}

}  // namespace

std::string extensionOf(const std::string& name) {
  size_t dot = extensionDot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool hasExtension(const std::string& name) { return extensionDot(name) != std::string::npos; }

bool isExistingFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string resolveFileName(const std::string& name, const std::string& usualExtension,
                            const std::string& spellingModel) {
  if (name.empty()) return name;
  if (isExistingFile(name)) return name;
  if (hasExtension(name)) return findCaseBlind(name);
  return findCaseBlind(name + "." + spelledLike(withoutDot(usualExtension), spellingModel));
}

std::string companionFileName(const std::string& file, const std::string& extension) {
  if (file.empty()) return file;
  std::string base = file.substr(0, extensionDot(file));
  return findCaseBlind(base + "." + spelledLike(withoutDot(extension), file));
}

std::string fileNameToCreate(const std::string& name, const std::string& usualExtension,
                             const std::string& spellingModel) {
  return hasExtension(name) ? name : resolveFileName(name, usualExtension, spellingModel);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform
