// SPDX-License-Identifier: MIT
// A process's state as the kernel gives it, for the tests and their helper programs.
#ifndef PROCESS_STATE_H_
#define PROCESS_STATE_H_

#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

// The state letter the kernel gives the process `pid` ('R', 'S', 'T', ...); 0 once it has gone.
// It follows the name in parentheses, which may itself hold blanks or parentheses.
inline char processState(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '\0';
}

#endif  // PROCESS_STATE_H_
