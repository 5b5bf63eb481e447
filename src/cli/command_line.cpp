/*
 * Builds the whole command tree on every call: DefineProgram adds the program's --version and
 * hidden --generate, then each command's definer in kCommands order. RunCommandLine parses the
 * words and asks Reached for the deepest command entered. From there it prints help, refuses the
 * line on err with its usage and exit 64, answers the program's own options, or runs the action
 * stored for that command. CommandUsage builds the same tree only to find a command by its words.
 */
#include "cli/command_line.h"

#include <iostream>
#include <stdexcept>

#include "cli/analyse_command.h"
#include "cli/blacklist_command.h"
#include "cli/build_command.h"
#include "cli/check_command.h"
#include "cli/command.h"
#include "cli/command_docs.h"
#include "cli/dedup_command.h"
#include "cli/exit_codes.h"
#include "cli/fetch_command.h"
#include "cli/html_command.h"
#include "cli/import_command.h"
#include "cli/lang_command.h"
#include "cli/links_command.h"
#include "cli/merge_command.h"
#include "cli/project_command.h"
#include "cli/qdb_command.h"
#include "cli/run_command.h"
#include "cli/send_command.h"
#include "cli/smtp_test_command.h"
#include "cli/t2h_command.h"
#include "cli/test_command.h"
#include "cli/url_command.h"

#ifndef TESSALINE_VERSION
// A build that defines no version prints "unknown" for --version and in the manual page header.
#define TESSALINE_VERSION "unknown"
#endif

namespace tess {

namespace {

// The commands, in the order the help lists them.
constexpr void (*kCommands[])(CommandTree&) = {
    DefineAnalyseCommand,  DefineMergeCommand, DefineHtmlCommand,      DefineT2hCommand,
    DefineUrlCommand,      DefineLangCommand,  DefineProjectCommand,   DefineBuildCommand,
    DefineSmtpTestCommand, DefineTestCommand,  DefineCheckCommand,     DefineSendCommand,
    DefineRunCommand,      DefineQdbCommand,   DefineBlacklistCommand, DefineDedupCommand,
    DefineFetchCommand,    DefineLinksCommand, DefineImportCommand,
};

// The program's own options, beside its commands.
struct ProgramOptions {
  bool version = false;
  std::string generate;  // man, bash or zsh
};

// CLI11 binds the option fields by reference, so options must live as long as the tree; both
// callers keep the two side by side on the stack.
void DefineProgram(CommandTree& tree, ProgramOptions& options) {
  CLI::App& program = tree.Root();
  program.description(
      "Tessaline's headless front end: the mailings of Tessaline, a desktop e-mailing program, "
      "and its projects, recipients files, blacklist and stores, without the window.");
  AddFlag(program, "--version", options.version, "the program's version");
  // Hidden (no group): what the build runs to write the manual page and the completions.
  program.add_option("--generate", options.generate)
      ->group("")
      ->check(OneOf({"man", "bash", "zsh"}));
  for (auto define : kCommands) define(tree);
}

// The command the parse went down to: the program, a command, or a verb of one.
const CLI::App& Reached(const CLI::App& program) {
  // Unfiltered, get_subcommands() lists only the subcommands the parse entered; each step takes
  // the one whose parent is the current command, so "qdb get x" goes program, qdb, get. In the
  // catch blocks it gives the command the parse had entered when it stopped.
  const CLI::App* command = &program;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const CLI::App* sub : command->get_subcommands()) {
      if (sub->get_parent() == command) {
        command = sub;
        deeper = true;
        break;
      }
    }
  }
  return *command;
}

