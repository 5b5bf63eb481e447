/*
 * Downloads one URL through a WebFetcher under a CliHost, prints the fetcher's result code, and
 * keeps the document only on a 2xx status; Ctrl-C interrupts the download through the host.
 */
#include "cli/fetch_command.h"

#include <ostream>

#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"
#include "web/web_fetcher.h"

namespace tess {

namespace {

struct FetchOptions {
  std::string url;
  std::string output;  // "" when the document is not kept
};

// The negative result codes, the fetcher's own failures, fall outside this range.
bool IsSuccessStatus(int code) { return code >= 200 && code <= 299; }

int Fetch(const FetchOptions& options, std::ostream& out, std::ostream& err) {
  CliHost host(err);
  host.InterruptText = "Interrupted: the download stops (Ctrl-C again to quit at once)";
  WebFetcher fetcher(host);
  // Set only once the fetcher exists, since the handler calls it.
  host.OnInterrupt = [&fetcher] { fetcher.Interrupt(); };
  InterruptGuard interrupts;
  std::string document;
  fetcher.Fetch(options.url, document);
  const int code = fetcher.LastResult();
  // The code is printed on every result, before success is judged.
  out << code << "\n";
  if (!IsSuccessStatus(code)) return kExitFailed;
  if (options.output.empty()) return kExitDone;
  if (!WriteFileAtomically(Absolute(options.output), document)) {
    err << "tessaline-cli fetch: cannot write " << options.output << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace

void DefineFetchCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(
      tree.Root(), "fetch",
      "Downloads a page as the web import does and prints the result code: the HTTP status, or "
      "-1 socket error, -2 server error, -3 time-out, -4 interrupted.");
  FetchOptions& options = tree.Keep<FetchOptions>();
  AddArgument(command, "URL", options.url, "an http:// or https:// address")->check(NotEmpty());
  AddValue(command, "-o", options.output, "FILE",
           "keep the document in FILE, when it came (status 200 to 299)")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  tree.SetAction(command, [&tree, &options] { return Fetch(options, tree.out, tree.err); });
}

}  // namespace tess
