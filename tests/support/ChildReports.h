#pragma once
// A sweep run in a child process that reports through a pipe, so that a
// crash in it shows in the parent as the report it came after.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// Runs body in a child process, passing it the pipe's end to write its
// reports of type TReport to; body ends the child (_exit), or the child
// exits with 0 after it. Each report read goes to onReport, in order.
// Returns the child's wait status, or -1 when it could not be started.
template <class TReport>
int RunInChild(const std::function<void(int out)>& body, const std::function<void(const TReport&)>& onReport) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    body(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    return -1;
  }
  TReport r{};
  while (read(fds[0], &r, sizeof r) == sizeof r) onReport(r);
  close(fds[0]);
  int status = 0;
  return waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace testsupport
