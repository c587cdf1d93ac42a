#include "image/files/held_targets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

void addOnce(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

}  // namespace

void holdTargetOpen(const char* path, TargetReach& reach) {
  struct stat info;
  const bool exists = stat(path, &info) == 0;
  // Written in place, through the name: nothing is made in its folder.
  if (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && reach.pipesOpenedWhenWritten) {
    addOnce(reach.openedWhenWritten, path);
    return;
  }
  addOnce(reach.folders, directoryOf(path));
  // A symbolic link is written through, in the folder of the file it leads to.
  addOnce(reach.folders, directoryOf(followLinks(path)));
  if (!exists || replaceable(path, info) || held.count(path) != 0) return;
  // As a direct write would open it: a pipe waits here for its reader.
  const int descriptor = open(path, O_WRONLY | O_CLOEXEC);
  if (descriptor >= 0) held.emplace(path, descriptor);
}

void holdNumberedTargetsOpen(const std::string& prefix, const std::string& suffix,
                             TargetReach& reach) {
  const std::string folder = directoryOf(prefix);
  addOnce(reach.folders, folder);
  // A privileged user replaces any regular file of a folder it may write:
  // only links, pipes and devices need a look there, however many files it
  // holds.
  const bool replacesFiles = geteuid() == 0 && access(folder.c_str(), W_OK) == 0;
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
    if (replacesFiles && entry->d_type == DT_REG) continue;
    holdTargetOpen((spelt + name).c_str(), reach);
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
