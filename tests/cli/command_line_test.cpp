// The command line shared by every command: help, wrong usage, "--opt=value", "--", the exit
// code table, and what is made from the definitions (manual page, completions).
#include "cli/command_line.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "cli/exit_codes.h"
#include "cli/scratch_program.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// Every command and every verb, as typed after the program's name.
const std::vector<std::vector<std::string>> kCommands = {
    {"analyse"},
    {"merge"},
    {"html"},
    {"html", "tokens"},
    {"t2h"},
    {"url"},
    {"url", "resolve"},
    {"lang"},
    {"lang", "lookup"},
    {"project"},
    {"project", "new"},
    {"project", "set"},
    {"project", "show"},
    {"build"},
    {"smtp-test"},
    {"test"},
    {"check"},
    {"send"},
    {"run"},
    {"qdb"},
    {"qdb", "ls"},
    {"qdb", "settings"},
    {"qdb", "get"},
    {"qdb", "put"},
    {"qdb", "del"},
    {"qdb", "set"},
    {"qdb", "compact"},
    {"blacklist"},
    {"blacklist", "list"},
    {"blacklist", "add"},
    {"blacklist", "remove"},
    {"blacklist", "import"},
    {"blacklist", "export"},
    {"blacklist", "domains"},
    {"blacklist", "add-domain"},
    {"blacklist", "remove-domain"},
    {"blacklist", "clear"},
    {"blacklist", "test"},
    {"dedup"},
    {"fetch"},
    {"links"},
    {"import"},
    {"import", "vcard"},
    {"import", "sqlite"},
};

// Words are joined by single spaces with none before the first, so {"qdb", "get"} gives "qdb get".
std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// An empty command name makes the first word the command, as it would be typed after the program's
// name.
CommandResult Cli(const std::vector<std::string>& words, const std::string& input = "") {
  return RunCommand("", words, input);
}

// The words are taken by value, so the table entry is not changed.
std::vector<std::string> With(std::vector<std::string> words, const std::string& more) {
  words.push_back(more);
  return words;
}

// A shell command's standard output (and standard error, with 2>&1 in it) and exit status.
std::string Shell(const std::string& command, int* status) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// Wraps text in single quotes for the shell, each quote inside becoming '\'' so that it's gives
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class CommandLineTest : public ScratchProgramTest {};

// Both help flags on every command and verb must exit 0, leave standard error empty, and print the
// usage and the exit codes.
TEST_F(CommandLineTest, EveryCommandPrintsItsHelpAndExitsZero) {
  for (const std::vector<std::string>& command : kCommands) {
    for (const char* flag : {"--help", "-h"}) {
      const CommandResult help = Cli(With(command, flag));
      const std::string name = Joined(command) + " " + flag;
      EXPECT_EQ(help.code, kExitDone) << name << "\n" << help.err;
      EXPECT_EQ(help.err, "") << name;
      EXPECT_NE(help.out.find("Usage: tessaline-cli " + Joined(command)), std::string::npos)
          << name << "\n"
          << help.out;
      EXPECT_NE(help.out.find("Exit codes:"), std::string::npos) << name;
    }
  }
  // Wherever it comes, and whatever else the line holds, --help is answered first.
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"send", "p.mlg", "--limit", "3", "--help"},
           {"analyse", "--help", "no-such-file.txt"},
           {"qdb", "get", "--help"},
       }) {
    const CommandResult help = Cli(words);
    EXPECT_EQ(help.code, kExitDone) << Joined(words) << "\n" << help.err;
    EXPECT_NE(help.out.find("Usage: tessaline-cli " + words[0]), std::string::npos) << help.out;
  }
}

