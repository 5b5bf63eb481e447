// The exit codes of tessaline-cli, one table for every command. A number means the same kind of
// outcome everywhere; where commands read it in their own way (1 is "no" for blacklist test, and
// "not found" for most), the table says so, and --help and the manual page print it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

enum ExitCode : int {
  kExitDone = 0,
  // Not found, refused or failed; the "no" of a question (blacklist test).
  kExitFailed = 1,
  // A file or store could not be read or written (for check, links and test: also a missing
  // project).
  kExitFileError = 2,
  // The SMTP server failed: unreachable or refusing (send, run).
  kExitServerFailed = 3,
  // A session stopped before the end of its list by Ctrl-C, SIGTERM or SIGHUP (send, run).
  kExitStopped = 4,
  // The command line does not make sense.
  kExitUsage = 64,
};

// What one code means for some commands.
struct ExitCodeMeaning {
  int code;
  // The commands (space-separated, as typed: "send run") this meaning is for; "" for all.
  std::string_view commands;
  std::string_view meaning;
};

// Every meaning of every code, by code.
const std::vector<ExitCodeMeaning>& ExitCodeTable();

// The meanings that hold for command ("send"; "" for all of them), in table order.
std::vector<ExitCodeMeaning> ExitCodesOf(std::string_view command);

}  // namespace tess
