// What is written from the command definitions (cli/command.h) rather than by hand: the help of
// the program and of each command, the usage said after a wrong command line, the manual page
// and the completions of bash and zsh.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace tess {

// "tessaline-cli qdb get" for the verb get of qdb; "tessaline-cli" for the program.
std::string CommandPath(const CLI::App& command);

// The help of the program (every command, its options and the exit codes) or of one command
// (its usage, description, arguments, options or verbs, and its exit codes).
std::string HelpText(const CLI::App& command);

// The short usage said after a wrong command line: the command's usage lines and where to read
// more.
std::string UsageText(const CLI::App& command);

// The manual page of the program, in roff (man macros); version goes into its header.
std::string ManPage(const CLI::App& program, const std::string& version);

// The completion scripts: bash's, to source or install as completions/tessaline-cli, and zsh's,
// to install as site-functions/_tessaline-cli.
std::string BashCompletion(const CLI::App& program);
std::string ZshCompletion(const CLI::App& program);

}  // namespace tess
