#include "image/files/held_targets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "image/files/paths.h"

namespace imbrix {

namespace {

std::map<std::string, int> held;

// Where a replacement could take the file's place, with its owner kept.
bool replaceable(const char* path, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return false;
  if (access(directoryOf(followLinks(path)).c_str(), W_OK) != 0) return false;
  return geteuid() == 0 || (info.st_uid == geteuid() && info.st_gid == getegid());
}

}  // namespace

void holdTargetOpen(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || replaceable(path, info) || held.count(path) != 0) return;
  // As a direct write would open it: a pipe waits here for its reader.
  const int descriptor = open(path, O_WRONLY | O_CLOEXEC);
  if (descriptor >= 0) held.emplace(path, descriptor);
}

// A privileged user replaces any file of a folder it may write: nothing to
// look for there, however many files it holds.
void holdNumberedTargetsOpen(const std::string& prefix, const std::string& suffix) {
  const std::string folder = directoryOf(prefix);
  if (geteuid() == 0 && access(folder.c_str(), W_OK) == 0) return;
  const std::string::size_type slash = prefix.rfind('/');
  const std::string spelt = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
  const std::string start = baseNameOf(prefix);
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name.size() < start.size() + suffix.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    holdTargetOpen((spelt + name).c_str());
  }
  closedir(entries);
}

int takeHeldTarget(const std::string& path) {
  const auto found = held.find(path);
  if (found == held.end()) return -1;
  const int descriptor = found->second;
  held.erase(found);
  return descriptor;
}

}  // namespace imbrix
