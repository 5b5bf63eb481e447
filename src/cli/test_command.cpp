#include "cli/test_command.h"

#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "platform/files.h"

namespace tess {

int RunTestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3 || args[1] != "--to") {
    err << "tessaline-cli test: expected PROJECT.mlg --to ADDRESS\n" << TestUsage();
    return 64;
  }
  const std::string project = IsAbsolutePath(args[0]) ? args[0] : CurrentFolder() + args[0];
  if (!FileExists(project)) {
    err << "tessaline-cli test: no such project: " << args[0] << "\n";
    return 2;
  }
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  if (!workspace.OpenProjectFile(project)) return 2;
  workspace.settings().test_address = args[2];
  workspace.SetState(msTestSession, true);
  const bool sent = workspace.TestSend();
  out << workspace.project().History.Text();
  return sent ? 0 : 1;
}

const char* TestUsage() {
  return "  tessaline-cli test PROJECT.mlg --to ADDRESS\n"
         "                                         send the project's message to one test\n"
         "                                         address and print the history\n";
}

}  // namespace tess
