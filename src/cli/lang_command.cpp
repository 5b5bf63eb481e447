#include "cli/lang_command.h"

#include <ostream>

#include "app/resources.h"
#include "platform/files.h"
#include "texts/language_store.h"

namespace tess {

int RunLangCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const bool with_code = args.size() == 4 && args[2] == "--lang";
  if (args.empty() || args[0] != "lookup" || (args.size() != 2 && !with_code)) {
    err << "tessaline-cli lang: expected lookup KEY [--lang CODE]\n" << LangUsage();
    return 64;
  }
  InstallSharedResources();
  TLanguageStore store;
  if (with_code) {
    if (!FileExists(store.FileNameOf(args[3]))) {
      err << "tessaline-cli lang: no language file " << store.FileNameOf(args[3]) << "\n";
      return 1;
    }
    store.Open(args[3]);
  } else {
    store.OpenFromSettings();
  }
  out << store.Lookup(args[1]) << "\n";
  return 0;
}

const char* LangUsage() {
  return "  tessaline-cli lang lookup KEY [--lang fr|qc|us]\n"
         "                                         the text of a message key (\"|\" marks a line\n"
         "                                         break; a missing key gives the key itself)\n";
}

}  // namespace tess
