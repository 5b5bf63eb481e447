// "tessaline-cli html ...": looking at how the tokenizer cuts a page.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// Exit codes of the html command.
enum HtmlExitCode {
  kHtmlOk = 0,
  kHtmlNotFound = 1,  // the file does not exist or cannot be read; the message went to err
  kHtmlUsage = 64,    // the command line does not make sense
};

// args are the words after "html". "tokens FILE" writes one line per token to out: the kind
// ("Tag", "EndTag", "Text", "Comment", "Style"), TAB, the tag's table name ("UNKNOWN" for a
// token that is not a tag of a known name), TAB, the token's Text, then for each parameter a TAB
// and name=value (a name never holds "=", so the first "=" separates); a token without
// parameters ends after its Text, with no trailing TAB. In every field \, LF, CR and TAB are
// written as \\, \n, \r and \t, so each token stays on one line. Messages go to err.
int RunHtmlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the html command, for --help.
std::string HtmlUsage();

}  // namespace tess
