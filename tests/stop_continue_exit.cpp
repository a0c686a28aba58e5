// SPDX-License-Identifier: MIT
// A job that stops itself, is continued by a child of its own as soon as the kernel shows it
// stopped, and exits with status 7 the moment it runs again: a stop, a continue and an exit in
// quick succession, for the test harness to report as the exit it is.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// The state letter the kernel gives the process `pid` ('R', 'S', 'T', ...).
char stateOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '\0';
}

}  // namespace

int main() {
  const pid_t job = getpid();
  const pid_t continuer = fork();
  if (continuer < 0) {
    return 1;
  }
  if (continuer == 0) {
    while (stateOf(job) != 'T') {
      usleep(50);
    }
    kill(job, SIGCONT);
    _exit(0);
  }
  raise(SIGSTOP);
  _exit(7);
}
