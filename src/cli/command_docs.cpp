/*
 * Builds a command's help and short usage text, a roff manual page, and bash and zsh completion
 * scripts, all read from the CLI11 definitions of the program and its subcommands. Small readers
 * (Arguments, Options, Verbs, Chain, KindOf, Choices) turn the App tree into lists of names, value
 * names and kinds that every output shares. A usage line is first built as Units of font-tagged
 * Pieces, so the same Synopsis can be laid out as wrapped plain text by Lay and Entry, or written
 * as roff with bold and italic. Exit-code sections come from ExitCodesOf and ExitCodeTable. Each
 * generator takes a const App and keeps no state between calls.
 */
#include "cli/command_docs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "cli/exit_codes.h"

namespace tess {

namespace {

// Lay moves a word to the next line when writing it would pass this column; a single word longer
// than the line is still written whole.
constexpr size_t kWidth = 100;  // of the lines of the help
// Entry pads a one-line left column out to here. The left text, counting its two leading spaces,
// must be at most 39 columns so that at least two spaces stay before the right column; otherwise
// the right text starts on a new line.
constexpr size_t kColumn = 41;  // where the second column of a list starts
// The narrower right column of the exit-code lists, where the left side is only a code.
constexpr size_t kCodeColumn = 7;
// A usage shows the optional options of a command one by one up to this many, else [OPTIONS].
constexpr size_t kMostOptionsShown = 7;

// --- The definitions, as the texts read them --------------------------------------------------

bool Shown(const CLI::Option* option) { return !option->get_group().empty(); }

// CLI11 hides an option whose group is empty, so only positionals with a group count as arguments.
// They come in CLI11's order, which the usage line and the zsh argument numbering both follow.
std::vector<const CLI::Option*> Arguments(const CLI::App& command) {
  return command.get_options(
      [](const CLI::Option* option) { return option->get_positional() && Shown(option); });
}

// The options of a command, the help flag left out.
std::vector<const CLI::Option*> Options(const CLI::App& command) {
  // The help flag is left out by pointer here because HelpText, ManPage and the completions each
  // write it themselves, and always last.
  const CLI::Option* help = command.get_help_ptr();
  return command.get_options([help](const CLI::Option* option) {
    return !option->get_positional() && Shown(option) && option != help;
  });
}

// Every subcommand is accepted, so a command with any subcommand counts as a group of verbs
// throughout this file.
std::vector<const CLI::App*> Verbs(const CLI::App& command) {
  return command.get_subcommands([](const CLI::App*) { return true; });
}

// Only the root App has no parent.
bool IsProgram(const CLI::App& command) { return command.get_parent() == nullptr; }

// From the program's first command down to command.
std::vector<const CLI::App*> Chain(const CLI::App& command) {
  std::vector<const CLI::App*> chain;
  // Climbs from command to just below the root, inserting each at the front so the list runs
  // outermost first. For "project set" this gives {project, set}; for the program itself it gives
  // an empty list.
  for (const CLI::App* app = &command; !IsProgram(*app); app = app->get_parent()) {
    chain.insert(chain.begin(), app);
  }
  return chain;
}

// The command a verb belongs to, as the exit code table names it; "" for the program.
std::string CommandName(const CLI::App& command) {
  // For a verb such as "project set", this is "project", the top-level command; the empty chain of
  // the program gives "".
  const std::vector<const CLI::App*> chain = Chain(command);
  return chain.empty() ? "" : chain.front()->get_name();
}

// A flag expects no value at all; an option whose maximum is above zero but minimum is zero is
// written with its value in brackets, as in "--resume [ADDR]".
bool IsFlag(const CLI::Option* option) { return option->get_expected_max() == 0; }
bool TakesOptionalValue(const CLI::Option* option) {
  return !IsFlag(option) && option->get_expected_min() == 0;
}
// Only TakeAll keeps every occurrence, so only that policy earns the "..." mark and the zsh "*"
// prefix.
bool IsRepeatable(const CLI::Option* option) {
  return option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
}
bool TakesSeveral(const CLI::Option* argument) { return argument->get_expected_max() > 1; }
// The CLI11 type name serves as the value name, and KindOf and Choices read the value's kind from
// it.
std::string ValueName(const CLI::Option* option) { return option->get_type_name(); }

// "-o", "--log": every name of an option.
std::vector<std::string> Names(const CLI::Option* option) {
  std::vector<std::string> names;
  // Short names come first, each with one hyphen, then long names with two, so "-o, --out" keeps
  // that order in help, the man page and the completions.
  for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  return names;
}

// Prefers the first long name and falls back to the first short one; it needs at least one name,
// since front() on an empty list is undefined.
std::string MainName(const CLI::Option* option) {
  return option->get_lnames().empty() ? "-" + option->get_snames().front()
                                      : "--" + option->get_lnames().front();
}

// No separator goes before the first word, so {"a","b"} with ", " gives "a, b" and an empty list
// gives "".
std::string Joined(const std::vector<std::string>& words, std::string_view between) {
  std::string joined;
  for (const std::string& word : words)
    joined += (joined.empty() ? "" : std::string(between)) + word;
  return joined;
}

// What a value may be, read from its name (see cli/command.h).
enum class ValueKind { kOther, kFile, kChoices };

// Splits on '|' and keeps the list only when every piece is non-empty and made of lowercase
// letters and digits, and there are at least two. "plain|html" gives {plain, html}; "FILE" fails
// on its capitals and "plain" alone is a single choice, so both give {}. On the last piece bar is
// npos, and substr clamps the too-long count to the end of the string.
std::vector<std::string> Choices(const std::string& value_name) {
  std::vector<std::string> choices;
  size_t start = 0;
  while (true) {
    const size_t bar = value_name.find('|', start);
    const std::string choice = value_name.substr(start, bar - start);
    const bool word = !choice.empty() && std::all_of(choice.begin(), choice.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    if (!word) return {};
    choices.push_back(choice);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return choices.size() > 1 ? choices : std::vector<std::string>{};
}

// Choices are tried first. Otherwise any of these substrings anywhere in the name makes it a file,
// so "LOGFILE" or "OUTPUT" counts as one; all the rest is kOther.
ValueKind KindOf(const std::string& value_name) {
  if (!Choices(value_name).empty()) return ValueKind::kChoices;
  for (const char* file : {"FILE", "OUT", "DATABASE", "SOURCE", "PROJECT", "."}) {
    if (value_name.find(file) != std::string::npos) return ValueKind::kFile;
  }
  return ValueKind::kOther;
}

// The first part of a description, up to its first "." or ";", for the lists of commands.
std::string Summary(const std::string& description) {
  // npos is the largest size_t, so min picks whichever separator comes first and stays npos only
  // when neither is found. "Sends a test. Then quits" gives "Sends a test."; a "; " cut also ends
  // in ".". A final period with no space after it does not cut, and then the text is returned
  // whole.
  const size_t end = std::min(description.find(". "), description.find("; "));
  return end == std::string::npos ? description : description.substr(0, end) + ".";
}

// --- Usage lines, as units that a line break never cuts ---------------------------------------

enum class Font { kPlain, kLiteral, kValue };
// The font decides bold or italic only in roff; Text and the plain help drop it.
struct Piece {
  std::string text;
  Font font;
};
using Unit = std::vector<Piece>;

Unit Literal(const std::string& text) { return {{text, Font::kLiteral}}; }

// "[--log FILE]", "--to ADDRESS", "[--resume [ADDR]]", "[--mark START:LENGTH:STYLE]...".
Unit OptionUnit(const CLI::Option* option) {
  Unit unit;
  const bool optional = !option->get_required();
  if (optional) unit.push_back({"[", Font::kPlain});
  unit.push_back({MainName(option), Font::kLiteral});
  if (TakesOptionalValue(option)) {
    unit.insert(unit.end(),
                {{" [", Font::kPlain}, {ValueName(option), Font::kValue}, {"]", Font::kPlain}});
  } else if (!IsFlag(option)) {
    unit.insert(unit.end(), {{" ", Font::kPlain}, {ValueName(option), Font::kValue}});
  }
  if (optional) unit.push_back({"]", Font::kPlain});
  if (IsRepeatable(option)) unit.push_back({"...", Font::kPlain});
  return unit;
}

// Unlike an option, an argument keeps its "..." inside the brackets, as in "[FILE...]", and shows
// only its value name.
Unit ArgumentUnit(const CLI::Option* argument) {
  Unit unit;
  const bool optional = !argument->get_required();
  if (optional) unit.push_back({"[", Font::kPlain});
  unit.push_back({ValueName(argument), Font::kValue});
  if (TakesSeveral(argument)) unit.push_back({"...", Font::kPlain});
  if (optional) unit.push_back({"]", Font::kPlain});
  return unit;
}

// The program name comes first, then one literal for each command in the chain. A command with
// verbs ends at "COMMAND [ARGUMENTS]". Otherwise the order is arguments, then required options in
// definition order, then the optional ones, which are shown one by one when there are at most
// kMostOptionsShown. With 8 optional options they collapse into the single unit "[OPTIONS]".
std::vector<Unit> Synopsis(const CLI::App& command) {
  std::vector<Unit> units = {Literal("tessaline-cli")};
  for (const CLI::App* app : Chain(command)) units.push_back(Literal(app->get_name()));
  if (!Verbs(command).empty()) {
    units.push_back({{"COMMAND", Font::kValue}});
    units.push_back({{"[", Font::kPlain}, {"ARGUMENTS", Font::kValue}, {"]", Font::kPlain}});
    return units;
  }
  for (const CLI::Option* argument : Arguments(command)) units.push_back(ArgumentUnit(argument));
  std::vector<const CLI::Option*> optional;
  for (const CLI::Option* option : Options(command)) {
    if (option->get_required()) {
      units.push_back(OptionUnit(option));
    } else {
      optional.push_back(option);
    }
  }
  if (optional.size() > kMostOptionsShown) {
    units.push_back({{"[", Font::kPlain}, {"OPTIONS", Font::kValue}, {"]", Font::kPlain}});
  } else {
    for (const CLI::Option* option : optional) units.push_back(OptionUnit(option));
  }
  return units;
}

// Joins the pieces with fonts dropped; this is the plain-text form of a unit that Lay treats as
// one unbreakable word.
std::string Text(const Unit& unit) {
  std::string text;
  for (const Piece& piece : unit) text += piece.text;
  return text;
}

// --- Laying out text --------------------------------------------------------------------------

// words laid in lines of at most kWidth columns: the first starts at column `at` (what comes
// before it is written already), the next ones at column indent. Ends without a line feed.
std::string Lay(const std::vector<std::string>& words, size_t at, size_t indent) {
  std::string text;
  size_t column = at;
  bool line_start = true;
  for (const std::string& word : words) {
    if (!line_start && column + 1 + word.size() > kWidth) {
      text += "\n" + std::string(indent, ' ');
      column = indent;
      line_start = true;
    }
    if (!line_start) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    line_start = false;
  }
  return text;
}

// Splits only on single spaces; space == start skips the empty word between two spaces, so runs of
// spaces collapse. An empty text gives no words, and a line feed stays inside its word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t space = text.find(' ', start);
    if (space != start) words.push_back(text.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return words;
}

// Each unit becomes one word for Lay, so a line break can only fall between units.
std::vector<std::string> UnitTexts(const std::vector<Unit>& units) {
  std::vector<std::string> texts;
  for (const Unit& unit : units) texts.push_back(Text(unit));
  return texts;
}

// "  LEFT                 RIGHT", RIGHT on the next line when LEFT is too long; both wrapped.
std::string Entry(const std::vector<std::string>& left, const std::string& right,
                  size_t column = kColumn) {
  // The left side starts after two spaces at column 2, and its wrapped lines continue at column 6.
  std::string text = "  " + Lay(left, 2, 6);
  const size_t last_line = text.rfind('\n');
  // The width of the last laid line, measured from the last line feed; that is the line the right
  // side would follow.
  const size_t width = last_line == std::string::npos ? text.size() : text.size() - last_line - 1;
  // With no right text the entry is the left side alone.
  if (right.empty()) return text + "\n";
  // With kColumn 41, "  --log FILE" is 12 wide, and 12+2 <= 41 pads it with 29 spaces. In the
  // exit-code list, "  3" is 3 wide and gets 4 spaces to column 7, and a blank code "  " gets 5,
  // so a repeated code's meanings line up.
  if (last_line == std::string::npos && width + 2 <= column) {
    text.append(column - width, ' ');
  } else {
    text += "\n" + std::string(column, ' ');
  }
  return text + Lay(Words(right), column, column) + "\n";
}

std::string UsageLines(const CLI::App& command) {
  // "Usage: " is 7 characters, so the synopsis starts at column 7 and its wrapped lines are
  // indented to 9.
  return "Usage: " + Lay(UnitTexts(Synopsis(command)), 7, 9) + "\n";
}

std::string OptionLeft(const CLI::Option* option) {
  // Lists every name, as in "-o, --out FILE", while the usage line shows only MainName.
  std::string left = Joined(Names(option), ", ");
  if (TakesOptionalValue(option)) {
    left += " [" + ValueName(option) + "]";
  } else if (!IsFlag(option)) {
    left += " " + ValueName(option);
  }
  return left;
}

std::string OptionHelp(const CLI::Option* option) {
  std::string help = option->get_description();
  if (option->get_required()) help += " (required)";
  return help;
}

// The empty command stands for the program: every entry is listed, and an entry tied to commands
// is prefixed with them. For a named command, a general entry is dropped when the list holds an
// entry for the same code tied to commands. A code equal to the one before is printed blank, so
// same-code lines read as one entry only when they are adjacent; previous starts at -1 so the
// first code always prints.
std::string ExitCodesText(const std::string& command) {
  std::string text = "Exit codes:\n";
  const std::vector<ExitCodeMeaning> meanings = ExitCodesOf(command);
  int previous = -1;
  for (const ExitCodeMeaning& meaning : meanings) {
    // For one command, what a code means for it replaces what it means for all.
    const bool said_for_command =
        std::any_of(meanings.begin(), meanings.end(), [&](const ExitCodeMeaning& other) {
          return other.code == meaning.code && !other.commands.empty();
        });
    if (!command.empty() && meaning.commands.empty() && said_for_command) continue;
    std::string line(meaning.meaning);
    if (command.empty() && !meaning.commands.empty()) {
      // The commands field holds space-separated names, so "a b" becomes "a, b: " before the
      // meaning.
      line = Joined(Words(std::string(meaning.commands)), ", ") + ": " + line;
    }
    const std::string code = meaning.code == previous ? "" : std::to_string(meaning.code);
    previous = meaning.code;
    text += Entry({code}, line, kCodeColumn);
  }
  return text;
}

}  // namespace

// The chain of names after the program name, e.g. "tessaline-cli project set"; the program alone
// gives just "tessaline-cli".
std::string CommandPath(const CLI::App& command) {
  std::string path = "tessaline-cli";
  for (const CLI::App* app : Chain(command)) path += " " + app->get_name();
  return path;
}

// Sections come in this order: usage, description, commands, arguments, options with the help flag
// last, a hint for commands with verbs, then exit codes. The help pointer must be non-null, since
// it is dereferenced unconditionally.
std::string HelpText(const CLI::App& command) {
  std::string text = UsageLines(command);
  if (IsProgram(command)) {
    text += "       tessaline-cli COMMAND --help\n";
  }
  // The description is wrapped from column 0 and never indented.
  text += "\n" + Lay(Words(command.get_description()), 0, 0) + "\n";

  if (IsProgram(command)) {
    // Every command, or each verb of one, on its usage line.
    text += "\nCommands:\n";
    // The program's list goes one level deeper: a top-level command with no verbs is listed
    // itself, while a command with verbs is replaced by one line for each verb.
    for (const CLI::App* top : Verbs(command)) {
      const std::vector<const CLI::App*> verbs = Verbs(*top);
      if (verbs.empty()) {
        text += Entry(UnitTexts(Synopsis(*top)), Summary(top->get_description()));
      }
      for (const CLI::App* verb : verbs) {
        text += Entry(UnitTexts(Synopsis(*verb)), Summary(verb->get_description()));
      }
    }
  } else if (!Verbs(command).empty()) {
    text += "\nCommands:\n";
    for (const CLI::App* verb : Verbs(command)) {
      text += Entry(UnitTexts(Synopsis(*verb)), Summary(verb->get_description()));
    }
  }

  const std::vector<const CLI::Option*> arguments = Arguments(command);
  if (!arguments.empty()) {
    text += "\nArguments:\n";
    for (const CLI::Option* argument : arguments) {
      text += Entry({ValueName(argument)}, argument->get_description());
    }
  }
  text += "\nOptions:\n";
  for (const CLI::Option* option : Options(command)) {
    text += Entry({OptionLeft(option)}, OptionHelp(option));
  }
  text += Entry({OptionLeft(command.get_help_ptr())}, command.get_help_ptr()->get_description());
  if (!Verbs(command).empty()) {
    text += "\nRun \"" + CommandPath(command) + " COMMAND --help\" for the options of one.\n";
  }
  return text + "\n" + ExitCodesText(CommandName(command));
}

// Shorter than HelpText. The program gives its usage and the comma-joined top-level names, wrapped
// at column 10 because "Commands: " is 10 characters. A command with verbs gives one usage line
// for each verb, only the first headed "Usage: ". A leaf gives its own usage line. Every case ends
// with the --help hint.
std::string UsageText(const CLI::App& command) {
  std::string text;
  if (IsProgram(command)) {
    std::vector<std::string> names;
    for (const CLI::App* top : Verbs(command)) names.push_back(top->get_name());
    text = UsageLines(command) + "Commands: " + Lay(Words(Joined(names, ", ")), 10, 10) + "\n";
  } else if (!Verbs(command).empty()) {
    std::string lines;
    for (const CLI::App* verb : Verbs(command)) {
      lines +=
          (lines.empty() ? "Usage: " : "       ") + Lay(UnitTexts(Synopsis(*verb)), 7, 9) + "\n";
    }
    text = lines;
  } else {
    text = UsageLines(command);
  }
  return text + "Run \"" + CommandPath(command) + " --help\" for more.\n";
}

// --- The manual page ---------------------------------------------------------------------------

namespace {

// Text for a roff line: backslashes and hyphens escaped, a leading dot or quote kept as text,
// and every character beyond ASCII written as its code point, whatever the reader's encoding.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      // \e prints a literal backslash, and \- a minus, so option names copied from the page keep a
      // real hyphen.
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A UTF-8 sequence: its lead byte tells how many bytes follow.
      const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
      // four. "é" is C3 A9: C3&1F=03, then (3<<6)|(A9&3F)=0xE9, written as "\[u00E9]". A sequence
      // cut short by the end of the text stops decoding there.
      uint32_t code = c & (0x3F >> more);
      for (int k = 0; k < more && i + 1 < text.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
      }
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\[u%04X]", static_cast<unsigned>(code));
      out += hex;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string ReplaceSpaces(std::string text) {
  for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2)) {
    text.replace(at, 1, "\\ ");
  }
  return text;
}

// Literal pieces are bold (\fB), values italic (\fI), and each returns to roman with \fR. Only
// plain pieces have their spaces made unbreakable, which keeps "[--log FILE]" on one line.
std::string RoffUnit(const Unit& unit) {
  std::string out;
  for (const Piece& piece : unit) {
    switch (piece.font) {
      case Font::kPlain:
        // A unit is never cut: its spaces do not break a line.
        out += ReplaceSpaces(Roff(piece.text));
        break;
      case Font::kLiteral:
        out += "\\fB" + Roff(piece.text) + "\\fR";
        break;
      case Font::kValue:
        out += "\\fI" + Roff(piece.text) + "\\fR";
        break;
    }
  }
  return out;
}

std::string RoffSynopsis(const std::vector<Unit>& units) {
  std::string line;
  // Units are joined by ordinary spaces, the only places roff may break the synopsis.
  for (const Unit& unit : units) line += (line.empty() ? "" : " ") + RoffUnit(unit);
  return line + "\n";
}

// The tag line of a .TP entry: every name in bold, comma-separated, then the value in italics,
// bracketed when it is optional.
std::string RoffOption(const CLI::Option* option) {
  std::string line;
  for (const std::string& name : Names(option)) {
    line += (line.empty() ? "" : ", ") + ("\\fB" + Roff(name) + "\\fR");
  }
  if (TakesOptionalValue(option)) {
    line += " [\\fI" + Roff(ValueName(option)) + "\\fR]";
  } else if (!IsFlag(option)) {
    line += " \\fI" + Roff(ValueName(option)) + "\\fR";
  }
  return line + "\n";
}

// Main names in definition order; RoffCommand compares these lists to spot a verb whose options
// repeat the verb before it.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : Options(command)) names.push_back(MainName(option));
  return names;
}

// One command or verb: its usage, then its description, arguments and options, indented. The
// options of a verb that has those of the verb before it (project set, after project new) are
// not written twice.
std::string RoffCommand(const CLI::App& command, const CLI::App* before) {
  std::string page = ".PP\n" + RoffSynopsis(Synopsis(command)) + ".RS\n.PP\n" +
                     Roff(command.get_description()) + "\n";
  for (const CLI::Option* argument : Arguments(command)) {
    page += ".TP\n\\fI" + Roff(ValueName(argument)) + "\\fR\n" + Roff(argument->get_description()) +
            "\n";
  }
  const std::vector<std::string> names = OptionNames(command);
  if (before != nullptr && !names.empty() && OptionNames(*before) == names) {
    return page + ".PP\nThe options of \\fB" + Roff(CommandPath(*before)) + "\\fR.\n.RE\n";
  }
  for (const CLI::Option* option : Options(command)) {
    page += ".TP\n" + RoffOption(option) + Roff(OptionHelp(option)) + "\n";
  }
  return page + ".RE\n";
}

}  // namespace

