/*
 * Prints the text of one message key from a language store, opened for the language given with
 * --lang or else for the one the settings name.
 */
#include "cli/lang_command.h"

#include <ostream>

#include "app/resources.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"
#include "texts/language_store.h"

namespace tess {

namespace {

struct LookupOptions {
  std::string key;
  std::string language;  // "": that of the settings
};

int Lookup(const LookupOptions& options, std::ostream& out, std::ostream& err) {
  InstallSharedResources();
  TLanguageStore store;
  if (!options.language.empty()) {
    // Checked first, so an unknown code gives exit 1 with the name of the file that was looked
    // for.
    if (!FileExists(store.FileNameOf(options.language))) {
      err << "tessaline-cli lang: no language file " << store.FileNameOf(options.language) << "\n";
      return kExitFailed;
    }
    store.Open(options.language);
  } else {
    store.OpenFromSettings();
  }
  // Whatever Lookup returns is printed and the exit is 0, found or not.
  out << store.Lookup(options.key) << "\n";
  return kExitDone;
}

}  // namespace

void DefineLangCommand(CommandTree& tree) {
  CLI::App& lang = tree.Add(tree.Root(), "lang", "The texts of the language files.");
  CLI::App& lookup = tree.Add(lang, "lookup",
                              "The text of a message key, as the program shows it: a \"|\" marks "
                              "a line break, and a key that is missing gives the key itself.");
  LookupOptions& options = tree.Keep<LookupOptions>();
  AddArgument(lookup, "KEY", options.key, "the message key, as qsYes (case ignored)");
  AddValue(lookup, "--lang", options.language, "fr|qc|us",
           "the language (default: that of the settings)");
  tree.SetAction(lookup, [&tree, &options] { return Lookup(options, tree.out, tree.err); });
}

}  // namespace tess
