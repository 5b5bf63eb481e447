// "tessaline-cli t2h ...": the text-to-HTML converter without its window.
#pragma once

namespace tess {

class CommandTree;

// TEXTFILE [--style FILE.sty] [--mark START:LENGTH:STYLE]... [-o OUT.html]. The text file is
// read as UTF-8 (Windows-1252 when it is not valid UTF-8, a byte-order mark dropped) and its
// lone LF line ends become CR LF. Links, rules, the title, "ps:" and unsubscribe lines are
// detected (the unsubscribe phrases come from the language store), then each --mark, in order,
// is applied as the preview's menu would: the style zones of characters START..START+LENGTH-1
// are removed and, unless STYLE is "Aucun" or "none", that style is put on them. START and
// LENGTH count characters (Unicode code points) from 1, so a mark never cuts a character in
// two; STYLE is one of the text styles (title, Subtitle, Highlight, Signature, Post-scriptum,
// Unsubscribe; case ignored). The HTML goes to OUT.html (replaced atomically) or to out.
// Without --style every template is the built-in default; a --style file that does not exist
// is an error, so that a mistyped name is not silently replaced by the defaults. Exit codes: 0
// done, 1 a file cannot be read or the output cannot be written, 64 also for a mark that
// reaches past the end of the text.
void DefineT2hCommand(CommandTree& tree);

}  // namespace tess
