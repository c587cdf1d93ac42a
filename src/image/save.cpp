#include "image/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/fault_guard.h"
#include "image/tiff_metadata.h"

namespace imbrix {

namespace {

char temporaryPath[PATH_MAX + 1];

std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the name that is finally written; the
// last link may dangle, in which case its destination is created.
std::string followLinks(const char* path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char destination[PATH_MAX + 1];
    const ssize_t length = readlink(current.c_str(), destination, PATH_MAX);
    if (length < 0) break;
    destination[length] = '\0';
    current = destination[0] == '/' ? std::string(destination)
                                    : directoryOf(current) + "/" + destination;
  }
  return current;
}

// Read once: nothing in the tool changes the mask, and a tile split asks for
// it once for each of thousands of files.
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

struct FileIo {
  static unsigned DLL_CALLCONV read(void* buffer, unsigned size, unsigned count, fi_handle file) {
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<FILE*>(file)));
  }
  static unsigned DLL_CALLCONV write(void* buffer, unsigned size, unsigned count, fi_handle file) {
    return static_cast<unsigned>(std::fwrite(buffer, size, count, static_cast<FILE*>(file)));
  }
  static int DLL_CALLCONV seek(fi_handle file, long offset, int origin) {
    return std::fseek(static_cast<FILE*>(file), offset, origin);
  }
  static long DLL_CALLCONV tell(fi_handle file) { return std::ftell(static_cast<FILE*>(file)); }
};

// Encodes into an open file; true only when the encoder succeeded and every
// byte reached the file (a full disk shows up at the flush or the close).
bool encodeInto(FILE* file, FREE_IMAGE_FORMAT format, FIBITMAP* image) {
  FreeImageIO io{FileIo::read, FileIo::write, FileIo::seek, FileIo::tell};
  const bool encoded = FreeImage_SaveToHandle(format, image, &io, file, 0) != FALSE;
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return encoded && flushed && closed;
}

bool saveThroughTemporary(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path,
                          const std::string& target, const struct stat* existing) {
  // Room for the suffix within a file name's limit.
  const std::string base = baseNameOf(target).substr(0, NAME_MAX - 16);
  const std::string pattern = directoryOf(target) + "/" + base + ".imbrix-XXXXXX";
  if (pattern.size() > PATH_MAX) return false;
  std::memcpy(temporaryPath, pattern.c_str(), pattern.size() + 1);

  const int descriptor = mkstemp(temporaryPath);
  if (descriptor < 0) {
    temporaryPath[0] = '\0';
    // The same report the library gives when it cannot open a save's target.
    FreeImage_OutputMessageProc(format, "FreeImage_Save: failed to open file %s", path);
    return false;
  }
  if (existing != nullptr) {
    // Best effort: only a privileged user can hand a file to another owner.
    (void)fchown(descriptor, existing->st_uid, existing->st_gid);
  }
  const mode_t mode = existing != nullptr ? (existing->st_mode & 07777) : newFileMode();
  FILE* file = fchmod(descriptor, mode) == 0 ? fdopen(descriptor, "w+b") : nullptr;
  if (file == nullptr) close(descriptor);

  const bool written = file != nullptr && encodeInto(file, format, image) &&
                       std::rename(temporaryPath, target.c_str()) == 0;
  if (!written) unlink(temporaryPath);
  temporaryPath[0] = '\0';
  return written;
}

}  // namespace

bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path) {
  noteFileInProgress(path);
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);
  struct stat existing;
  // A name that is no link is its own target: one look at it serves both
  // questions below.
  bool exists = lstat(path, &existing) == 0;
  const bool link = exists && S_ISLNK(existing.st_mode);
  const std::string target = link ? followLinks(path) : std::string(path);
  if (link) exists = stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return FreeImage_Save(format, image, path, 0) != FALSE;
  return saveThroughTemporary(format, image, path, target, exists ? &existing : nullptr);
}

const char* pendingTemporaryFile() { return temporaryPath; }

}  // namespace imbrix
