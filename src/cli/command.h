// What the commands of tessaline-cli are made of: one CLI11 subcommand per command (and one per
// verb of a command, as "qdb get"), its options and arguments, and the action that runs once the
// whole command line is parsed. Every command file defines its command once, through a
// CommandTree; the parsing, the help, the manual page and the shell completions all read these
// definitions.
//
// Conventions the help and the completions rely on: an option's value name (type_name) is what
// the usage shows; a value name that lists lowercase choices ("auto|starttls|tls|none") offers
// them for completion; one naming a file (FILE, OUT, DATABASE, SOURCE, PROJECT or a name with an
// extension, "FILE.sty") completes file names.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {

// Thrown by an action when the command line parsed but does not make sense ("--resume and
// --test-count exclude each other"): the text is said with the command's usage, exit code 64.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The commands of the program, with the streams they run with.
class CommandTree {
 public:
  using Action = std::function<int()>;

  CommandTree(std::istream& in, std::ostream& out, std::ostream& err);
  CommandTree(const CommandTree&) = delete;
  CommandTree& operator=(const CommandTree&) = delete;

  // The program itself: its subcommands are the commands.
  CLI::App& Root() { return root_; }
  const CLI::App& Root() const { return root_; }

  // A command of the program (parent: Root()) or a verb of a command. description is the help
  // text of the command, a sentence or a few; its first part, up to the first "." or ";", is
  // what the lists of commands show.
  CLI::App& Add(CLI::App& parent, const std::string& name, const std::string& description);

  // What runs when the command line ends on command: returns the exit code. A command without
  // an action takes a verb.
  void SetAction(CLI::App& command, Action action);
  const Action* ActionOf(const CLI::App& command) const;

  // Storage for the values of a command's options, kept as long as the tree.
  template <typename T>
  T& Keep() {
    auto value = std::make_shared<T>();
    kept_.push_back(value);
    return *value;
  }

  std::istream& in;
  std::ostream& out;
  std::ostream& err;

 private:
  CLI::App root_;
  std::map<const CLI::App*, Action> actions_;
  std::vector<std::shared_ptr<void>> kept_;
};

// --- Defining options and arguments ----------------------------------------------------------

// A positional argument, required; name is also what the usage shows.
CLI::Option* AddArgument(CLI::App& command, const std::string& name, std::string& value,
                         const std::string& description);
// One or more positional arguments.
CLI::Option* AddArguments(CLI::App& command, const std::string& name,
                          std::vector<std::string>& values, const std::string& description);

// An option with a value: names such as "--log" or "-o", the value's name in the usage.
template <typename T>
CLI::Option* AddValue(CLI::App& command, const std::string& names, T& value,
                      const std::string& value_name, const std::string& description) {
  return command.add_option(names, value, description)->type_name(value_name);
}

// An option that may be given several times, every value kept in order.
CLI::Option* AddValues(CLI::App& command, const std::string& names,
                       std::vector<std::string>& values, const std::string& value_name,
                       const std::string& description);

CLI::Option* AddFlag(CLI::App& command, const std::string& names, bool& value,
                     const std::string& description);

// --- Checks of values (each says what it wants in the error) ---------------------------------

// A whole number from low to high, written in decimal ("010" is ten).
CLI::Validator NumberIn(int64_t low, int64_t high);
// One of choices, as written.
CLI::Validator OneOf(std::vector<std::string> choices);
// Not "".
CLI::Validator NotEmpty();
// No CR nor LF: a value that goes into a header line, where a line break would start another.
CLI::Validator OneLine();

// --- Shared by the commands ------------------------------------------------------------------

// A file name typed in the shell, made absolute against the shell's current folder, so that it
// means the same file wherever the program looks for it later (the workspace resolves relative
// names against the program folder); "" stays "".
std::string Absolute(const std::string& path);

}  // namespace tess
