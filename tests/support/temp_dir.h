// A scratch directory for one test, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace dbftest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Copies a file of ../shared/fixtures into `dir` (tests never change the fixtures in place); returns the copy's path.
std::string copyFixture(const std::string& name, const TempDir& dir);
std::string fixturePath(const std::string& name);

}  // namespace dbftest
