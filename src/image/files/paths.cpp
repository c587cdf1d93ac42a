/*
 * Splits names into folder and last part, and follows chains of symbolic links, working on the
 * strings as given.
 */
#include "image/files/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace imbrix {

std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string followLinks(const char* path) {
  std::string current = path;
  // At most 40 hops, so a loop of links ends with the name reached last.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    // A missing name or one that is no link ends the chain, and is returned as it stands.
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char destination[PATH_MAX + 1];
    const ssize_t length = readlink(current.c_str(), destination, PATH_MAX);
    if (length < 0) break;
    destination[length] = '\0';
    // A relative destination is taken from the folder of the link itself.
    current =
        destination[0] == '/' ? std::string(destination) : directoryOf(current) + "/" + destination;
  }
  return current;
}

}  // namespace imbrix
