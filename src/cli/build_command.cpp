#include "cli/build_command.h"

#include <charconv>
#include <exception>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "platform/files.h"

namespace tess {

namespace {

struct BuildOptions {
  std::string project;
  int64_t record = 0;
  bool text_only = false;
  std::string output;
};

std::string ParseOptions(const std::vector<std::string>& args, BuildOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    if (word == "--record" && has_value) {
      const std::string& value = args[++i];
      auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), options.record);
      if (error != std::errc() || end != value.data() + value.size() || options.record < 1) {
        return "--record takes a number from 1: " + value;
      }
    } else if (word == "--text-only") {
      options.text_only = true;
    } else if (word == "-o" && has_value) {
      options.output = args[++i];
    } else if (word.starts_with("-") || !options.project.empty()) {
      return "unexpected " + word;
    } else {
      options.project = word;
    }
  }
  return options.project.empty() ? "PROJECT.mlg is missing" : "";
}

std::string MessageText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace

int RunBuildCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  BuildOptions options;
  if (std::string problem = ParseOptions(args, options); !problem.empty()) {
    err << "tessaline-cli build: " << problem << "\n" << BuildUsage();
    return 64;
  }
  const std::string project =
      IsAbsolutePath(options.project) ? options.project : CurrentFolder() + options.project;
  if (!FileExists(project)) {
    err << "tessaline-cli build: no such project: " << options.project << "\n";
    return 1;
  }
  CliHost host(err);
  Workspace workspace(host);
  // Every message box goes to standard error and is answered OK by the CLI host. A build
  // sends the objects the project holds; it fetches nothing.
  workspace.SetObjectFetcher(nullptr);
  workspace.LoadEnvironment();
  if (!workspace.OpenProjectFile(project)) return 2;

  RecipientRecord record;
  if (options.record > 0 && !workspace.recipients().ReadRecord(options.record, record)) {
    err << "tessaline-cli build: the recipients file has no record " << options.record << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  try {
    workspace.BuildMessage(lines, !options.text_only, "", options.record > 0 ? &record : nullptr);
  } catch (const std::exception& error) {
    err << "tessaline-cli build: " << error.what() << "\n";
    return 2;
  }
  const std::string text = MessageText(lines);
  if (options.output.empty()) {
    out << text;
    return 0;
  }
  if (!WriteFileAtomically(options.output, text)) {
    err << "tessaline-cli build: cannot write " << options.output << "\n";
    return 1;
  }
  return 0;
}

const char* BuildUsage() {
  return "  tessaline-cli build PROJECT.mlg [--record N] [--text-only] [-o FILE]\n"
         "                                         the complete message (CR LF lines), merged\n"
         "                                         with record N of the recipients file\n";
}

}  // namespace tess
