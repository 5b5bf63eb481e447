/*
 * Registers the "links" subcommand, which reads one page and checks every link in it. The page
 * comes either from a project file opened through a Workspace or straight from an HTML file. Its
 * HTML and base go to a LinkVerifier, which fetches each link over an HttpClient and writes report
 * lines as they come. The CliHost is shared by both steps: the client pumps it during requests,
 * and it holds the interrupt handler that stops the verifier. The exit code comes from the run's
 * summary.
 */
#include "cli/links_command.h"

#include <optional>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "content/references.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"
#include "web/link_verifier.h"

namespace tess {

namespace {

// The page to check and the base of its relative references.
struct Page {
  std::string html;
  std::string base;
};

bool IsProjectFile(const std::string& path) {
  // Compares the last four characters without regard to case, so "NEWS.MLG" counts as a project. A
  // name shorter than four characters is never a project and is read as HTML.
  return path.size() >= 4 && SameTextNoCase(std::string_view(path).substr(path.size() - 4), ".mlg");
}

std::optional<Page> ReadPage(Workspace& workspace, const std::string& file) {
  if (IsProjectFile(file)) {
    // The page as the project holds it: no web object is fetched on opening.
    workspace.content().SetObjectFetcher(nullptr);
    if (!workspace.OpenProjectFile(file)) return std::nullopt;
    return Page{workspace.project().HtmlSource, workspace.project().Base};
  }
  std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) return std::nullopt;
  DocumentLocation location;
  location.SetLocation(file);
  // The bytes are turned into UTF-8 by TextToUtf8. The base is the one DocumentLocation derives
  // from the file's own location.
  return Page{TextToUtf8(*bytes), location.Base};
}

int CheckLinks(const std::string& name, std::ostream& out, std::ostream& err) {
  // The absolute path, not the name as typed, is what ReadPage opens and derives the base from;
  // the name is kept only for messages.
  const std::string file = Absolute(name);
  if (!FileExists(file)) {
    err << "tessaline-cli links: no such file: " << name << "\n";
    return kExitFileError;
  }
  CliHost host(err);
  Workspace workspace(host);
  // The environment is loaded before anything else, because the CA file and the message lookup
  // used below both come from the workspace.
  workspace.LoadEnvironment();
  const std::optional<Page> page = ReadPage(workspace, file);
  if (!page) {
    err << "tessaline-cli links: cannot read " << name << "\n";
    return kExitFileError;
  }

  // The client calls this callback, which pumps the host, so the host keeps handling events (among
  // them the interrupt set up below) while a request waits.
  HttpClient client([&host] { host.Pump(); });
  client.SetCaFile(workspace.settings().smtp_ca_file);
  LinkVerifier verifier(
      client, [&workspace](std::string_view key) { return workspace.Lookup(key); },
      [&out](const std::string& line) { out << EscapeLineBreaks(line) << "\n"
                                            << std::flush; });
  InterruptGuard interrupts;
  host.OnInterrupt = [&verifier] { verifier.Stop(); };
  host.InterruptText = "Interrupted: the check stops (Ctrl-C again to quit at once)";
  // When Collect returns false, nothing is verified and the command ends with kExitDone.
  if (!verifier.Collect(page->html, page->base)) return kExitDone;
  const LinkRunSummary summary = verifier.Verify();
  // A stopped run fails even when every checked link answered; for example, Failed 0 with Stopped
  // true gives kExitFailed.
  return summary.Failed > 0 || summary.Stopped ? kExitFailed : kExitDone;
}

}  // namespace

void DefineLinksCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(tree.Root(), "links",
                               "Every link of a page fetched, one report line per link and per "
                               "answer; exit 1 when a link did not answer 2xx.");
  // Keep gives storage owned by the tree, so the reference captured by the action below is still
  // valid when the action runs after parsing.
  std::string& file = tree.Keep<std::string>();
  AddArgument(command, "PROJECT.mlg|FILE.html", file,
              "a project (its HTML version) or an HTML file")
      ->check(NotEmpty());
  tree.SetAction(command, [&tree, &file] { return CheckLinks(file, tree.out, tree.err); });
}

}  // namespace tess
