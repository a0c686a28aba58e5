// SPDX-License-Identifier: MIT
// A job that stops itself, is continued by a child of its own as soon as the kernel shows it
// stopped, and exits with status 7 the moment it runs again: a stop, a continue and an exit in
// quick succession, for the test harness to report as the exit it is.
#include <signal.h>
#include <unistd.h>

#include "process_state.h"

int main() {
  const pid_t job = getpid();
  const pid_t continuer = fork();
  if (continuer < 0) {
    return 1;
  }
  if (continuer == 0) {
    while (processState(job) != 'T') {
      usleep(50);
    }
    kill(job, SIGCONT);
    _exit(0);
  }
  raise(SIGSTOP);
  _exit(7);
}
