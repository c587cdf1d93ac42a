/*
 * Gives each test a uniquely named folder under the system's temporary directory, made by mkdtemp
 * and removed with its contents when the TempDir is destroyed, along with whole-file read and
 * write helpers.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace imbrix::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "imbrix-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string, and it then
  // becomes the path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> TempDir::entries() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  // The default output mode truncates an existing file; the temporary stream flushes and closes at
  // the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace imbrix::test
