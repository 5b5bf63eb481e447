// "tessaline-cli send ...": a sending session of a project, as the sending page's send
// command runs it.
#pragma once

namespace tess {

class CommandTree;

// Prints the history lines the session added, the log file and the history report. Exit codes:
// 0 the session ran to its end, 1 the project or the recipients file could not be loaded, the
// session was refused or failed, 3 the server failed (unreachable or refusing), 4 the session
// was stopped before the end of the list (Ctrl-C, SIGTERM, SIGHUP).
void DefineSendCommand(CommandTree& tree);

}  // namespace tess
