#include "cli/analyse_command.h"

#include <ostream>

#include "recipients/recipients_file.h"
#include "util/text_tools.h"

namespace tess {

namespace {

std::string SeparatorName(const std::string& separator) {
  if (separator == "\t") return "tab";
  if (separator == TDestForm::kLineSeparator) return "line";
  if (separator.size() == 1) return separator;
  return "none";  // none found, or (for a file gone meanwhile) not analysed
}

std::string Joined(const std::vector<std::string>& values) { return JoinRange(values, 0, -1, ";"); }

}  // namespace

int RunAnalyseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty()) {
    err << "tessaline-cli analyse: " << (args.empty() ? "missing file" : "one file only") << "\n"
        << AnalyseUsage();
    return kAnalyseUsage;
  }
  TDestForm dest;
  dest.SetRecipientsFile(args[0], false, -1, -1);
  if (dest.FileName().empty()) {
    err << "tessaline-cli analyse: no such file: " << args[0] << "\n";
    return kAnalyseNotFound;
  }
  out << "separator: " << SeparatorName(dest.GetSeparator()) << "\n"
      << "first-line: " << (dest.FirstLineFlag() ? "yes" : "no") << "\n"
      << "fields: " << Joined(dest.FieldNames()) << "\n"
      << "email-column: " << (dest.HasEmailField() ? dest.FieldIndex(kEmailFieldName) : -1) << "\n"
      << "sample: " << Joined(dest.SampleValues()) << "\n"
      << "records: " << dest.GetRecordCount(true) << "\n";
  return kAnalyseOk;
}

std::string AnalyseUsage() {
  return "  tessaline-cli analyse FILE             a recipients file's separator, field names,\n"
         "                                         address column, first record and count\n";
}

}  // namespace tess
