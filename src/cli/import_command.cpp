#include "cli/import_command.h"

#include <ostream>

#include "app/recipient_import.h"
#include "app/workspace.h"
#include "cli/cli_host.h"
#include "platform/files.h"

namespace tess {

namespace {

constexpr int kNothingImported = 1;
constexpr int kUsage = 64;

struct ImportOptions {
  std::string kind;  // "vcard" or "sqlite"
  std::string file;
  std::string table;
  std::string target;
};

std::string Absolute(const std::string& path) {
  return path.empty() || IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

std::string ParseOptions(const std::vector<std::string>& args, ImportOptions& options) {
  if (args.empty() || (args[0] != "vcard" && args[0] != "sqlite")) {
    return "expected vcard or sqlite";
  }
  options.kind = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    if (word == "-o" && has_value) {
      options.target = Absolute(args[++i]);
    } else if (word == "--table" && has_value && options.kind == "sqlite") {
      options.table = args[++i];
    } else if (word.starts_with("-") || !options.file.empty()) {
      return "unexpected " + word;
    } else {
      options.file = Absolute(word);
    }
  }
  return options.file.empty() ? "FILE is missing" : "";
}

// The table chooser of the command line: the table named --table; without it, a database of
// several tables is refused with their names.
int ChooseTable(const std::vector<std::string>& tables, const std::string& wanted,
                std::ostream& err) {
  for (size_t i = 0; i < tables.size(); ++i) {
    if (tables[i] == wanted) return static_cast<int>(i);
  }
  err << "tessaline-cli import: "
      << (wanted.empty() ? "several tables, choose one with --table:"
                         : "no table " + wanted + " among:");
  for (const std::string& table : tables) err << " " << table;
  err << "\n";
  return -1;
}

int64_t Import(RecipientImport& import, const ImportOptions& options, std::ostream& err) {
  if (options.kind == "vcard") return import.ImportAddressBook(options.file, options.target);
  import.ChooseTable = [&](const std::vector<std::string>& tables) {
    return ChooseTable(tables, options.table, err);
};
return import.ImportDatabase(options.file, options.target);
}  // namespace

}  // namespace tess

int RunImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ImportOptions options;
  if (std::string problem = ParseOptions(args, options); !problem.empty()) {
    err << "tessaline-cli import: " << problem << "\n" << ImportUsage();
    return kUsage;
  }
  if (!FileExists(options.file)) {
    err << "tessaline-cli import: no such file: " << options.file << "\n";
    return kNothingImported;
  }
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  workspace.NewProject();
  InterruptGuard guard;
  host.OnInterrupt = [&workspace] { workspace.AbortOperation(); };
  host.InterruptText =
      "Interrupted: keeping the records converted so far (Ctrl-C again to quit at once)";
  RecipientImport import(workspace);
  const int64_t count = Import(import, options, err);
  out << "recipients: " << count << "\n"
      << "target: " << import.Target() << "\n";
  return count > 0 ? 0 : kNothingImported;
}

const char* ImportUsage() {
  return "  tessaline-cli import vcard FILE.vcf [-o OUT]\n"
         "  tessaline-cli import sqlite DATABASE [--table NAME] [-o OUT]\n"
         "                                         a recipients file made from the contacts of a\n"
         "                                         vCard file or a table of a SQLite database;\n"
         "                                         prints the count and the file written (by\n"
         "                                         default in the LocalFiles folder)\n";
}

}  // namespace tess