// The .TH date field is left empty and the version is escaped into the footer. SYNOPSIS gives four
// lines joined by .br. COMMANDS has one .SS for each top-level command, and a command with verbs
// is followed by its own description and then each verb. OPTIONS lists the program's options and
// the help flag, and EXIT STATUS lists the whole table. The help pointer must be non-null.
std::string ManPage(const CLI::App& program, const std::string& version) {
  std::string page =
      ".\\\" The manual page of tessaline-cli, made by \"tessaline-cli --generate man\" from the\n"
      ".\\\" program's own definitions of its commands.\n"
      ".TH TESSALINE\\-CLI 1 \"\" \"Tessaline " +
      Roff(version) +
      "\" \"User Commands\"\n"
      // Option names are never hyphenated, and a usage line is not stretched.
      ".nh\n"
      ".ad l\n"
      ".SH NAME\n"
      "tessaline\\-cli \\- the headless front end of Tessaline, a desktop e\\-mailing program\n"
      ".SH SYNOPSIS\n" +
      RoffSynopsis(Synopsis(program)) + ".br\n" +
      RoffSynopsis({Literal("tessaline-cli"), {{"COMMAND", Font::kValue}}, Literal("--help")}) +
      ".br\n" + RoffSynopsis({Literal("tessaline-cli"), Literal("--help")}) + ".br\n" +
      RoffSynopsis({Literal("tessaline-cli"), Literal("--version")}) + ".SH DESCRIPTION\n" +
      Roff(program.get_description()) +
      "\n.PP\nEvery command takes \\fB\\-h\\fR, \\fB\\-\\-help\\fR, which prints its usage, "
      "arguments and options and exits with 0. An option's value may follow it as the next "
      "word or after \\fB=\\fR (\\fB\\-\\-sections=3\\fR); after \\fB\\-\\-\\fR every word is an "
      "argument, even one starting with a hyphen.\n"
      ".SH COMMANDS\n";
  for (const CLI::App* top : Verbs(program)) {
    page += ".SS " + Roff(top->get_name()) + "\n";
    const std::vector<const CLI::App*> verbs = Verbs(*top);
    if (verbs.empty()) {
      page += RoffCommand(*top, nullptr);
      continue;
    }
    page += ".PP\n" + Roff(top->get_description()) + "\n";
    // Each verb is compared only with the sibling just before it, and the first verb of every
    // group is always written in full.
    const CLI::App* before = nullptr;
    for (const CLI::App* verb : verbs) {
      page += RoffCommand(*verb, before);
      before = verb;
    }
  }
  page += ".SH OPTIONS\n";
  for (const CLI::Option* option : Options(program)) {
    page += ".TP\n" + RoffOption(option) + Roff(option->get_description()) + "\n";
  }
  page += ".TP\n" + RoffOption(program.get_help_ptr()) + "the usage of every command\n";

  page += ".SH EXIT STATUS\n";
  int previous = -1;
  for (const ExitCodeMeaning& meaning : ExitCodeTable()) {
    std::string line(meaning.meaning);
    if (!meaning.commands.empty()) {
      line = Joined(Words(std::string(meaning.commands)), ", ") + ": " + line;
    }
    // A code equal to the one before adds its meaning under the same .TP tag after a .br; a new
    // code opens a .TP item with the code in bold.
    page += meaning.code == previous ? ".br\n" : ".TP\n.B " + std::to_string(meaning.code) + "\n";
    page += Roff(line) + "\n";
    previous = meaning.code;
  }
  page +=
      ".SH ENVIRONMENT\n"
      ".TP\n.B TESSALINE_HOME\n"
      "The program folder: the blacklist, the language files in use, the styles and skins "
      "(default: \\fI$XDG_DATA_HOME/tessaline/\\fR, else \\fI\\[ti]/.local/share/tessaline/\\fR).\n"
      ".TP\n.B XDG_CONFIG_HOME\n"
      "Where the settings are, in \\fItessaline/registry.ini\\fR (default: "
      "\\fI\\[ti]/.config\\fR).\n"
      ".TP\n.B XDG_DATA_HOME\n"
      "Where the store of the addresses already sent to is kept (default: "
      "\\fI\\[ti]/.local/share\\fR).\n"
      ".TP\n.B TESSALINE_DATA\n"
      "The program's shared data (language files, styles), instead of those installed with "
      "it.\n"
      ".SH FILES\n"
      ".TP\n.I \\[ti]/.config/tessaline/registry.ini\n"
      "The settings: the values every new project starts from (SMTP server, login), the test "
      "address.\n"
      ".TP\n.I PROJECT.mlg.journal\n"
      "What a session does, transaction by transaction; the next opening of the project "
      "settles a session that was interrupted.\n";
  return page;
}

