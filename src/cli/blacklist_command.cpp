#include "cli/blacklist_command.h"

#include <cstddef>
#include <exception>
#include <limits>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "platform/files.h"
#include "recipients/blacklist.h"
#include "util/email_address.h"
#include "util/splitting.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr int kDone = 0;
constexpr int kNotFound = 1;
constexpr int kStoreError = 2;
constexpr int kUsage = 64;
constexpr size_t kAny = std::numeric_limits<size_t>::max();

// The Host of this command: the progress window's memo lines are its output.
class BlacklistHost : public CliHost {
 public:
  BlacklistHost(std::ostream& out, std::ostream& err) : CliHost(err), out_(out) {}
  void ProgressLine(const std::string& line) override { out_ << line << "\n"; }

 private:
  std::ostream& out_;
};

using Operands = std::vector<std::string>;

struct Context {
  Workspace& workspace;
  TBlacklist& blacklist;
  std::ostream& out;
  std::ostream& err;
};

std::string Absolute(const std::string& path) {
  return path.empty() || IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

int List(Context& c, const Operands&) {
  c.blacklist.ForEachAddress([&](const std::string& address) {
    c.out << EscapeLineBreaks(address) << "\n";
    return true;
  });
  return kDone;
}

// Each word is typed text as the "Ajouter" button takes it, so "a@b.c;d@e.f" adds two.
int Add(Context& c, const Operands& words) {
  std::string text;
  std::vector<std::string> pieces;
  for (const std::string& word : words) {
    for (const std::string& piece : SplitOnChars(word, pieces, ";")) {
      if (!IsValidEmail(piece, true))
        c.err << "tessaline-cli blacklist: not an address: " << piece << "\n";
    }
    text += word;
    text += ';';
  }
  c.out << c.workspace.AddTypedBlacklistAddresses(text) << "\n";
  return kDone;
}

int Remove(Context& c, const Operands& addresses) {
  int removed = 0;
  int code = kDone;
  for (const std::string& address : addresses) {
    if (c.blacklist.Delete({address}) > 0) {
      ++removed;
    } else {
      c.err << "tessaline-cli blacklist: not in the blacklist: " << address << "\n";
      code = kNotFound;
    }
  }
  c.out << removed << "\n";
  return code;
}

int Import(Context& c, const Operands& file) {
  return c.workspace.ImportBlacklist(Absolute(file[0])) ? kDone : kNotFound;
}

int Export(Context& c, const Operands& file) {
  return c.workspace.ExportBlacklist(Absolute(file[0])) ? kDone : kNotFound;
}

int Domains(Context& c, const Operands&) {
  for (const std::string& entry : c.blacklist.DomainListItems()) {
    c.out << EscapeLineBreaks(entry) << "\n";
  }
  return kDone;
}

int AddDomain(Context& c, const Operands& entry) {
  c.blacklist.AddDomainEntry(entry[0]);
  return kDone;
}

int RemoveDomain(Context& c, const Operands& entry) {
  if (c.blacklist.DeleteDomainEntry(entry[0])) return kDone;
  c.err << "tessaline-cli blacklist: no such domain entry: " << entry[0] << "\n";
  return kNotFound;
}

// The command itself is the confirmation: the question of the "Effacer tous" button, which the
// command line would answer with OK (not Yes), is not asked.
int Clear(Context& c, const Operands&) {
  const int count = c.blacklist.BlacklistCount();
  c.blacklist.ClearAll();
  c.out << count << "\n";
  return kDone;
}

int Test(Context& c, const Operands& address) {
  const bool listed = c.blacklist.IsBlacklisted(address[0]);
  c.out << (listed ? "yes" : "no") << "\n";
  return listed ? kDone : kNotFound;
}

struct Verb {
  const char* name;
  size_t least;  // operands
  size_t most;
  int (*run)(Context&, const Operands&);
};

constexpr Verb kVerbs[] = {
    {"list", 0, 0, List},
    {"add", 1, kAny, Add},
    {"remove", 1, kAny, Remove},
    {"import", 1, 1, Import},
    {"export", 1, 1, Export},
    {"domains", 0, 0, Domains},
    {"add-domain", 1, 1, AddDomain},
    {"remove-domain", 1, 1, RemoveDomain},
    {"clear", 0, 0, Clear},
    {"test", 1, 1, Test},
};

const Verb* FindVerb(const std::vector<std::string>& args, std::string& problem) {
  if (args.empty()) {
    problem = "a subcommand is missing";
    return nullptr;
  }
  for (const Verb& verb : kVerbs) {
    if (args[0] != verb.name) continue;
    const size_t operands = args.size() - 1;
    if (operands < verb.least || operands > verb.most) {
      problem = "wrong number of arguments for " + args[0];
    } else if (verb.least > 0 && args[1].empty()) {
      problem = "an empty argument for " + args[0];
    } else {
      return &verb;
    }
    return nullptr;
  }
  problem = "unknown subcommand: " + args[0];
  return nullptr;
}

// Writes the blacklist now, rather than in the Workspace's end, so that a failure shows in the
// exit code.
bool Persist(TBlacklist& blacklist, std::ostream& err) {
  try {
    blacklist.Save();
    blacklist.Close();
    return true;
  } catch (const std::exception& error) {
    err << "tessaline-cli blacklist: the blacklist could not be saved: " << error.what() << "\n";
    return false;
  }
}

}  // namespace

int RunBlacklistCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
  std::string problem;
  const Verb* verb = FindVerb(args, problem);
  if (verb == nullptr) {
    err << "tessaline-cli blacklist: " << problem << "\n" << BlacklistUsage();
    return kUsage;
  }
  BlacklistHost host(out, err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  TBlacklist& blacklist = workspace.Blacklist();
  if (!blacklist.IsOpen()) return kStoreError;  // the reason was shown

  InterruptGuard interrupts;
  host.OnInterrupt = [&workspace] { workspace.AbortOperation(); };
  host.InterruptText =
      "Interrupted: stopping after the line under way (Ctrl-C again to quit at once)";
  Context context{workspace, blacklist, out, err};
  int code = kDone;
  try {
    code = verb->run(context, Operands(args.begin() + 1, args.end()));
  } catch (const std::exception& error) {
    err << "tessaline-cli blacklist: " << error.what() << "\n";
    code = kStoreError;
  }
  if (!Persist(blacklist, err)) code = kStoreError;
  return code;
}

const char* BlacklistUsage() {
  return "  tessaline-cli blacklist list           the blacklisted addresses, in key order\n"
         "  tessaline-cli blacklist add ADDR...    adds addresses (each may hold several,\n"
         "                                         separated by \";\"); prints how many\n"
         "                                         were new\n"
         "  tessaline-cli blacklist remove ADDR... removes addresses; prints how many\n"
         "  tessaline-cli blacklist import FILE    adds every address of a text file\n"
         "  tessaline-cli blacklist export FILE    writes the addresses, one per line\n"
         "  tessaline-cli blacklist domains        the domain entries, then the endings\n"
         "  tessaline-cli blacklist add-domain TEXT\n"
         "                                         a domain (b.org), or an ending (.fr)\n"
         "  tessaline-cli blacklist remove-domain TEXT\n"
         "  tessaline-cli blacklist clear          removes every address (not the domain\n"
         "                                         entries), without asking\n"
         "  tessaline-cli blacklist test ADDR      prints yes (exit 0) or no (exit 1)\n";
}

}  // namespace tess
