// SPDX-License-Identifier: MIT
// The other user of the install routes' race: waits until a file is opened or read (as an
// uninstall reads a file to compare its hash), then at once exchanges two paths with one
// renameat2(RENAME_EXCHANGE), so that what the uninstall removes next lies elsewhere.
//
//   exchange_on_read WATCHED FIRST SECOND
//
// Prints "ready" once it watches WATCHED, then, after the first open or read of it, "exchanged"
// or "refused: REASON"; it waits until killed where WATCHED is never read. Status 2 where it
// cannot watch.
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: exchange_on_read WATCHED FIRST SECOND\n");
    return 2;
  }
  const int watcher = inotify_init1(IN_CLOEXEC);
  if (watcher < 0 || inotify_add_watch(watcher, argv[1], IN_OPEN | IN_ACCESS) < 0) {
    std::fprintf(stderr, "exchange_on_read: cannot watch %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  alignas(inotify_event) char events[4096];
  while (read(watcher, events, sizeof events) < 0 && errno == EINTR) {
  }
  // The raw system call: the C library of Debian 12 has renameat2, an older one may not.
  if (syscall(SYS_renameat2, AT_FDCWD, argv[2], AT_FDCWD, argv[3], RENAME_EXCHANGE) == 0) {
    std::printf("exchanged\n");
  } else {
    std::printf("refused: %s\n", std::strerror(errno));
  }
  return 0;
}
