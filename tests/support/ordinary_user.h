// Running part of a test as an ordinary user, whoever runs the suite: where that is
// root, a child process gives the folder to the unprivileged user "nobody" and becomes
// it, so a test sees the system as an operator does (root may write any folder and
// keeps set-ID bits through a write).
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/read_to_end.h"

namespace testing_support {

inline constexpr uid_t kUnprivilegedId = 65534;

// What body returned, run in a child as an ordinary user that owns folder; or a line
// saying why the child could not become one.
inline std::string asOrdinaryUser(const std::filesystem::path& folder,
                                  const std::function<std::string()>& body) {
  int pipeEnds[2] = {-1, -1};
  if (pipe(pipeEnds) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == -1) {
    return "no child";
  }
  if (child == 0) {
    close(pipeEnds[0]);
    if (geteuid() == 0 && (chown(folder.c_str(), kUnprivilegedId, kUnprivilegedId) != 0 ||
                           setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
                           setuid(kUnprivilegedId) != 0)) {
      _exit(2);
    }
    const std::string outcome = body();
    const bool sent =
        write(pipeEnds[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string outcome = readToEnd(pipeEnds[0]);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child could not run as an ordinary user";
  }
  return outcome;
}

}  // namespace testing_support
