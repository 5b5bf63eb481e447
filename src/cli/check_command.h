// "tessaline-cli check ...": the pre-send checklist of a project, as the send command shows it
// before a session, one line per finding.
#pragma once

namespace tess {

class CommandTree;

// PROJECT.mlg [--sections N] [-o OUT.html]. Prints one line per item, "title: ", "info: ",
// "advice: " or "error: " followed by its text; -o also writes the page. N (0 to 15) chooses the
// sections, by default those of the settings; 0 checks nothing. Exit codes: 0 no error, 1 an
// error item was reported or the message cannot be built, 2 the project is missing or could not
// be read, or the page not written.
void DefineCheckCommand(CommandTree& tree);

}  // namespace tess