// --- Completions --------------------------------------------------------------------------------

namespace {

// Every command and verb, the program first, each with the words after the program's name.
void Walk(const CLI::App& command, const std::string& path,
          std::vector<std::pair<std::string, const CLI::App*>>& all) {
  all.emplace_back(path, &command);
  for (const CLI::App* verb : Verbs(command)) {
    Walk(*verb, path.empty() ? verb->get_name() : path + " " + verb->get_name(), all);
  }
}

std::vector<std::pair<std::string, const CLI::App*>> AllCommands(const CLI::App& program) {
  std::vector<std::pair<std::string, const CLI::App*>> all;
  Walk(program, "", all);
  return all;
}

// Every name of every shown option, plus the help flag's names, for completing a word that starts
// with '-'.
std::vector<std::string> OptionWords(const CLI::App& command) {
  std::vector<std::string> words;
  for (const CLI::Option* option : Options(command)) {
    for (const std::string& name : Names(option)) words.push_back(name);
  }
  for (const std::string& name : Names(command.get_help_ptr())) words.push_back(name);
  return words;
}

std::vector<std::string> VerbNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::App* verb : Verbs(command)) names.push_back(verb->get_name());
  return names;
}

// True when any argument's value name reads as a file, for example "FILE" or "PROJECT".
bool ArgumentsAreFiles(const CLI::App& command) {
  for (const CLI::Option* argument : Arguments(command)) {
    if (KindOf(ValueName(argument)) == ValueKind::kFile) return true;
  }
  return false;
}

