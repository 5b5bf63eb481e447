// "tessaline-cli run FILE.sbb": a batch file run as the program runs one it is started with.
#pragma once

namespace tess {

class CommandTree;

// Prints the history lines the batch's sessions added, the log file and the history report.
// Exit codes: 0 done, 1 the batch file, its project or its recipients file is missing, or a
// session was refused or failed, 3 the server failed, 4 a session was stopped (Ctrl-C, SIGTERM,
// SIGHUP).
void DefineRunCommand(CommandTree& tree);

}  // namespace tess
