/*
 * Runs the blacklist command as a table of verbs, each a function over a Context that holds the
 * loaded Workspace, its blacklist and the output streams. DefineBlacklistCommand turns every
 * kVerbs entry into a subcommand with its own operand storage. When one runs, RunVerb makes a
 * BlacklistHost and a Workspace, loads the environment, checks that the blacklist opened, installs
 * Ctrl-C handling, runs the verb and then saves and closes the blacklist whatever the verb
 * returned. An exception from the verb or from the save becomes kExitFileError.
 */
#include "cli/blacklist_command.h"

#include <exception>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "recipients/blacklist.h"
#include "util/email_address.h"
#include "util/splitting.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// The Host of this command: the progress window's memo lines are its output.
class BlacklistHost : public CliHost {
 public:
  // Messages still go to err through CliHost; only progress lines go to out.
  BlacklistHost(std::ostream& out, std::ostream& err) : CliHost(err), out_(out) {}
  void ProgressLine(const std::string& line) override { out_ << line << "\n"; }

 private:
  std::ostream& out_;
};

using Operands = std::vector<std::string>;

// References into RunVerb's locals, valid only while that call runs.
struct Context {
  Workspace& workspace;
  TBlacklist& blacklist;
  std::ostream& out;
  std::ostream& err;
};

int List(Context& c, const Operands&) {
  // The callback returns true so the walk goes on through every address; escaping keeps each
  // address on one output line.
  c.blacklist.ForEachAddress([&](const std::string& address) {
    c.out << EscapeLineBreaks(address) << "\n";
    return true;
  });
  return kExitDone;
}

// Each word is typed text as the "Ajouter" button takes it, so "a@b.c;d@e.f" adds two.
int Add(Context& c, const Operands& words) {
  std::string text;
  std::vector<std::string> pieces;
  for (const std::string& word : words) {
    // A piece that is not a valid address is only reported: the whole word still goes into text,
    // and the typed-text adder decides what it takes.
    for (const std::string& piece : SplitOnChars(word, pieces, ";")) {
      if (!IsValidEmail(piece, true))
        c.err << "tessaline-cli blacklist: not an address: " << piece << "\n";
    }
    text += word;
    text += ';';
  }
  c.out << c.workspace.lists().AddTypedBlacklistAddresses(text) << "\n";
  return kExitDone;
}

int Remove(Context& c, const Operands& addresses) {
  int removed = 0;
  int code = kExitDone;
  for (const std::string& address : addresses) {
    // Each address is deleted on its own so every miss can be named; a miss makes the exit
    // kExitFailed, but the remaining addresses are still removed.
    if (c.blacklist.Delete({address}) > 0) {
      ++removed;
    } else {
      c.err << "tessaline-cli blacklist: not in the blacklist: " << address << "\n";
      code = kExitFailed;
    }
  }
  c.out << removed << "\n";
  return code;
}

int Import(Context& c, const Operands& file) {
  // file holds exactly one operand, since the definition sets expected(1) for verbs that are not
  // "several".
  return c.workspace.lists().ImportBlacklist(Absolute(file[0])) ? kExitDone : kExitFailed;
}

int Export(Context& c, const Operands& file) {
  return c.workspace.lists().ExportBlacklist(Absolute(file[0])) ? kExitDone : kExitFailed;
}

int Domains(Context& c, const Operands&) {
  for (const std::string& entry : c.blacklist.DomainListItems()) {
    c.out << EscapeLineBreaks(entry) << "\n";
  }
  return kExitDone;
}

int AddDomain(Context& c, const Operands& entry) {
  c.blacklist.AddDomainEntry(entry[0]);
  return kExitDone;
}

int RemoveDomain(Context& c, const Operands& entry) {
  if (c.blacklist.DeleteDomainEntry(entry[0])) return kExitDone;
  c.err << "tessaline-cli blacklist: no such domain entry: " << entry[0] << "\n";
  return kExitFailed;
}

// The command itself is the confirmation: the question of the "Effacer tous" button, which the
// command line would answer with OK (not Yes), is not asked.
int Clear(Context& c, const Operands&) {
  // The count is read before ClearAll so the printed number is how many addresses were there.
  const int count = c.blacklist.BlacklistCount();
  c.blacklist.ClearAll();
  c.out << count << "\n";
  return kExitDone;
}

int Test(Context& c, const Operands& address) {
  const bool listed = c.blacklist.IsBlacklisted(address[0]);
  c.out << (listed ? "yes" : "no") << "\n";
  // The exit code answers the question too, so a script can test it without reading the output.
  return listed ? kExitDone : kExitFailed;
}

