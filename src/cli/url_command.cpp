#include "cli/url_command.h"

#include <ostream>

#include "content/url.h"

namespace tess {

namespace {

constexpr int kUrlOk = 0;
constexpr int kUrlUsage = 64;

}  // namespace

int RunUrlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 3 && args[0] == "resolve") {
    out << AbsoluteUrl(args[2], args[1]) << "\n";
    return kUrlOk;
  }
  if (args.empty()) {
    err << "tessaline-cli url: missing subcommand\n";
  } else if (args[0] == "resolve") {
    err << "tessaline-cli url: resolve takes BASE and REF\n";
  } else {
    err << "tessaline-cli url: unknown subcommand: " << args[0] << "\n";
  }
  err << UrlUsage();
  return kUrlUsage;
}

std::string UrlUsage() {
  return "  tessaline-cli url resolve BASE REF     REF made absolute against BASE, as references\n"
         "                                         of a web page are\n";
}

}  // namespace tess