// A word in single quotes for a shell.
std::string Quoted(const std::string& text) {
  // A quote inside the text closes the quoting, adds an escaped quote and reopens it, so "it's"
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// The generated function first rebuilds the command path by matching each earlier word against
// "parent/name" patterns. It then finds the option whose value is being typed. Values come from a
// "path:option" case: files, one compgen list for each set of choices, or nothing. A word starting
// with '-' is completed from the options of the path. Any other word is completed with verb names
// or, for commands with file arguments, with file names.
std::string BashCompletion(const CLI::App& program) {
  const auto all = AllCommands(program);
  std::string script =
      "# bash completion of tessaline-cli, made by \"tessaline-cli --generate bash\" from the\n"
      "# program's own definitions of its commands. Needs nothing beyond bash itself.\n"
      "\n"
      "_tessaline_cli_files() {\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  local IFS=$'\\n'\n"
      "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "}\n"
      "\n"
      "_tessaline_cli() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\"\" option=\"\" path=\"\" i\n"
      "  (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  # The command and verb typed so far.\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case \"$path/${COMP_WORDS[i]}\" in\n";
  std::vector<std::string> steps;
  for (const auto& [path, command] : all) {
    if (IsProgram(*command)) continue;
    const size_t space = path.rfind(' ');
    const std::string parent = space == std::string::npos ? "" : path.substr(0, space);
    // A top-level command's pattern is "/name", since the path starts empty; a verb's is
    // "command/verb". When a word matches, the script appends it to $path with a space.
    steps.push_back(Quoted(parent + "/" + command->get_name()));
  }
  script += "      " + Joined(steps, "|") +
            ")\n"
            "        path=\"${path:+$path }${COMP_WORDS[i]}\" ;;\n"
            "    esac\n"
            "  done\n"
            "  # The option whose value is being typed: \"--log FILE\", or \"--log=FILE\", which\n"
            "  # bash cuts at the \"=\".\n"
            "  if [[ $cur == = ]]; then\n"
            "    option=$prev cur=\"\"\n"
            "  elif [[ $prev == = ]] && (( COMP_CWORD > 1 )); then\n"
            "    option=${COMP_WORDS[COMP_CWORD-2]}\n"
            "  elif [[ $prev == -* ]]; then\n"
            "    option=$prev\n"
            "  fi\n"
            "  case \"$path:$option\" in\n";
  std::vector<std::string> files, others;
  std::map<std::string, std::vector<std::string>> choices;  // the choices, to their options
  for (const auto& [path, command] : all) {
    for (const CLI::Option* option : Options(*command)) {
      // These options get no value branch, so the case falls through to the option and verb
      // completion below.
      if (IsFlag(option) || TakesOptionalValue(option)) continue;
      for (const std::string& name : Names(option)) {
        const std::string key = Quoted(path + ":" + name);
        switch (KindOf(ValueName(option))) {
          case ValueKind::kFile:
            files.push_back(key);
            break;
          case ValueKind::kChoices:
            // The map key is the space-joined set of choices, so options that share the same
            // choices share one case branch, written in the map's sorted order.
            choices[Joined(Choices(ValueName(option)), " ")].push_back(key);
            break;
          case ValueKind::kOther:
            others.push_back(key);
            break;
        }
      }
    }
  }
  // Each value branch ends with return, so the option and verb cases below never run for a word
  // that is an option's value.
  if (!files.empty())
    script += "    " + Joined(files, "|") + ")\n      _tessaline_cli_files; return ;;\n";
  for (const auto& [words, keys] : choices) {
    script += "    " + Joined(keys, "|") + ")\n      COMPREPLY=($(compgen -W " + Quoted(words) +
              " -- \"$cur\")); return ;;\n";
  }
  if (!others.empty())
    script += "    " + Joined(others, "|") + ")\n      COMPREPLY=(); return ;;\n";
  script +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    case \"$path\" in\n";
  for (const auto& [path, command] : all) {
    script += "      " + Quoted(path) + ") COMPREPLY=($(compgen -W " +
              Quoted(Joined(OptionWords(*command), " ")) + " -- \"$cur\")) ;;\n";
  }
  script +=
      "    esac\n"
      "    return\n"
      "  fi\n"
      "  case \"$path\" in\n";
  std::vector<std::string> file_arguments;
  for (const auto& [path, command] : all) {
    // A command with verbs completes its verb names even when it has arguments too; only a leaf
    // can complete its arguments as files.
    if (!Verbs(*command).empty()) {
      script += "    " + Quoted(path) + ") COMPREPLY=($(compgen -W " +
                Quoted(Joined(VerbNames(*command), " ")) + " -- \"$cur\")) ;;\n";
    } else if (ArgumentsAreFiles(*command)) {
      file_arguments.push_back(Quoted(path));
    }
  }
  if (!file_arguments.empty()) {
    script += "    " + Joined(file_arguments, "|") + ") _tessaline_cli_files ;;\n";
  }
  script +=
      "    *) COMPREPLY=() ;;\n"
      "  esac\n"
      "}\n"
      "\n"
      "complete -F _tessaline_cli tessaline-cli\n";
  return script;
}

