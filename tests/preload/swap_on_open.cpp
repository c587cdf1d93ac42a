// A test tool preloaded into a run of the tool (LD_PRELOAD): right after the
// run's first successful open of the name IMBRIX_SWAP_NAME (as the run spells
// it), renames the file IMBRIX_SWAP_WITH over that name, as a concurrent `mv`
// or a build step writing its output would. Every later open of the name by
// the run, or by a library inside it, finds the other file.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool swapped = false;

void swapAfterFirstOpen(const char* path, bool opened) {
  if (swapped || !opened || path == nullptr) return;
  const char* name = std::getenv("IMBRIX_SWAP_NAME");
  const char* with = std::getenv("IMBRIX_SWAP_WITH");
  if (name == nullptr || with == nullptr || std::strcmp(path, name) != 0) return;
  swapped = true;
  if (std::rename(with, name) != 0) std::abort();  // a swap that did not happen proves nothing
}

template <typename Function>
Function next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// open's third argument is there only when the flags create a file.
mode_t modeArgument(int flags, va_list arguments) {
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using FopenFunction = FILE* (*)(const char*, const char*);

}  // namespace

// On this platform the 64-bit names are the same calls: one wrapper each.
extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  const int descriptor = next<OpenFunction>("open")(path, flags, mode);
  swapAfterFirstOpen(path, descriptor >= 0);
  return descriptor;
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  const int descriptor = next<OpenAtFunction>("openat")(folder, path, flags, mode);
  swapAfterFirstOpen(path, descriptor >= 0);
  return descriptor;
}

FILE* fopen(const char* path, const char* mode) {
  FILE* const file = next<FopenFunction>("fopen")(path, mode);
  swapAfterFirstOpen(path, file != nullptr);
  return file;
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));
FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));
}
