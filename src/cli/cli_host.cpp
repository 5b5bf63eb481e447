#include "cli/cli_host.h"

#include <ostream>

#include "util/text_tools.h"

namespace tess {

namespace {

void Print(std::ostream& err, const std::string& text, const std::string& title) {
  // A "|" is the line break of a message box.
  err << "tessaline: " << (title.empty() ? "" : title + ": ") << ReplaceAll(text, "|", "\n  ")
      << "\n";
}

}  // namespace

int CliHost::ShowMessage(const std::string& text, const std::string& title, int, bool* noMore) {
  Print(err_, text, title);
  if (noMore) *noMore = false;
  return mrOk;
}

void CliHost::ShowNotice(const std::string& text, const std::string& title) {
  Print(err_, text, title);
}

}  // namespace tess
