#include "cli/fetch_command.h"

#include <optional>
#include <ostream>

#include "cli/cli_host.h"
#include "platform/files.h"
#include "web/web_fetcher.h"

namespace tess {

namespace {

constexpr int kFetchOk = 0;
constexpr int kFetchFailed = 1;
constexpr int kFetchUsage = 64;

struct FetchArguments {
  std::string url;
  std::string output;  // "" when the document is not kept
};

std::optional<FetchArguments> ParseFetchArguments(const std::vector<std::string>& args) {
  FetchArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size() && parsed.output.empty()) {
      parsed.output = args[++i];
    } else if (parsed.url.empty() && !args[i].empty() && args[i][0] != '-') {
      parsed.url = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (parsed.url.empty()) return std::nullopt;
  return parsed;
}

bool IsSuccessStatus(int code) { return code >= 200 && code <= 299; }

}  // namespace

int RunFetchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<FetchArguments> parsed = ParseFetchArguments(args);
  if (!parsed) {
    err << "tessaline-cli fetch: expected URL [-o FILE]\n" << FetchUsage();
    return kFetchUsage;
  }
  CliHost host(err);
  host.InterruptText = "Interrupted: the download stops (Ctrl-C again to quit at once)";
  WebFetcher fetcher(host);
  host.OnInterrupt = [&fetcher] { fetcher.Interrupt(); };
  InterruptGuard interrupts;
  std::string document;
  fetcher.Fetch(parsed->url, document);
  const int code = fetcher.LastResult();
  out << code << "\n";
  if (!IsSuccessStatus(code)) return kFetchFailed;
  if (parsed->output.empty()) return kFetchOk;
  const std::string file =
      IsAbsolutePath(parsed->output) ? parsed->output : CurrentFolder() + parsed->output;
  if (!WriteFileAtomically(file, document)) {
    err << "tessaline-cli fetch: cannot write " << parsed->output << "\n";
    return kFetchFailed;
  }
  return kFetchOk;
}

const char* FetchUsage() {
  return "  tessaline-cli fetch URL [-o FILE]      download a page as the web import does and\n"
         "                                         print the result code (HTTP status, -1 socket\n"
         "                                         error, -2 server error, -3 time-out, -4\n"
         "                                         interrupted); -o keeps the document\n";
}

}  // namespace tess
