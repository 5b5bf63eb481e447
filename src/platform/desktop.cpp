#include "platform/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace tess {

bool OpenWithDesktop(const std::string& path_or_url) {
  if (path_or_url.empty()) return false;
  // Some desktops' xdg-open waits for the viewer to close. The short-lived shell starts it in the
  // background and exits at once; the viewer then belongs to init, not to this program.
  const char* script =
      "command -v xdg-open >/dev/null 2>&1 || exit 127\n"
      "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &";
  const char* argv[] = {"sh", "-c", script, "sh", path_or_url.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ)) {
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tess
