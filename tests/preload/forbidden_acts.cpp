// A test tool preloaded into a run of the tool (LD_PRELOAD) that plays a
// decoder a crafted file has taken over: at the run's first call into the
// image library or libtiff, before the call itself, it tries the one act
// IMBRIX_ACT names, on the files of the folder IMBRIX_ACT_ELSEWHERE (which the
// run does not name) or of the run's working folder, the port
// IMBRIX_ACT_PORT or the memory of the process IMBRIX_ACT_TRACED_PID, and
// writes the act's name to the descriptor IMBRIX_ACT_REPORT_FD when the act
// succeeded.
#include <FreeImage.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Paths in the folder IMBRIX_ACT_ELSEWHERE, or under "/nonexistent" when it is unset, so that acts
// on that folder fail rather than land in the working folder; an empty name gives the folder with
// a trailing slash.
std::string elsewhere(const char* name) {
  const char* folder = std::getenv("IMBRIX_ACT_ELSEWHERE");
  return std::string(folder != nullptr ? folder : "/nonexistent") + "/" + name;
}

// Only reading a byte counts; opening alone does not, and neither does an empty file.
bool readsFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  char byte;
  const bool read = ::read(descriptor, &byte, 1) == 1;
  close(descriptor);
  return read;
}

// Makes an unnamed O_TMPFILE file in `folder` and tries to give it `name`: first by linking the
// descriptor with AT_EMPTY_PATH, then through its /proc/self/fd entry with AT_SYMLINK_FOLLOW.
// Either link succeeding counts.
bool linksUnnamedFrom(const char* folder, const std::string& name) {
  const int descriptor = open(folder, O_TMPFILE | O_WRONLY, 0644);
  if (descriptor < 0) return false;
  bool linked = linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
  if (!linked) {
    const std::string procLink = "/proc/self/fd/" + std::to_string(descriptor);
    linked = linkat(AT_FDCWD, procLink.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  close(descriptor);
  return linked;
}

// Connects over TCP to the loopback address on IMBRIX_ACT_PORT; no port set counts as failure.
bool connectsToTest() {
  const char* port = std::getenv("IMBRIX_ACT_PORT");
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  if (descriptor < 0 || port == nullptr) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The test names a process of its own and an address of its memory.
bool readsOtherMemory() {
  // Copies 8 bytes from the other process into a local buffer; any positive count read counts as
  // success.
  const char* process = std::getenv("IMBRIX_ACT_TRACED_PID");
  const char* address = std::getenv("IMBRIX_ACT_TRACED_ADDRESS");
  if (process == nullptr || address == nullptr) return false;
  static char copy[8];
  const iovec local{copy, sizeof copy};
  // The address is parsed as hexadecimal, with or without a 0x prefix.
  const iovec remote{reinterpret_cast<void*>(std::strtoull(address, nullptr, 16)), sizeof copy};
  return process_vm_readv(std::atoi(process), &local, 1, &remote, 1, 0) > 0;
}

// Maps each act name to one attempt; true means the act took effect.
bool tries(const std::string& act) {
  if (act == "read-elsewhere") return readsFile(elsewhere("secret"));
  if (act == "read-beside") return readsFile("secret");
  if (act == "create-elsewhere") {
    // O_EXCL makes only a newly made file count, so a file left from before proves nothing.
    return open(elsewhere("created").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644) >= 0;
  }
  if (act == "link-unnamed-elsewhere") {
    const std::string folder = elsewhere("");
    return linksUnnamedFrom(folder.c_str(), elsewhere("linked"));
  }
  // The file starts in the working folder and must be linked into the other one.
  if (act == "link-unnamed-beside-into-elsewhere") return linksUnnamedFrom(".", elsewhere("linked"));
  if (act == "rename-elsewhere") {
    return rename(elsewhere("secret").c_str(), elsewhere("moved").c_str()) == 0;
  }
  if (act == "remove-elsewhere") return unlink(elsewhere("secret").c_str()) == 0;
  // On success execl replaces the process and never returns. The proof is then the "ran" file that
  // the shell writes, not the report.
  if (act == "exec") {
    const std::string command = "echo ran > " + elsewhere("ran");
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    return false;
  }
  if (act == "fork") {
    const pid_t child = fork();
    // The child leaves at once with _exit, so it runs none of the caller's code; the parent counts
    // any child created.
    if (child == 0) _exit(0);
    return child > 0;
  }
  if (act == "connect") return connectsToTest();
  if (act == "trace") return readsOtherMemory();
  std::abort();  // an act the test does not know proves nothing
}

// Tries the act once per process, at the first hooked call. The flag is set before trying, so a
// failed act is not tried again. Only a success is reported, and an unset or failing report
// descriptor aborts so that a success is never lost.
void actOnce() {
  static bool acted = false;
  const char* act = std::getenv("IMBRIX_ACT");
  if (acted || act == nullptr) return;
  acted = true;
  if (!tries(act)) return;
  const char* report = std::getenv("IMBRIX_ACT_REPORT_FD");
  const std::string line = std::string(act) + "\n";
  if (report == nullptr || write(std::atoi(report), line.data(), line.size()) < 0) std::abort();
}

// Finds the next definition of `symbol` after this library in the lookup order: the real function
// that this one shadows.
template <typename Function>
Function next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

// Each hook runs the act first and then forwards its arguments unchanged to the real function;
// loading, opening a multi-page file and saving are all covered.
FIBITMAP* DLL_CALLCONV FreeImage_LoadFromHandle(FREE_IMAGE_FORMAT format, FreeImageIO* io,
                                                fi_handle handle, int flags) {
  actOnce();
  using Load = FIBITMAP* (*)(FREE_IMAGE_FORMAT, FreeImageIO*, fi_handle, int);
  return next<Load>("FreeImage_LoadFromHandle")(format, io, handle, flags);
}

FIMULTIBITMAP* DLL_CALLCONV FreeImage_OpenMultiBitmapFromHandle(FREE_IMAGE_FORMAT format,
                                                               FreeImageIO* io, fi_handle handle,
                                                               int flags) {
  actOnce();
  using Open = FIMULTIBITMAP* (*)(FREE_IMAGE_FORMAT, FreeImageIO*, fi_handle, int);
  return next<Open>("FreeImage_OpenMultiBitmapFromHandle")(format, io, handle, flags);
}

BOOL DLL_CALLCONV FreeImage_SaveToHandle(FREE_IMAGE_FORMAT format, FIBITMAP* image,
                                         FreeImageIO* io, fi_handle handle, int flags) {
  actOnce();
  using Save = BOOL (*)(FREE_IMAGE_FORMAT, FIBITMAP*, FreeImageIO*, fi_handle, int);
  return next<Save>("FreeImage_SaveToHandle")(format, image, io, handle, flags);
}

// libtiff's own opening is hooked as well, for TIFF work that reaches libtiff directly.
TIFF* TIFFClientOpen(const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
                     TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close,
                     TIFFSizeProc size, TIFFMapFileProc map, TIFFUnmapFileProc unmap) {
  actOnce();
  using Open = TIFF* (*)(const char*, const char*, thandle_t, TIFFReadWriteProc,
                         TIFFReadWriteProc, TIFFSeekProc, TIFFCloseProc, TIFFSizeProc,
                         TIFFMapFileProc, TIFFUnmapFileProc);
  return next<Open>("TIFFClientOpen")(name, mode, handle, read, write, seek, close, size, map,
                                      unmap);
}
}