bool HasVerbs(const CLI::App& command) {
  // The filter form lists every defined subcommand, parsed or not, so this tells whether the
  // command has verbs at all.
  return !command.get_subcommands([](const CLI::App*) { return true; }).empty();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The problem of a command line CLI11 refused, in the words of the program's other messages.
std::string Problem(const CLI::ParseError& error, const CLI::App& program,
                    const CLI::App& command) {
  // remaining(true) gives the words nothing took, subcommands included. If the reached command has
  // verbs and the first leftover is not an option, it was meant as a verb: "qdb foo" gives
  // "unknown subcommand: foo".
  const std::vector<std::string> left = program.remaining(true);
  if (HasVerbs(command) && !left.empty() && !left.front().starts_with("-")) {
    return (&command == &program ? "unknown command: " : "unknown subcommand: ") + left.front();
  }
  // Leftover words a and b give "unexpected a b".
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !left.empty()) {
    std::string words;
    for (const std::string& word : left) words += (words.empty() ? "" : " ") + word;
    return "unexpected " + words;
  }
  std::string text = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // "FILE is required", "A subcommand is required".
    text = Replaced(text, " is required", " is missing");
  } else if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    // The checks of cli/command.h say what they want after the option's name.
    text = Replaced(text, ": must ", " must ");
  }
  // "A subcommand is missing", "Could not convert": a sentence of CLI11, not a name.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' &&
      (text[1] == ' ' || (text[1] >= 'a' && text[1] <= 'z'))) {
    // A capital followed by a space or a lowercase letter is lowered: "A subcommand is missing"
    // starts with "a", while "FILE is missing" keeps its argument name.
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

int Refuse(const CLI::App& command, const std::string& problem, std::ostream& err) {
  // Prints the command path, a colon, the problem, then the command's usage, and always gives 64.
  err << CommandPath(command) << ": " << problem << "\n" << UsageText(command);
  return kExitUsage;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  CommandTree tree(in, out, err);
  ProgramOptions options;
  DefineProgram(tree, options);
  const CLI::App& program = tree.Root();
  if (args.empty()) {
    err << HelpText(program);
    return kExitUsage;
  }
  try {
    // CLI11 takes the words last first.
    tree.Root().parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::CallForHelp&) {
    // --help ends the parse; the help printed is that of the deepest command reached before it.
    out << HelpText(Reached(program));
    return kExitDone;
  } catch (const CLI::ParseError& error) {
    const CLI::App& command = Reached(program);
    return Refuse(command, Problem(error, program, command), err);
  }
  const CLI::App& command = Reached(program);
  // At the top level --version wins over --generate; with neither there is nothing to run.
  if (&command == &program) {
    if (options.version) {
      out << "tessaline-cli " << TESSALINE_VERSION << "\n";
    } else if (options.generate == "man") {
      out << ManPage(program, TESSALINE_VERSION);
    } else if (options.generate == "bash") {
      out << BashCompletion(program);
    } else if (options.generate == "zsh") {
      out << ZshCompletion(program);
    } else {
      return Refuse(program, "a command is missing", err);
    }
    return kExitDone;
  }
  try {
    // The stored action gives the exit code; a UsageError it throws is refused like a parse error,
    // with 64.
    return (*tree.ActionOf(command))();
  } catch (const UsageError& error) {
    return Refuse(command, error.what(), err);
  }
}

std::string CommandUsage(const std::string& command) {
  CommandTree tree(std::cin, std::cout, std::cerr);
  ProgramOptions options;
  DefineProgram(tree, options);
  const CLI::App* app = &tree.Root();
  size_t start = 0;
  // Looks the words up one level at a time: "qdb get" finds qdb under the program, then get under
  // qdb; "" skips the loop and gives the program's usage.
  while (start < command.size()) {
    const size_t space = command.find(' ', start);
    const std::string name = command.substr(start, space - start);
    try {
      // An unknown name makes CLI11 throw OptionNotFound, turned here into std::out_of_range
      // naming the whole command.
      app = app->get_subcommand(name);
    } catch (const CLI::OptionNotFound&) {
      throw std::out_of_range("no command " + command);
    }
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return UsageText(*app);
}

}  // namespace tess
