/*
 * Reads a recipients file through RecipientsFile, the way the program reads one, and prints what
 * it found: separator, field-name line, fields, address column, first record and record count.
 * DefineAnalyseCommand registers one required FILE argument, stored in the tree, and its action
 * passes that path to Analyse with the tree's streams.
 */
#include "cli/analyse_command.h"

#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "recipients/recipients_file.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// A tab and the line separator get words because they would not show; any other single character
// prints as itself; anything else, "" included, is "none".
std::string SeparatorName(const std::string& separator) {
  if (separator == "\t") return "tab";
  if (separator == RecipientsFile::kLineSeparator) return "line";
  if (separator.size() == 1) return separator;
  return "none";  // none found, or (for a file gone meanwhile) not analysed
}

// Used for both the field names and the first record's values, joined with ";".
std::string Joined(const std::vector<std::string>& values) { return JoinRange(values, 0, -1, ";"); }

int Analyse(const std::string& file, std::ostream& out, std::ostream& err) {
  RecipientsFile dest;
  dest.SetRecipientsFile(file, false, -1, -1);
  // An empty FileName after SetRecipientsFile is the only sign taken that the file is missing, so
  // that case exits kExitFailed before any line is printed.
  if (dest.FileName().empty()) {
    err << "tessaline-cli analyse: no such file: " << file << "\n";
    return kExitFailed;
  }
  // The email column is -1 whenever HasEmailField is false, whatever FieldIndex would return.
  out << "separator: " << SeparatorName(dest.GetSeparator()) << "\n"
      << "first-line: " << (dest.FirstLineFlag() ? "yes" : "no") << "\n"
      << "fields: " << Joined(dest.FieldNames()) << "\n"
      << "email-column: " << (dest.HasEmailField() ? dest.FieldIndex(kEmailFieldName) : -1) << "\n"
      << "sample: " << Joined(dest.SampleValues()) << "\n"
      << "records: " << dest.GetRecordCount(true) << "\n";
  return kExitDone;
}

}  // namespace

void DefineAnalyseCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(tree.Root(), "analyse",
                               "A recipients file's separator, field names, address column, first "
                               "record and count, as the program reads them.");
  std::string& file = tree.Keep<std::string>();
  AddArgument(command, "FILE", file, "the recipients file")->check(NotEmpty());
  tree.SetAction(command, [&tree, &file] { return Analyse(file, tree.out, tree.err); });
}

}  // namespace tess
