#include "cli/dedup_command.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recipients/deduplication.h"

namespace tess {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 64;

struct DedupOptions {
  std::string file;
  std::string project;
  std::string report;
  std::optional<int32_t> options;
  bool apply = false;
};

std::string Absolute(const std::string& path) {
  return path.empty() || IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

std::string ParseByte(const std::string& text, std::optional<int32_t>& byte) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) {
    return "--options takes a number from 0 to 255: " + text;
  }
  byte = value;
  return "";
}

std::string ParseOptions(const std::vector<std::string>& args, DedupOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    std::string problem;
    if (word == "--options" && has_value) {
      problem = ParseByte(args[++i], options.options);
    } else if (word == "--report" && has_value) {
      options.report = args[++i];
    } else if (word == "--project" && has_value) {
      options.project = args[++i];
    } else if (word == "--apply") {
      options.apply = true;
    } else if (word.starts_with("-") || !options.file.empty()) {
      problem = "unexpected " + word;
    } else {
      options.file = word;
    }
    if (!problem.empty()) return problem;
  }
  return options.file.empty() ? "FILE is missing" : "";
}

// The window's memo on standard output; message boxes and notices on standard error.
class DedupHost : public CliHost {
 public:
  DedupHost(std::ostream& out, std::ostream& err) : CliHost(err), out_(out) {}
  void ProgressLine(const std::string& line) override { out_ << line << "\n"; }

 private:
  std::ostream& out_;
};

// Opens the project or starts an untitled one, then makes file its recipients file.
bool LoadRecipients(Workspace& workspace, const DedupOptions& options, std::ostream& err) {
  if (!options.project.empty()) {
    const std::string project = Absolute(options.project);
    if (!FileExists(project)) {
      err << "tessaline-cli dedup: no such project: " << options.project << "\n";
      return false;
    }
    if (!workspace.OpenProjectFile(project)) return false;
  } else {
    workspace.NewProject();
  }
  workspace.recipients().SetRecipientsFile(Absolute(options.file), false, -1, -1);
  return true;
}

int Apply(Workspace& workspace, const DedupOptions& options, std::ostream& out) {
  const bool new_file = workspace.settings().dedup_flags & kDedupNewFile;
  switch (workspace.DedupApply(new_file)) {
    case Workspace::DedupApplied::kWritten:
      out << "target: " << workspace.DedupTarget() << "\n";
      break;
    case Workspace::DedupApplied::kFailed:
      return kFailed;
    default:
      break;  // nothing dropped, or nothing left: the lines said so
  }
  if (!options.project.empty() && !workspace.SaveCurrentProject()) return kFailed;
  return 0;
}

}  // namespace

int RunDedupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DedupOptions options;
  if (std::string problem = ParseOptions(args, options); !problem.empty()) {
    err << "tessaline-cli dedup: " << problem << "\n" << DedupUsage();
    return kUsage;
  }
  if (!FileExists(Absolute(options.file))) {
    err << "tessaline-cli dedup: no such file: " << options.file << "\n";
    return kFailed;
  }
  DedupHost host(out, err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  if (!LoadRecipients(workspace, options, err)) return kFailed;
  if (options.options) workspace.settings().dedup_flags = *options.options;

  InterruptGuard guard;
  host.OnInterrupt = [&workspace] { workspace.AbortOperation(); };
  host.InterruptText =
      "Interrupted: stopping after the line under way (Ctrl-C again to quit at once)";
  if (!workspace.DedupRun()) {
    if (!workspace.recipients().HasEmailField() || FileSize(Absolute(options.file)) == 0) {
      err << "tessaline-cli dedup: " << options.file << " is empty or has no Email column\n";
    }
    return kFailed;
  }
  if (!options.report.empty()) {
    const std::string report = Absolute(options.report);
    const std::string html = workspace.DedupResult().ReportHtml(
        [&workspace](std::string_view key) { return workspace.Lookup(key); }, AppFolder());
    if (!CreateFolders(FolderOf(report)) || !WriteFileAtomically(report, html)) {
      err << "tessaline-cli dedup: cannot write the report " << options.report << "\n";
      return kFailed;
    }
    out << "report: " << report << "\n";
  }
  return options.apply ? Apply(workspace, options, out) : 0;
}

const char* DedupUsage() {
  return "  tessaline-cli dedup FILE [--options BYTE] [--report OUT.html] [--apply]\n"
         "        [--project P.mlg]\n"
         "                                         removes repeated addresses from FILE (as the\n"
         "                                         recipients file of P.mlg, or of a new project)\n"
         "                                         and prints the counts; BYTE: 1 new file, 2 "
         "drop\n"
         "                                         invalid, 8 count domains, 16 list rejected,\n"
         "                                         32 drop blacklisted (default: the settings);\n"
         "                                         --apply writes the result and prints it\n";
}

}  // namespace tess