// The table above names every command the help lists, so the tests that walk it miss none.
TEST_F(CommandLineTest, TheProgramsHelpListsExactlyTheseCommands) {
  const CommandResult help = Cli({"--help"});
  ASSERT_EQ(help.code, kExitDone);
  std::set<std::string> listed;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // Only command lines of the help count; their 16-character prefix of two spaces and the
    // program name is cut off before the words are read.
    if (!line.starts_with("  tessaline-cli ")) continue;
    std::istringstream words(line.substr(16));
    std::string word, path;
    // The command, and its verb when the next word is one (lowercase, not a value).
    for (int i = 0; i < 2 && words >> word; ++i) {
      if (word.empty() || !std::islower(static_cast<unsigned char>(word[0]))) break;
      path += (path.empty() ? "" : " ") + word;
    }
    listed.insert(path);
  }
  std::set<std::string> leaves;
  for (const std::vector<std::string>& command : kCommands) {
    // A one-word command that has verbs is left out, so qdb counts only through its verbs while
    // analyse counts as itself.
    const bool has_verbs = std::any_of(kCommands.begin(), kCommands.end(), [&](const auto& other) {
      return other.size() == 2 && command.size() == 1 && other[0] == command[0];
    });
    if (!has_verbs) leaves.insert(Joined(command));
  }
  EXPECT_EQ(listed, leaves) << help.out;
}

TEST_F(CommandLineTest, AnUnknownOptionIsWrongUsageForEveryCommand) {
  for (const std::vector<std::string>& command : kCommands) {
    // Every command and verb refuses an unknown option with wrong usage, nothing on standard
    // output, its own name first on standard error and its usage after it.
    const CommandResult wrong = Cli(With(command, "--no-such-option"));
    const std::string name = Joined(command);
    EXPECT_EQ(wrong.code, kExitUsage) << name;
    EXPECT_EQ(wrong.out, "") << name;
    EXPECT_TRUE(wrong.err.starts_with("tessaline-cli " + name + ": ")) << wrong.err;
    EXPECT_NE(wrong.err.find(CommandUsage(name)), std::string::npos) << wrong.err;
  }
}

TEST_F(CommandLineTest, WrongCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> words;
    std::string said;
  };
  // Each case gives the start of the error message; the range and choice messages name the value
  // refused.
  const Case cases[] = {
      {{"frobnicate"}, "tessaline-cli: unknown command: frobnicate\n"},
      {{"--frobnicate"}, "tessaline-cli: unexpected --frobnicate\n"},
      {{"qdb"}, "tessaline-cli qdb: a subcommand is missing\n"},
      {{"qdb", "frob", "x"}, "tessaline-cli qdb: unknown subcommand: frob\n"},
      {{"send"}, "tessaline-cli send: PROJECT.mlg is missing\n"},
      {{"send", "p.mlg", "--limit", "many"},
       "tessaline-cli send: --limit must be a number from 0 to 100000, not many\n"},
      {{"send", "p.mlg", "--resume", "--test-count", "2"},
       "tessaline-cli send: --resume and --test-count exclude each other\n"},
      {{"check", "p.mlg", "--sections=16"},
       "tessaline-cli check: --sections must be a number from 0 to 15, not 16\n"},
      {{"analyse", "a.txt", "b.txt"}, "tessaline-cli analyse: unexpected b.txt\n"},
      {{"smtp-test", "--server", "h", "--from", "a@b.c", "--to", "a@b.c", "--security", "ssl"},
       "tessaline-cli smtp-test: --security must be one of auto, starttls, tls, none, not ssl\n"},
  };
  for (const Case& c : cases) {
    const CommandResult wrong = Cli(c.words);
    EXPECT_EQ(wrong.code, kExitUsage) << Joined(c.words);
    EXPECT_TRUE(wrong.err.starts_with(c.said)) << wrong.err;
  }
  // Nothing at all: the program's help, on standard error.
  const CommandResult nothing = Cli({});
  EXPECT_EQ(nothing.code, kExitUsage);
  EXPECT_EQ(nothing.out, "");
  EXPECT_NE(nothing.err.find("Exit codes:"), std::string::npos);
}

