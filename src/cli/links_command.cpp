#include "cli/links_command.h"

#include <optional>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "content/references.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"
#include "web/link_verifier.h"

namespace tess {

namespace {

constexpr int kLinksFailed = 1;
constexpr int kFileProblem = 2;
constexpr int kUsage = 64;

// The page to check and the base of its relative references.
struct Page {
  std::string html;
  std::string base;
};

std::string Absolute(const std::string& path) {
  return IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

bool IsProjectFile(const std::string& path) {
  return path.size() >= 4 && SameTextNoCase(std::string_view(path).substr(path.size() - 4), ".mlg");
}

std::optional<Page> ReadPage(Workspace& workspace, const std::string& file) {
  if (IsProjectFile(file)) {
    // The page as the project holds it: no web object is fetched on opening.
    workspace.SetObjectFetcher(nullptr);
    if (!workspace.OpenProjectFile(file)) return std::nullopt;
    return Page{workspace.project().HtmlSource, workspace.project().Base};
  }
  std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) return std::nullopt;
  DocumentLocation location;
  location.SetLocation(file);
  return Page{TextToUtf8(*bytes), location.Base};
}

}  // namespace

int RunLinksCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty() || args[0].starts_with("-")) {
    err << "tessaline-cli links: one PROJECT.mlg or FILE.html expected\n" << LinksUsage();
    return kUsage;
  }
  const std::string file = Absolute(args[0]);
  if (!FileExists(file)) {
    err << "tessaline-cli links: no such file: " << args[0] << "\n";
    return kFileProblem;
  }
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  const std::optional<Page> page = ReadPage(workspace, file);
  if (!page) {
    err << "tessaline-cli links: cannot read " << args[0] << "\n";
    return kFileProblem;
  }

  HttpClient client([&host] { host.Pump(); });
  client.SetCaFile(workspace.settings().smtp.ca_file);
  LinkVerifier verifier(
      client, [&workspace](std::string_view key) { return workspace.Lookup(key); },
      [&out](const std::string& line) { out << EscapeLineBreaks(line) << "\n"
                                            << std::flush; });
  InterruptGuard interrupts;
  host.OnInterrupt = [&verifier] { verifier.Stop(); };
  host.InterruptText = "Interrupted: the check stops (Ctrl-C again to quit at once)";
  if (!verifier.Collect(page->html, page->base)) return 0;
  const LinkRunSummary summary = verifier.Verify();
  return summary.Failed > 0 || summary.Stopped ? kLinksFailed : 0;
}

const char* LinksUsage() {
  return "  tessaline-cli links PROJECT.mlg|FILE.html\n"
         "                                         every link of the page fetched, one line\n"
         "                                         per link and per answer; exit 1 when a\n"
         "                                         link did not answer 2xx\n";
}

}  // namespace tess
