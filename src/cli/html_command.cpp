#include "cli/html_command.h"

#include <ostream>
#include <system_error>

#include "util/text_tools.h"
#include "content/html_parser.h"

namespace tess {

namespace {

void WriteToken(const THTMLITEM& item, std::ostream& out) {
  out << ItemTypeName(item.ItemType) << '\t' << TagName(item.TagId) << '\t'
      << EscapeLineBreaks(item.Text);
  for (const TTAGPARAM& param : item.Params.Params()) {
    out << '\t' << EscapeLineBreaks(param.Name) << '=' << EscapeLineBreaks(param.Value);
  }
  out << '\n';
}

int Usage(const std::string& problem, std::ostream& err) {
  err << "tessaline-cli html: " << problem << "\n" << HtmlUsage();
  return kHtmlUsage;
}

int Tokens(const std::string& file, std::ostream& out, std::ostream& err) {
  THTMLPARSER parser;
  parser.AutoParse = false;
  parser.SetFileName(file);
  try {
    if (!parser.ParseFile()) {
      err << "tessaline-cli html: no such file: " << file << "\n";
      return kHtmlNotFound;
    }
  } catch (const std::system_error& error) {
    err << "tessaline-cli html: " << error.what() << "\n";
    return kHtmlNotFound;
  }
  for (const THTMLITEM& item : parser.Items) WriteToken(item, out);
  return kHtmlOk;
}

}  // namespace

std::string HtmlUsage() {
  return "  tessaline-cli html tokens FILE         one line per token: kind, TAB, tag name, TAB, "
         "text,\n"
         "                                         then TAB name=value per parameter (\\, LF, CR "
         "and\n"
         "                                         TAB in fields written as \\\\, \\n, \\r, \\t)\n";
}

int RunHtmlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage("missing subcommand", err);
  if (args[0] != "tokens") return Usage("unknown subcommand: " + args[0], err);
  if (args.size() != 2) return Usage("tokens takes one FILE", err);
  return Tokens(args[1], out, err);
}

}  // namespace tess
