// "tessaline-cli html ...": looking at how the tokenizer cuts a page.
#pragma once

namespace tess {

class CommandTree;

// "tokens FILE" writes one line per token to out: the kind ("Tag", "EndTag", "Text",
// "Comment", "Style"), TAB, the tag's table name ("UNKNOWN" for a token that is not a tag of a
// known name), TAB, the token's Text, then for each parameter a TAB and name=value (a name
// never holds "=", so the first "=" separates); a token without parameters ends after its Text,
// with no trailing TAB. In every field \, LF, CR and TAB are written as \\, \n, \r and \t, so
// each token stays on one line. Exit codes: 0 done, 1 the file does not exist or cannot be
// read.
void DefineHtmlCommand(CommandTree& tree);

}  // namespace tess
