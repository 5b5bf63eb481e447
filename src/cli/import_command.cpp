/*
 * Makes a recipients file from a vCard file or a SQLite table through RecipientImport on a fresh
 * untitled project, and prints the count and the file actually written. The vcard and sqlite verbs
 * each keep their own ImportOptions; the database flag, set when the sqlite verb is defined, picks
 * the import. For a database, ChooseTable answers the importer's table question from --table.
 */
#include "cli/import_command.h"

#include <ostream>

#include "app/recipient_import.h"
#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"

namespace tess {

namespace {

struct ImportOptions {
  bool database = false;  // sqlite, else vcard
  std::string file;
  std::string table;
  std::string target;
};

// The table chooser of the command line: the table named --table; without it, a database of
// several tables is refused with their names.
int ChooseTable(const std::vector<std::string>& tables, const std::string& wanted,
                std::ostream& err) {
  // An exact, case-sensitive match of wanted gives that table's index.
  for (size_t i = 0; i < tables.size(); ++i) {
    if (tables[i] == wanted) return static_cast<int>(i);
  }
  // No match returns -1 after listing the names: tables a and b without --table print "several
  // tables, choose one with --table: a b", and --table c prints "no table c among: a b".
  err << "tessaline-cli import: "
      << (wanted.empty() ? "several tables, choose one with --table:"
                         : "no table " + wanted + " among:");
  for (const std::string& table : tables) err << " " << table;
  err << "\n";
  return -1;
}

int Import(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  const std::string file = Absolute(options.file);
  const std::string target = Absolute(options.target);
  // Checked before the workspace is built, so a missing input costs no environment load.
  if (!FileExists(file)) {
    err << "tessaline-cli import: no such file: " << file << "\n";
    return kExitFailed;
  }
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  workspace.NewProject();
  InterruptGuard guard;
  // Ctrl-C calls OnInterrupt, which aborts the workspace's list operation during the import.
  host.OnInterrupt = [&workspace] { workspace.lists().AbortOperation(); };
  host.InterruptText =
      "Interrupted: keeping the records converted so far (Ctrl-C again to quit at once)";
  RecipientImport import(workspace);
  int64_t count = 0;
  if (options.database) {
    import.ChooseTable = [&](const std::vector<std::string>& tables) {
      return ChooseTable(tables, options.table, err);
  };
  count = import.ImportDatabase(file, target);
}
else {
  count = import.ImportAddressBook(file, target);
}
// Prints the importer's Target(), the file it settled on, rather than the -o value.
out << "recipients: " << count << "\n"
    << "target: " << import.Target() << "\n";
// Exit 1 whenever no record was written, whatever the reason.
return count > 0 ? kExitDone : kExitFailed;
}  // namespace

}  // namespace tess

void DefineImportCommand(CommandTree& tree) {
  CLI::App& import = tree.Add(tree.Root(), "import",
                              "A recipients file made from the contacts of a vCard file or a "
                              "table of a SQLite database; prints the count and the file written "
                              "(by default in the LocalFiles folder).");
  const char* kOutput = "the recipients file to write (default: in the LocalFiles folder)";

  CLI::App& vcard =
      tree.Add(import, "vcard", "A recipients file from the contacts of a vCard file.");
  ImportOptions& contacts = tree.Keep<ImportOptions>();
  AddArgument(vcard, "FILE.vcf", contacts.file, "the vCard file");
  AddValue(vcard, "-o", contacts.target, "OUT", kOutput);
  tree.SetAction(vcard, [&tree, &contacts] { return Import(contacts, tree.out, tree.err); });

  CLI::App& sqlite =
      tree.Add(import, "sqlite", "A recipients file from a table of a SQLite database.");
  ImportOptions& table = tree.Keep<ImportOptions>();
  // Set at definition, not by the parse: it is what sends this verb's action to ImportDatabase.
  table.database = true;
  AddArgument(sqlite, "DATABASE", table.file, "the SQLite database");
  AddValue(sqlite, "--table", table.table, "NAME",
           "the table to import; needed when the database holds several");
  AddValue(sqlite, "-o", table.target, "OUT", kOutput);
  tree.SetAction(sqlite, [&tree, &table] { return Import(table, tree.out, tree.err); });
}

}  // namespace tess
