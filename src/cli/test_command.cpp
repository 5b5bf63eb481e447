/*
 * Registers the "test" command. The parser fills a TestOptions kept by the tree, and the action
 * runs TestSend. TestSend opens the project in a Workspace that reports to err, sets its test
 * address from --to, enters the test-session state and sends. The history is printed to out
 * whether or not the send succeeded.
 */
#include "cli/test_command.h"

#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"

namespace tess {

namespace {

struct TestOptions {
  std::string project;
  std::string to;
};

int TestSend(const TestOptions& options, std::ostream& out, std::ostream& err) {
  const std::string project = Absolute(options.project);
  // The path is made absolute before the check, and a missing project returns kExitFileError
  // before any workspace is built.
  if (!FileExists(project)) {
    err << "tessaline-cli test: no such project: " << options.project << "\n";
    return kExitFileError;
  }
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  if (!workspace.OpenProjectFile(project)) return kExitFileError;
  workspace.settings().test_address = options.to;
  workspace.SetState(msTestSession, true);
  const bool sent = workspace.TestSend();
  out << workspace.project().History.Text();
  return sent ? kExitDone : kExitFailed;
}

}  // namespace

void DefineTestCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(tree.Root(), "test",
                               "Sends the project's message to one test address and prints the "
                               "history.");
  // The action captures options by reference and runs only after this function returns, so the
  // tree keeps them rather than this stack frame.
  TestOptions& options = tree.Keep<TestOptions>();
  AddArgument(command, "PROJECT.mlg", options.project, "the project");
  AddValue(command, "--to", options.to, "ADDRESS", "the test address")->required();
  tree.SetAction(command, [&tree, &options] { return TestSend(options, tree.out, tree.err); });
}

}  // namespace tess
