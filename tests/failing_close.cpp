// SPDX-License-Identifier: MIT
// Preloaded into a run of the program: closing standard output fails with EIO after the
// descriptor is closed, as on a file system that reports a lost write only at the close.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const auto realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  const int result = realClose(fd);
  if (fd == STDOUT_FILENO && result == 0) {
    errno = EIO;
    return -1;
  }
  return result;
}
