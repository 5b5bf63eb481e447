/*
 * Builds CommandTree, which owns the CLI11 root app, maps each subcommand to its action and keeps
 * option storage alive, along with the helpers the commands use to declare arguments, options and
 * value checks. Commands are made with Add, which also sets how many verbs a parent needs;
 * SetAction records the function that ActionOf later finds for the subcommand the parse ended on.
 */
#include "cli/command.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "platform/files.h"

namespace tess {

CommandTree::CommandTree(std::istream& in, std::ostream& out, std::ostream& err)
    : in(in), out(out), err(err), root_("", "tessaline-cli") {
  // Set before any command is added: the commands and their verbs inherit them.
  root_.set_help_flag("-h,--help", "this text");
  // With TakeLast, an option given twice keeps its last value: "--record 2 --record 5" means 5.
  root_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The program itself accepts no command or one.
  root_.require_subcommand(0, 1);
}

CLI::App& CommandTree::Add(CLI::App& parent, const std::string& name,
                           const std::string& description) {
  CLI::App& command = *parent.add_subcommand(name, description);
  // One verb per command; a command that has verbs needs one.
  command.require_subcommand(0, 1);
  // A parent other than the root then needs exactly one verb, so "blacklist" alone fails the parse
  // while the root still accepts none.
  if (&parent != &root_) parent.require_subcommand(1, 1);
  return command;
}

void CommandTree::SetAction(CLI::App& command, Action action) {
  // Setting an action again for the same command replaces the earlier one.
  actions_[&command] = std::move(action);
}

const CommandTree::Action* CommandTree::ActionOf(const CLI::App& command) const {
  auto found = actions_.find(&command);
  // nullptr means the command has no action of its own and runs through a verb.
  return found == actions_.end() ? nullptr : &found->second;
}

CLI::Option* AddArgument(CLI::App& command, const std::string& name, std::string& value,
                         const std::string& description) {
  // type_name is set to the argument's name so the usage shows "FILE" rather than CLI11's type
  // name.
  return command.add_option(name, value, description)->required()->type_name(name);
}

CLI::Option* AddArguments(CLI::App& command, const std::string& name,
                          std::vector<std::string>& values, const std::string& description) {
  return command.add_option(name, values, description)->required()->type_name(name);
}

CLI::Option* AddValues(CLI::App& command, const std::string& names,
                       std::vector<std::string>& values, const std::string& value_name,
                       const std::string& description) {
  // One value each time the option is given: "--mark A FILE" leaves FILE to the arguments.
  return command.add_option(names, values, description)
      ->type_name(value_name)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* AddFlag(CLI::App& command, const std::string& names, bool& value,
                     const std::string& description) {
  return command.add_flag(names, value, description);
}

// The messages of these checks follow the option's name: "--sections must be ...".
CLI::Validator NumberIn(int64_t low, int64_t high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        int64_t value = 0;
        // from_chars reads plain decimal: "12x" stops before the x, so end misses the text's end
        // and the value is rejected.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < low ||
            value > high) {
          // The upper bound is left out when it is INT64_MAX: NumberIn(1, INT64_MAX) on "0" says
          // "must be a number from 1, not 0".
          return "must be a number from " + std::to_string(low) +
                 (high == INT64_MAX ? "" : " to " + std::to_string(high)) + ", not " + text;
        }
        // CLI11 reads "010" as octal; the command line has always meant ten.
        text = std::to_string(value);
        return "";
      },
      "");
}

CLI::Validator OneOf(std::vector<std::string> choices) {
  return CLI::Validator(
      [choices = std::move(choices)](std::string& text) -> std::string {
        std::string listed;
        for (const std::string& choice : choices) {
          // Matches are exact and case-sensitive; a miss lists every choice, as "must be one of a,
          // b, not c".
          if (text == choice) return "";
          listed += (listed.empty() ? "" : ", ") + choice;
        }
        return "must be one of " + listed + ", not " + text;
      },
      "");
}

CLI::Validator NotEmpty() {
  return CLI::Validator(
      [](std::string& text) -> std::string { return text.empty() ? "must not be empty" : ""; }, "");
}

CLI::Validator OneLine() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // Either CR or LF alone is refused, not only the CR LF pair.
        return text.find_first_of("\r\n") == std::string::npos
                   ? ""
                   : "must hold no line break (a line break is not allowed in a header)";
      },
      "");
}

std::string Absolute(const std::string& path) {
  // Empty and absolute paths come back unchanged; any other path gets CurrentFolder() put in front
  // of it.
  return path.empty() || IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

}  // namespace tess
