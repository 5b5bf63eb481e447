/*
 * Registers "url resolve". The parser stores BASE and REF in a ResolveOptions kept by the tree,
 * and the action prints their AbsoluteUrl with a line feed and always returns kExitDone.
 */
#include "cli/url_command.h"

#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "content/url.h"

namespace tess {

namespace {

struct ResolveOptions {
  std::string base;
  std::string reference;
};

}  // namespace

void DefineUrlCommand(CommandTree& tree) {
  CLI::App& url = tree.Add(tree.Root(), "url", "The program's URL resolution.");
  CLI::App& resolve = tree.Add(url, "resolve",
                               "REF made absolute against BASE, as the references of a web page "
                               "are.");
  ResolveOptions& options = tree.Keep<ResolveOptions>();
  AddArgument(resolve, "BASE", options.base, "the address of the page");
  AddArgument(resolve, "REF", options.reference, "a reference in the page");
  tree.SetAction(resolve, [&tree, &options] {
    // AbsoluteUrl takes the reference first and the base second, the reverse of the command-line
    // order.
    tree.out << AbsoluteUrl(options.reference, options.base) << "\n";
    return static_cast<int>(kExitDone);
  });
}

}  // namespace tess
