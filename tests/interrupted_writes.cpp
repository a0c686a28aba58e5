// SPDX-License-Identifier: MIT
// Preloaded into a run of the program: every other write to standard output is interrupted
// before it writes anything (EINTR), and the others take at most a few bytes, as a slow pipe and
// a run stopped and continued again and again would have them.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

extern "C" ssize_t write(int fd, const void* data, std::size_t length) {
  using Write = ssize_t (*)(int, const void*, std::size_t);
  static const auto realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static bool interruptNext = true;
  if (fd != STDOUT_FILENO || length == 0) {
    return realWrite(fd, data, length);
  }
  interruptNext = !interruptNext;
  if (!interruptNext) {
    errno = EINTR;
    return -1;
  }
  return realWrite(fd, data, std::min<std::size_t>(length, 7));
}
