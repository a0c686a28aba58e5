// SPDX-License-Identifier: MIT
// Standard error written straight through its file descriptor.
#ifndef STANDARD_ERROR_H_
#define STANDARD_ERROR_H_

#include <unistd.h>

#include <cstddef>

// Writes all of `text`, unless a write fails, which is let go: there is nowhere left to report
// it. Uses no stream and allocates nothing, so it serves when memory has run out too.
inline void writeToStandardError(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t wrote = write(STDERR_FILENO, text, length);
    if (wrote <= 0) {
      return;
    }
    text += wrote;
    length -= static_cast<std::size_t>(wrote);
  }
}

#endif  // STANDARD_ERROR_H_