namespace {

// Text inside an _arguments description, between [ and ].
std::string ZshDescription(const std::string& text) {
  // Brackets and backslashes are escaped because the description sits between the [ and ] of an
  // _arguments spec.
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A message or value name of an _arguments entry, where ":" separates the parts.
std::string ZshMessage(const std::string& text) {
  // Colons separate the parts of an _arguments spec, so they and backslashes are escaped.
  std::string out;
  for (char c : text) {
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A lone space is zsh's action for a value that is shown by its message but offers no candidates;
// choices become a parenthesized word list, as in "(plain html)".
std::string ZshAction(const std::string& value_name) {
  switch (KindOf(value_name)) {
    case ValueKind::kFile:
      return "_files";
    case ValueKind::kChoices:
      return "(" + Joined(Choices(value_name), " ") + ")";
    case ValueKind::kOther:
      break;
  }
  return " ";
}

// Appends "_word" for each path word. Hyphens are then replaced only from index 14 on, the length
// of "_tessaline-cli", so the prefix keeps its hyphen. "project set-x" gives
// "_tessaline-cli_project_set_x", and the program's path "" gives "_tessaline-cli", the function
// called at the end of the script.
std::string ZshFunction(const std::string& path) {
  std::string name = "_tessaline-cli";
  for (const std::string& word : Words(path)) name += "_" + word;
  std::replace(name.begin() + 14, name.end(), '-', '_');
  return name;
}

std::string ZshHelpEntry(const CLI::App& command) {
  // "(- *)" excludes all other options and arguments once help is given.
  return "    '(- *)'{" + Joined(Names(command.get_help_ptr()), ",") + "}" +
         Quoted("[" + ZshDescription(command.get_help_ptr()->get_description()) + "]");
}

// A repeatable option gets "*" before each name. A value adds ":NAME:action", or "::NAME:action"
// when the value may be left out. Long names of options that take a value get "=" so the value may
// follow it. With several names the result is a brace group, e.g. {-o,--out=}'[desc]:FILE:_files'.
std::string ZshOptionEntry(const CLI::Option* option) {
  const std::vector<std::string> names = Names(option);
  std::string repeat = IsRepeatable(option) ? "*" : "";
  const std::string description = "[" + ZshDescription(option->get_description()) + "]";
  std::string value;
  if (TakesOptionalValue(option)) {
    value = "::" + ZshMessage(ValueName(option)) + ":" + ZshAction(ValueName(option));
  } else if (!IsFlag(option)) {
    value = ":" + ZshMessage(ValueName(option)) + ":" + ZshAction(ValueName(option));
  }
  // A long option's value may also follow a "=".
  const std::string equals = !IsFlag(option) && !option->get_lnames().empty() ? "=" : "";
  if (names.size() == 1) return "    " + Quoted(repeat + names[0] + equals + description + value);
  std::string braced;
  for (const std::string& name : names) {
    braced += (braced.empty() ? "" : ",") + repeat + name + (name.starts_with("--") ? equals : "");
  }
  return "    {" + braced + "}" + Quoted(description + value);
}

}  // namespace

// Functions are written in reverse pre-order, so every verb's function comes before its parent's
// and the program's comes last, just before the final call. A command with verbs uses _arguments
// -C with states: the first word offers the verbs through _describe. The remaining words, with
// $words narrowed so $words[1] is the verb, go to that verb's function. A leaf lists its options
// and numbered arguments.
std::string ZshCompletion(const CLI::App& program) {
  std::string script =
      "#compdef tessaline-cli\n"
      "# zsh completion of tessaline-cli, made by \"tessaline-cli --generate zsh\" from the\n"
      "# program's own definitions of its commands.\n";
  const auto all = AllCommands(program);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const auto& [path, command] = *it;
    std::vector<std::string> entries = {ZshHelpEntry(*command)};
    for (const CLI::Option* option : Options(*command)) entries.push_back(ZshOptionEntry(option));
    const std::vector<const CLI::App*> verbs = Verbs(*command);
    script += "\n" + ZshFunction(path) + "() {\n";
    if (!verbs.empty()) {
      script += "  local context state state_descr line\n  typeset -A opt_args\n";
      entries.push_back("    '1: :->command'");
      entries.push_back("    '*:: :->argument'");
      script += "  _arguments -C \\\n" + Joined(entries, " \\\n") + "\n";
      script += "  case $state in\n    command)\n      local -a commands=(\n";
      for (const CLI::App* verb : verbs) {
        script += "        " +
                  Quoted(ZshMessage(verb->get_name()) + ":" + Summary(verb->get_description())) +
                  "\n";
      }
      script += "      )\n      _describe -t commands " +
                Quoted((path.empty() ? std::string("tessaline-cli") : path) + " command") +
                " commands ;;\n    argument)\n      case $words[1] in\n";
      for (const CLI::App* verb : verbs) {
        const std::string verb_path =
            path.empty() ? verb->get_name() : path + " " + verb->get_name();
        script += "        " + Quoted(verb->get_name()) + ") " + ZshFunction(verb_path) + " ;;\n";
      }
      script += "      esac ;;\n  esac\n}\n";
      continue;
    }
    // Only single arguments are numbered; an argument taking several becomes the "*" rest spec,
    // and an optional one gets an extra ":" after its number.
    int index = 1;
    for (const CLI::Option* argument : Arguments(*command)) {
      const std::string message = ZshMessage(ValueName(argument));
      const std::string action = ZshAction(ValueName(argument));
      if (TakesSeveral(argument)) {
        entries.push_back("    " + Quoted("*:" + message + ":" + action));
      } else {
        entries.push_back("    " +
                          Quoted(std::to_string(index++) + ":" +
                                 (argument->get_required() ? "" : ":") + message + ":" + action));
      }
    }
    script += "  _arguments \\\n" + Joined(entries, " \\\n") + "\n}\n";
  }
  script += "\n_tessaline-cli \"$@\"\n";
  return script;
}

}  // namespace tess