TEST_F(CommandLineTest, AValueMayFollowItsOptionAfterAnEqualsSign) {
  const std::string text = scratch_.File("text.txt");
  WriteFile(text, "Title line\n");
  const std::string project = scratch_.File("p.mlg");
  // --id=June is later shown as "june", so the id is stored in lower case.
  ASSERT_EQ(RunCommand("project", {"new", project, "--subject=Hello", "--id=June"}).code, 0);
  struct Case {
    std::vector<std::string> spaced, joined;
  };
  const Case cases[] = {
      {{"merge", "--record", "0", "{x}"}, {"merge", "--record=0", "{x}"}},
      {{"t2h", text, "--mark", "1:5:none"}, {"t2h", text, "--mark=1:5:none"}},
      {{"check", project, "--sections", "0"}, {"check", project, "--sections=0"}},
      {{"project", "show", project}, {"project", "show", project}},
  };
  // Each spaced and joined form must succeed with the same exit code and output.
  for (const Case& c : cases) {
    const CommandResult spaced = Cli(c.spaced);
    const CommandResult joined = Cli(c.joined);
    EXPECT_EQ(joined.code, kExitDone) << Joined(c.joined) << "\n" << joined.err;
    EXPECT_EQ(joined.code, spaced.code) << Joined(c.joined);
    EXPECT_EQ(joined.out, spaced.out) << Joined(c.joined);
  }
  const std::string shown = Cli({"project", "show", project}).out;
  EXPECT_NE(shown.find("Subject: Hello\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Id: june\n"), std::string::npos) << shown;
}

TEST_F(CommandLineTest, AfterADoubleDashEveryWordIsAnArgument) {
  // After "--" the word that looks like an option is the text to merge.
  EXPECT_EQ(Cli({"merge", "--record", "0", "--", "--not-an-option"}).out, "--not-an-option\n");
  EXPECT_EQ(Cli({"url", "resolve", "--", "http://h/a/", "-x"}).out, "http://h/a/-x\n");

  // After "--" the name is looked for as a file and fails as missing; without "--" the same word
  // is taken as an option and refused as wrong usage.
  const CommandResult missing = Cli({"analyse", "--", "-missing.txt"});
  EXPECT_EQ(missing.code, kExitFailed) << missing.err;  // looked for, not refused
  EXPECT_NE(missing.err.find("no such file: -missing.txt"), std::string::npos) << missing.err;
  EXPECT_EQ(Cli({"analyse", "-missing.txt"}).code, kExitUsage);

  const std::string store = scratch_.File("s.db");
  // The value "-" takes the stored body from standard input, here "body", and the key beginning
  // with "-" works only after "--".
  ASSERT_EQ(Cli({"qdb", "put", store, "--", "-key", "-"}, "body").code, kExitDone);
  EXPECT_EQ(Cli({"qdb", "get", store, "--", "-key"}).out, "body");
}

TEST_F(CommandLineTest, HelpEndsWithTheExitCodesOfWhatItDescribes) {
  const std::string program = Cli({"--help"}).out;
  const size_t codes = program.find("\nExit codes:\n");
  ASSERT_NE(codes, std::string::npos) << program;
  EXPECT_LT(program.find("\nCommands:\n"), codes);
  // After the exit codes heading, each table entry must show its code indented by two spaces and
  // the first 30 characters of its meaning.
  for (const ExitCodeMeaning& meaning : ExitCodeTable()) {
    EXPECT_NE(program.find("\n  " + std::to_string(meaning.code) + " ", codes), std::string::npos)
        << meaning.code;
    EXPECT_NE(program.find(std::string(meaning.meaning).substr(0, 30), codes), std::string::npos)
        << meaning.meaning;
  }
  // A command lists the codes it gives, in its own words.
  const std::string send = Cli({"send", "--help"}).out;
  EXPECT_NE(send.find("\n  4    stopped before the end of the list"), std::string::npos) << send;
  const std::string test = Cli({"blacklist", "test", "--help"}).out;
  EXPECT_NE(test.find("\n  1    test: the address is not blacklisted"), std::string::npos) << test;
  // The blacklist test verb lists only its own codes in its own words, so code 3 and the general
  // "0    done" line are absent.
  EXPECT_EQ(test.find("\n  3 "), std::string::npos) << test;
  EXPECT_EQ(test.find("\n  0    done"), std::string::npos) << test;
}

