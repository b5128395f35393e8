/*
 * Gives a test its own directory and writable copies of the fixtures.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <stdexcept>
#include <cstdlib>

namespace dbftest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dbfedit-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code a failed removal is ignored; an exception leaving a destructor would end
  // the process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string fixturePath(const std::string& name) { return std::string(DBF_FIXTURES_DIR) + "/" + name; }

std::string copyFixture(const std::string& name, const TempDir& dir) {
  std::string target = dir.file(name);
  std::filesystem::copy_file(fixturePath(name), target, std::filesystem::copy_options::overwrite_existing);
  // The copy takes the fixture's permissions, so one from a read-only source could not be written.
  std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return target;
}

}  // namespace dbftest
