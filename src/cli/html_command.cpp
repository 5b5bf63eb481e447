/*
 * Backs the html tokens verb: THTMLPARSER parses the whole file first, then WriteToken writes each
 * item as one tab-separated line.
 */
#include "cli/html_command.h"

#include <ostream>
#include <system_error>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "content/html_parser.h"
#include "util/text_tools.h"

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

int Tokens(const std::string& file, std::ostream& out, std::ostream& err) {
  THTMLPARSER parser;
  parser.AutoParse = false;
  parser.SetFileName(file);
  try {
    // Both failures give exit 1 before any line is written, since tokens are printed only after
    // the whole parse: false reads as a missing file, and a system_error prints its own message.
    if (!parser.ParseFile()) {
      err << "tessaline-cli html: no such file: " << file << "\n";
      return kExitFailed;
    }
  } catch (const std::system_error& error) {
    err << "tessaline-cli html: " << error.what() << "\n";
    return kExitFailed;
  }
  for (const THTMLITEM& item : parser.Items) WriteToken(item, out);
  return kExitDone;
}

}  // namespace

void DefineHtmlCommand(CommandTree& tree) {
  CLI::App& html = tree.Add(tree.Root(), "html", "How the HTML tokenizer cuts a page.");
  CLI::App& tokens = tree.Add(
      html, "tokens",
      "One line per token of an HTML file: kind, TAB, tag name, TAB, text, then TAB name=value "
      "per parameter (\\, LF, CR and TAB in the fields written as \\\\, \\n, \\r, \\t).");
  // The file name is kept by the tree and read by reference by the action once the parse has set
  // it.
  std::string& file = tree.Keep<std::string>();
  AddArgument(tokens, "FILE", file, "the HTML file");
  tree.SetAction(tokens, [&tree, &file] { return Tokens(file, tree.out, tree.err); });
}

}  // namespace tess