TEST(ExitCodeTableTest, CommandsGetTheirOwnMeaningsAndThoseOfAll) {
  std::vector<int> send_codes;
  for (const ExitCodeMeaning& meaning : ExitCodesOf("send")) send_codes.push_back(meaning.code);
  // send gives code 0 twice, as two meanings with the same code.
  EXPECT_EQ(send_codes, (std::vector<int>{0, 0, 1, 3, 4, 64, 130}));
  for (const ExitCodeMeaning& meaning : ExitCodesOf("url")) {
    // url has no meanings of its own: each one it lists names no command.
    EXPECT_TRUE(meaning.commands.empty()) << meaning.meaning;
  }
  // "test" is a command and a verb of blacklist: the verb's meanings are blacklist's.
  for (const ExitCodeMeaning& meaning : ExitCodesOf("test")) {
    EXPECT_EQ(meaning.meaning.find("blacklisted"), std::string_view::npos) << meaning.meaning;
  }
}

// --- The executable -------------------------------------------------------------------------

std::string RunCli(const std::string& arguments, int* status) {
  // Standard error is thrown away, so only standard output is returned; TESSALINE_CLI names the
  // executable.
  return Shell(std::string(TESSALINE_CLI) + " " + arguments + " 2>/dev/null", status);
}

TEST(CliExecutableTest, HelpGoesToStandardOutputAndWrongUsageExits64) {
  int status = 0;
  const std::string help = RunCli("--help", &status);
  EXPECT_EQ(status, 0);
  for (const char* command : {"--version", "qdb ls", "qdb settings", "qdb get", "qdb put",
                              "qdb del", "qdb set", "qdb compact", "send PROJECT.mlg"}) {
    EXPECT_NE(help.find(command), std::string::npos) << command;
  }
  EXPECT_NE(RunCli("--version", &status).find("tessaline-cli "), std::string::npos);
  EXPECT_EQ(status, 0);
  for (const char* command : {"send --help", "analyse --help", "qdb set --help"}) {
    EXPECT_NE(RunCli(command, &status).find("Usage: tessaline-cli"), std::string::npos) << command;
    EXPECT_EQ(status, 0) << command;
  }
  for (const char* wrong : {"", "no-such-command", "send --no-such-option", "qdb"}) {
    EXPECT_EQ(RunCli(wrong, &status), "") << wrong;  // all of it on standard error
    EXPECT_EQ(status, 64) << wrong;
  }
}

// --- What is made from the definitions ----------------------------------------------------------

class GeneratedDocsTest : public ScratchProgramTest {
 protected:
  std::string Generate(const std::string& kind) {
    // The generated text is written to a file so that groff, bash and zsh can read it.
    const CommandResult made = Cli({"--generate", kind});
    EXPECT_EQ(made.code, kExitDone) << made.err;
    const std::string file = scratch_.File("generated." + kind);
    WriteFile(file, made.out);
    return file;
  }
};

