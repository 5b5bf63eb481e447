// "tessaline-cli fetch URL [-o FILE]": the download window of the web page import, headless.
#pragma once

namespace tess {

class CommandTree;

// Downloads URL as the web page import does (301 followed, other redirections not) and prints
// the result code and a line feed on out: the HTTP status, or -1 socket error (also an address
// that is not http or https), -2 server error, -3 time-out, -4 interrupted (Ctrl-C). With -o, a
// document that came (status 200 to 299) is written to FILE; on any other result FILE is left
// as it was. Exit codes: 0 for a status of 200 to 299, 1 for any other result or a file that
// cannot be written.
void DefineFetchCommand(CommandTree& tree);

}  // namespace tess