struct Verb {
  const char* name;
  const char* operand;  // the name of its arguments; nullptr for none
  const char* operand_text;
  bool several;  // one or more of them
  const char* description;
  int (*run)(Context&, const Operands&);
};

// Verbs become subcommands in this order; an entry with a null operand takes no arguments.
constexpr Verb kVerbs[] = {
    {"list", nullptr, nullptr, false, "The blacklisted addresses, in key order.", List},
    {"add", "ADDR", "an address, or several separated by \";\"", true,
     "Adds addresses (each may hold several, separated by \";\") and prints how many were new.",
     Add},
    {"remove", "ADDR", "an address", true, "Removes addresses and prints how many were there.",
     Remove},
    {"import", "FILE", "a text file of addresses", false, "Adds every address of a text file.",
     Import},
    {"export", "FILE", "the file to write", false, "Writes the addresses to a file, one per line.",
     Export},
    {"domains", nullptr, nullptr, false, "The domain entries, then the endings.", Domains},
    {"add-domain", "TEXT", "a domain or an ending", false,
     "Adds a domain (b.org) or an ending (.fr).", AddDomain},
    {"remove-domain", "TEXT", "a domain or an ending", false,
     "Removes a domain entry or an ending.", RemoveDomain},
    {"clear", nullptr, nullptr, false,
     "Removes every address (not the domain entries), without asking; prints how many.", Clear},
    {"test", "ADDR", "an address", false,
     "Prints yes (exit 0) when the address is blacklisted, else no (exit 1).", Test},
};

// Writes the blacklist now, rather than in the Workspace's end, so that a failure shows in the
// exit code.
bool Persist(TBlacklist& blacklist, std::ostream& err) {
  // Save comes before Close; if Save throws, Close is not reached and the failure is reported as a
  // message.
  try {
    blacklist.Save();
    blacklist.Close();
    return true;
  } catch (const std::exception& error) {
    err << "tessaline-cli blacklist: the blacklist could not be saved: " << error.what() << "\n";
    return false;
  }
}

int RunVerb(const Verb& verb, const Operands& operands, std::ostream& out, std::ostream& err) {
  BlacklistHost host(out, err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  TBlacklist& blacklist = workspace.lists().Blacklist();
  // After LoadEnvironment, a closed blacklist means the environment has already shown why.
  if (!blacklist.IsOpen()) return kExitFileError;  // the reason was shown

  // The guard covers both the verb and the save; a first signal makes the host's Pump call
  // AbortOperation, so an import stops after its current line.
  InterruptGuard interrupts;
  host.OnInterrupt = [&workspace] { workspace.lists().AbortOperation(); };
  host.InterruptText =
      "Interrupted: stopping after the line under way (Ctrl-C again to quit at once)";
  Context context{workspace, blacklist, out, err};
  int code = kExitDone;
  try {
    code = verb.run(context, operands);
  } catch (const std::exception& error) {
    err << "tessaline-cli blacklist: " << error.what() << "\n";
    code = kExitFileError;
  }
  // Persist runs even after a failed verb, so changes made before the failure are written; a save
  // failure replaces any other code.
  if (!Persist(blacklist, err)) code = kExitFileError;
  return code;
}

}  // namespace

void DefineBlacklistCommand(CommandTree& tree) {
  CLI::App& blacklist =
      tree.Add(tree.Root(), "blacklist",
               "The program's blacklist (Blacklist.db in the program folder): the addresses, "
               "domains and endings never sent to, as the \"Filtres\" page shows them.");
  for (const Verb& verb : kVerbs) {
    CLI::App& command = tree.Add(blacklist, verb.name, verb.description);
    // Each verb gets its own vector, kept by the tree, so the reference captured by the action
    // stays valid after this loop.
    Operands& operands = tree.Keep<Operands>();
    if (verb.operand != nullptr) {
      CLI::Option* option = AddArguments(command, verb.operand, operands, verb.operand_text);
      option->check(NotEmpty());
      // Single-operand verbs take exactly one value and leave no extra arguments.
      if (!verb.several) option->expected(1)->allow_extra_args(false);
    }
    // verb refers into the static kVerbs array, so capturing it by reference outlives this
    // function.
    tree.SetAction(
        command, [&tree, &verb, &operands] { return RunVerb(verb, operands, tree.out, tree.err); });
  }
}

}  // namespace tess