TEST_F(GeneratedDocsTest, TheManualPageRendersWithoutWarningsAndDescribesEveryCommand) {
  const std::string page = Generate("man");
  int status = 0;
  // With -ww every warning is enabled and -z drops the formatted output, so anything left on the
  // combined output is a warning.
  const std::string warnings = Shell("groff -man -Tutf8 -ww -z " + Quoted(page) + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(warnings, "");
  const std::string text =
      Shell("groff -man -Tascii -P-cbou " + Quoted(page) + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  for (const char* section : {"NAME", "SYNOPSIS", "COMMANDS", "EXIT STATUS", "ENVIRONMENT"}) {
    EXPECT_NE(text.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  }
  for (const std::vector<std::string>& command : kCommands) {
    EXPECT_NE(text.find("tessaline-cli " + Joined(command)), std::string::npos) << Joined(command);
  }
  // Hyphens stay hyphens, characters beyond ASCII come through, a usage is not cut inside [].
  EXPECT_NE(text.find("[--sections N]"), std::string::npos) << text;
  EXPECT_NE(text.find("{Pr"), std::string::npos);
  EXPECT_NE(text.find("--smtp-password-env VARIABLE"), std::string::npos);
}

// Completes the last of words (bash's COMP_WORDS) from folder, as bash would on Tab.
class BashCompletionTest : public GeneratedDocsTest {
 protected:
  std::vector<std::string> Complete(const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& word : words) array += " " + Quoted(word);
    int status = 0;
    // The script is sourced in a fresh bash run from the files folder, COMP_CWORD points at the
    // last word, and each reply of COMPREPLY is printed on its own line.
    const std::string output =
        Shell("cd " + Quoted(scratch_.File("files")) + " && bash --norc --noprofile -c " +
                  Quoted("source " + Quoted(script_) + "; COMP_WORDS=(" + array +
                         "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                         "; _tessaline_cli; printf '%s\\n' \"${COMPREPLY[@]}\"") +
                  " 2>&1",
              &status);
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> replies;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) replies.push_back(line);
    }
    // Empty lines are dropped and the replies sorted, so the order of the completion function does
    // not matter.
    std::sort(replies.begin(), replies.end());
    return replies;
  }

  void SetUp() override {
    GeneratedDocsTest::SetUp();
    script_ = Generate("bash");
    // The three empty files give file completions something to find; two of them start with "l".
    std::filesystem::create_directory(scratch_.File("files"));
    WriteFile(scratch_.File("files/list.csv"), "");
    WriteFile(scratch_.File("files/log.txt"), "");
    WriteFile(scratch_.File("files/june.mlg"), "");
  }

  std::string script_;
};

TEST_F(BashCompletionTest, CompletesCommandsVerbsOptionsAndValues) {
  using Words = std::vector<std::string>;
  struct Case {
    Words words;
    Words replies;
  };
  // "--log" followed by "=" as its own word still completes a file name, --limit and url resolve
  // get no replies, and a second send is the project argument, completed from the files.
  const Case cases[] = {
      {{"tessaline-cli", "se"}, {"send"}},
      {{"tessaline-cli", "s"}, {"send", "smtp-test"}},
      {{"tessaline-cli", "--v"}, {"--version"}},
      {{"tessaline-cli", "qdb", ""}, {"compact", "del", "get", "ls", "put", "set", "settings"}},
      {{"tessaline-cli", "blacklist", "add-"}, {"add-domain"}},
      {{"tessaline-cli", "send", "june.mlg", "--re"},
       {"--recipients", "--resume", "--retry-uncertain"}},
      {{"tessaline-cli", "blacklist", "add", "-"}, {"--help", "-h"}},
      {{"tessaline-cli", "smtp-test", "--security", "s"}, {"starttls"}},
      {{"tessaline-cli", "lang", "lookup", "k", "--lang", ""}, {"fr", "qc", "us"}},
      {{"tessaline-cli", "send", "june.mlg", "--log", "l"}, {"list.csv", "log.txt"}},
      {{"tessaline-cli", "send", "june.mlg", "--log", "=", "l"}, {"list.csv", "log.txt"}},
      {{"tessaline-cli", "send", "june.mlg", "--limit", ""}, {}},
      {{"tessaline-cli", "send", "j"}, {"june.mlg"}},
      {{"tessaline-cli", "url", "resolve", ""}, {}},
      {{"tessaline-cli", "send", "send", "j"}, {"june.mlg"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Complete(c.words), c.replies) << Joined(c.words);
  }
}

TEST_F(GeneratedDocsTest, TheZshCompletionIsValidZsh) {
  const std::string script = Generate("zsh");
  EXPECT_TRUE(ReadFile(script).starts_with("#compdef tessaline-cli\n"));
  int status = 0;
  // zsh -n only parses the script without running it, so a clean parse gives status 0 and no
  // output.
  const std::string errors = Shell("zsh -n " + Quoted(script) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace tess
