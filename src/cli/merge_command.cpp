/*
 * Registers the "merge" subcommand, whose options CLI11 fills into a MergeOptions kept by the
 * command tree. Merge runs in one of two modes. With --personalised it only prints whether the
 * text is personalised. Otherwise it checks the option combination (throwing UsageError on a bad
 * one), opens the recipients file when one is given, reads the requested record, and prints the
 * text as MergeFields fills it.
 */
#include "cli/merge_command.h"

#include <cstdint>
#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "compose/personalisation.h"
#include "platform/files.h"
#include "recipients/recipients_file.h"

namespace tess {

namespace {

struct MergeOptions {
  std::string text;
  std::string recipients;
  int64_t record = -1;  // -1: not given
  bool personalised = false;
};

int Merge(const MergeOptions& options, std::ostream& out, std::ostream& err) {
  if (options.personalised) {
    // In this mode --record and --recipients are never read, so "--personalised TEXT" needs
    // neither of them.
    const bool personalised = IsPersonalised({}, "", options.text, true);
    out << (personalised ? "yes" : "no") << "\n";
    return kExitDone;
  }
  // -1 is the value left when --record is absent; NumberIn keeps any given value at 0 or above, so
  // only a missing option reaches this throw.
  if (options.record < 0) throw UsageError("--record N is missing");
  // Record 0 needs no file. For example, "merge --record 0 TEXT" passes no record, and the fields
  // stay as written.
  if (options.record > 0 && options.recipients.empty()) {
    throw UsageError("--record N needs --recipients");
  }

  RecipientsFile recipients;
  if (!options.recipients.empty()) {
    if (!FileExists(options.recipients)) {
      err << "tessaline-cli merge: no such recipients file: " << options.recipients << "\n";
      return kExitFailed;
    }
    // Without --recipients, this RecipientsFile is never given a file, yet its FieldNames are
    // still passed to MergeFields below.
    recipients.SetRecipientsFile(options.recipients, false, -1, -1);
  }
  RecipientRecord record;
  // ReadRecord is only asked for N above 0; record 1 is the first record after any field-name
  // line.
  if (options.record > 0 && !recipients.ReadRecord(options.record, record)) {
    err << "tessaline-cli merge: " << options.recipients << " has no record " << options.record
        << "\n";
    return kExitFailed;
  }
  // A default-constructed TGlobalVars, so no global values are taken from any project.
  TGlobalVars globals;
  // Record 0 passes a null record, so MergeFields gets no values and only the field names.
  out << MergeFields(options.text, options.record > 0 ? &record : nullptr, recipients.FieldNames(),
                     globals)
      << "\n";
  return kExitDone;
}

}  // namespace

void DefineMergeCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(
      tree.Root(), "merge",
      "TEXT with its {fields} filled from record N of a recipients file, as a session fills "
      "them for each recipient; with --personalised, yes when TEXT, taken as an HTML body, must "
      "be built for each recipient, else no.");
  MergeOptions& options = tree.Keep<MergeOptions>();
  AddArgument(command, "TEXT", options.text, "the text to fill");
  AddValue(command, "--recipients", options.recipients, "FILE", "the recipients file");
  AddValue(command, "--record", options.record, "N",
           "the record (1 = the first after any field-name line; 0 = no record, the fields stay "
           "as written); needed unless --personalised")
      ->check(NumberIn(0, INT64_MAX));
  AddFlag(command, "--personalised", options.personalised,
          "tell whether TEXT is personalised instead of filling it");
  tree.SetAction(command, [&tree, &options] { return Merge(options, tree.out, tree.err); });
}

}  // namespace tess
