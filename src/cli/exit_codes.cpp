/*
 * Holds every exit code meaning in one table, built once and grouped by code, each row naming the
 * commands it holds for, or none for all. ExitCodesOf filters that table for one command, using
 * Names to test a row's space-separated command list, and keeps table order.
 */
#include "cli/exit_codes.h"

namespace tess {

namespace {

// Compares the command with each space-separated word in turn, whole words only: "send" and "run"
// both match "send run", while "sen" does not.
bool Names(std::string_view commands, std::string_view command) {
  while (!commands.empty()) {
    const size_t space = commands.find(' ');
    if (commands.substr(0, space) == command) return true;
    // The last word has no space after it, so the loop ends once it is checked.
    if (space == std::string_view::npos) break;
    commands.remove_prefix(space + 1);
  }
  return false;
}

}  // namespace

const std::vector<ExitCodeMeaning>& ExitCodeTable() {
  // Built on the first call and kept for the program's life; the string_views point at string
  // literals, so they stay valid. Within each code the general row, when there is one, comes
  // first; 130 is written as a number because ExitCode has no name for it.
  static const std::vector<ExitCodeMeaning> table = {
      {kExitDone, "", "done"},
      {kExitDone, "blacklist", "test: the address is blacklisted"},
      {kExitDone, "check", "no error was reported"},
      {kExitDone, "fetch", "the server answered 200 to 299"},
      {kExitDone, "links", "every link answered 2xx, or there was none"},
      {kExitDone, "send run", "the sessions ran to the end of the list"},
      {kExitDone, "smtp-test test", "the server accepted the message"},
      {kExitFailed, "analyse html merge project qdb",
       "a file, record or key asked for does not exist (project new: the file exists already)"},
      {kExitFailed, "lang", "no language file for that code"},
      {kExitFailed, "blacklist",
       "test: the address is not blacklisted; remove, remove-domain: an entry was not there; "
       "import, export: the file could not be read or written"},
      {kExitFailed, "build", "the project, its record or the output folder does not exist"},
      {kExitFailed, "check", "an error was reported, or the message cannot be built"},
      {kExitFailed, "dedup",
       "the file or project cannot be used, the run stopped or failed, or the result could not "
       "be written"},
      {kExitFailed, "fetch", "any other result, or the file could not be written"},
      {kExitFailed, "import", "nothing was imported: the input is missing, unreadable or empty"},
      {kExitFailed, "links", "a link did not answer 2xx, or the check was interrupted"},
      {kExitFailed, "send run",
       "the project, batch file or recipients file is missing, or a session was refused or "
       "failed"},
      {kExitFailed, "smtp-test test",
       "the message was refused or could not be sent (test: also an address that is not valid)"},
      {kExitFailed, "t2h", "a file cannot be read or the output cannot be written"},
      {kExitFileError, "blacklist", "the blacklist could not be opened or saved"},
      {kExitFileError, "build", "the project could not be read, or the message built"},
      {kExitFileError, "check links test",
       "the project (or page) is missing or could not be read, or the page not written"},
      {kExitFileError, "project", "the project could not be read or written"},
      {kExitFileError, "qdb", "the store raised an error (its message is shown)"},
      {kExitServerFailed, "send run", "the server failed: unreachable or refusing"},
      {kExitStopped, "send run",
       "stopped before the end of the list by Ctrl-C, SIGTERM or SIGHUP; --resume goes on"},
      {kExitUsage, "", "wrong usage: the command line does not make sense"},
      {130, "blacklist dedup fetch import links run send",
       "a second Ctrl-C quit at once (a second SIGHUP: 129, SIGTERM: 143); nothing is lost"},
  };
  return table;
}

std::vector<ExitCodeMeaning> ExitCodesOf(std::string_view command) {
  std::vector<ExitCodeMeaning> meanings;
  for (const ExitCodeMeaning& meaning : ExitCodeTable()) {
    // An empty command takes every row; otherwise a row is kept when it is for all commands or
    // names the command, so "dedup" gets the general 0 and 64 rows plus its own 1 and 130 rows.
    if (command.empty() || meaning.commands.empty() || Names(meaning.commands, command)) {
      meanings.push_back(meaning);
    }
  }
  return meanings;
}

}  // namespace tess
