#include "cli/merge_command.h"

#include <charconv>
#include <ostream>

#include "compose/personalisation.h"
#include "platform/files.h"
#include "recipients/recipients_file.h"

namespace tess {

namespace {

struct MergeOptions {
  std::string recipients;
  int64_t record = 0;
  bool personalised = false;
  std::string text;
};

// Fills options from args; returns the problem, or "" when the words make sense.
std::string ParseOptions(const std::vector<std::string>& args, MergeOptions& options) {
  bool have_text = false;
  bool have_record = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    if (word == "--recipients" && has_value) {
      options.recipients = args[++i];
    } else if (word == "--record" && has_value) {
      const std::string& value = args[++i];
      auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), options.record);
      if (error != std::errc() || end != value.data() + value.size() || options.record < 0) {
        return "--record takes a number from 0: " + value;
      }
      have_record = true;
    } else if (word == "--personalised") {
      options.personalised = true;
    } else if (word.starts_with("--") && !have_text) {
      return "unknown or incomplete option: " + word;
    } else if (!have_text) {
      options.text = word;
      have_text = true;
    } else {
      return "one TEXT only";
    }
  }
  if (!have_text) return "TEXT is missing";
  if (options.personalised) return "";
  if (!have_record) return "--record N is missing";
  if (options.record > 0 && options.recipients.empty()) return "--record N needs --recipients";
  return "";
}

}  // namespace

int RunMergeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  MergeOptions options;
  if (std::string problem = ParseOptions(args, options); !problem.empty()) {
    err << "tessaline-cli merge: " << problem << "\n" << MergeUsage();
    return 64;
  }
  if (options.personalised) {
    const bool personalised = IsPersonalised({}, "", options.text, true);
    out << (personalised ? "yes" : "no") << "\n";
    return 0;
  }

  TDestForm recipients;
  if (!options.recipients.empty()) {
    if (!FileExists(options.recipients)) {
      err << "tessaline-cli merge: no such recipients file: " << options.recipients << "\n";
      return 1;
    }
    recipients.SetRecipientsFile(options.recipients, false, -1, -1);
  }
  RecipientRecord record;
  if (options.record > 0 && !recipients.ReadRecord(options.record, record)) {
    err << "tessaline-cli merge: " << options.recipients << " has no record " << options.record
        << "\n";
    return 1;
  }
  TGlobalVars globals;
  out << MergeFields(options.text, options.record > 0 ? &record : nullptr, recipients.FieldNames(),
                     globals)
      << "\n";
  return 0;
}

const char* MergeUsage() {
  return "  tessaline-cli merge --recipients FILE --record N TEXT\n"
         "                                         TEXT with its {fields} filled from record N\n"
         "                                         (1 = the first after any field-name line;\n"
         "                                         0 = no record, fields stay as written)\n"
         "  tessaline-cli merge --personalised TEXT   \"yes\" when TEXT, taken as an HTML body,\n"
         "                                         must be built for each recipient, else \"no\"\n";
}

}  // namespace tess
