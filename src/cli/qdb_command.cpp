/*
 * Registers "qdb" with one subcommand per entry of kVerbs. Each subcommand has its own QdbOptions
 * kept by the tree. Its action builds a Qdb from those options and the tree's streams, and calls
 * the verb's member through its pointer. The reading verbs (ls, settings, get) go through
 * OpenForReading. The others hand the file name straight to the store before writing, and every
 * verb that succeeds closes the store. An EQDBError raised by the store is reported and becomes
 * kExitFileError. DescribeSettingBody names a setting's type from the shape of its stored bytes.
 */
#include "cli/qdb_command.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"
#include "store/qdb.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// The store adds ".QDB" to a name without an extension; a user may name either.
std::string ExistingContainer(const std::string& name) {
  // The name as given wins. ".QDB" is tried only when the file-name part has no dot: "news" may
  // become "news.QDB", but "news.db" is never extended. An empty result means neither file exists.
  if (FileExists(name)) return name;
  std::string file = FileNameOf(name);
  if (file.find('.') == std::string::npos && FileExists(name + ".QDB")) return name + ".QDB";
  return {};
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    // High nibble first, so the byte 0x3f becomes "3f" and the output is twice the input length.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// The words of a qdb command line; each verb reads those it defines.
struct QdbOptions {
  std::string file;
  std::string key;
  std::string source;  // put: "" or "-" for standard input
  std::string text;    // set: one of the three
  int32_t number = 0;
  int32_t flag = 0;
  // Set only for the "set" verb; Set reads all three, so they must be non-null there.
  const CLI::Option* text_option = nullptr;
  const CLI::Option* int_option = nullptr;
  const CLI::Option* bool_option = nullptr;
};

struct Qdb {
  const QdbOptions& options;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;

  // Opens the store for a command that only reads: a missing file is reported, not created, and
  // closing writes nothing back.
  bool OpenForReading(TQDB& store) const {
    std::string container = ExistingContainer(options.file);
    if (container.empty()) {
      err << "tessaline-cli qdb: no such store: " << options.file << "\n";
      return false;
    }
    // Read-only is set before the file name is given to the store.
    store.SetReadOnly(true);
    store.SetFileName(container);
    return true;
  }

  int List() const {
    TQDB store;
    if (!OpenForReading(store)) return kExitFailed;
    for (int index = 0; index < store.RecordCount(); ++index) {
      store.MoveTo(index);
      out << store.ItemKey() << '\t' << store.RecordSize() << '\n';
    }
    store.Close();
    return kExitDone;
  }

  int Settings() const {
    TQDB store;
    if (!OpenForReading(store)) return kExitFailed;
    for (const std::string& key : store.SettingKeys()) {
      out << key << '\t' << DescribeSettingBody(store.ReadSettingBody(key)) << '\n';
    }
    store.Close();
    return kExitDone;
  }

  int Get() const {
    TQDB store;
    if (!OpenForReading(store)) return kExitFailed;
    if (!store.SeekKey(options.key)) {
      err << "tessaline-cli qdb: no record " << options.key << " in " << store.FileName() << "\n";
      return kExitFailed;
    }
    std::string body = store.ReadRecord();
    // The body is written raw, with no trailing newline and with any zero bytes intact.
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    store.Close();
    return kExitDone;
  }

  int Put() const {
    std::string body;
    if (options.source.empty() || options.source == "-") {
      // Reads standard input to its end, so "put FILE KEY" with no SOURCE waits for input to
      // close.
      body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      std::optional<std::string> file = ReadWholeFile(options.source);
      if (!file) {
        err << "tessaline-cli qdb: cannot read " << options.source << ": " << std::strerror(errno)
            << "\n";
        return kExitFailed;
      }
      body = std::move(*file);
    }
    TQDB store;
    store.SetFileName(options.file);
    store.WriteText(options.key, body);
    store.Close();
    return kExitDone;
  }

  int Delete() const {
    TQDB store;
    // The check tries both name forms, but the store is given the name as typed and adds ".QDB"
    // itself.
    if (ExistingContainer(options.file).empty()) {
      err << "tessaline-cli qdb: no such store: " << options.file << "\n";
      return kExitFailed;
    }
    store.SetFileName(options.file);
    if (!store.SeekKey(options.key)) {
      err << "tessaline-cli qdb: no record " << options.key << " in " << store.FileName() << "\n";
      return kExitFailed;
    }
    store.DeleteRecord();
    store.Close();
    return kExitDone;
  }

  int Set() const {
    // Counts how many of the three options were given. For example, "--text a --int 3" counts 2
    // and throws a UsageError.
    const int given = static_cast<int>(options.text_option->count() > 0) +
                      static_cast<int>(options.int_option->count() > 0) +
                      static_cast<int>(options.bool_option->count() > 0);
    if (given != 1) throw UsageError("set takes one of --text T, --int N or --bool 0|1");
    TQDB store;
    store.SetFileName(options.file);
    if (options.text_option->count() > 0) {
      store.WriteSettingText(options.key, options.text);
    } else if (options.int_option->count() > 0) {
      store.WriteSettingInt(options.key, options.number);
    } else {
      // OneOf allows only "0" or "1", so the flag here is either 0 or 1.
      store.WriteSettingBool(options.key, options.flag == 1);
    }
    store.Close();
    return kExitDone;
  }

  int Compact() const {
    if (ExistingContainer(options.file).empty()) {
      err << "tessaline-cli qdb: no such store: " << options.file << "\n";
      return kExitFailed;
    }
    TQDB store;
    store.SetFileName(options.file);
    store.Compact();
    store.Close();
    return kExitDone;
  }
};

struct Verb {
  const char* name;
  const char* description;
  bool key;  // takes FILE KEY, else FILE alone
  int (Qdb::*run)() const;
};

constexpr Verb kVerbs[] = {
    {"ls", "One line per record: key, TAB, body size.", false, &Qdb::List},
    {"settings", "One line per setting: key, TAB, typed value (text:, bool:, int: or hex:).", false,
     &Qdb::Settings},
    {"get", "The record's body on standard output.", true, &Qdb::Get},
    {"put", "Stores a file (or standard input) as the record KEY.", true, &Qdb::Put},
    {"del", "Deletes a record.", true, &Qdb::Delete},
    {"set", "Writes a setting: a text, a number or a yes/no value.", true, &Qdb::Set},
    {"compact", "Reclaims the space of replaced and deleted bodies.", false, &Qdb::Compact},
};

}  // namespace

void DefineQdbCommand(CommandTree& tree) {
  CLI::App& qdb = tree.Add(tree.Root(), "qdb",
                           "Looks into and edits any record-store file of the program (.db, "
                           ".QDB, .mlg).");
  for (const Verb& verb : kVerbs) {
    CLI::App& command = tree.Add(qdb, verb.name, verb.description);
    QdbOptions& options = tree.Keep<QdbOptions>();
    AddArgument(command, "FILE", options.file, "the store");
    if (verb.key) AddArgument(command, "KEY", options.key, "the record's key (case ignored)");
    // Comparing member pointers identifies the verb, so only "put" gets SOURCE and only "set" gets
    // the three value options.
    if (verb.run == &Qdb::Put) {
      command
          .add_option("SOURCE|-", options.source, "the file to store; - or none: standard input")
          ->type_name("SOURCE|-");
    }
    if (verb.run == &Qdb::Set) {
      options.text_option = AddValue(command, "--text", options.text, "T", "a text");
      options.int_option = AddValue(command, "--int", options.number, "N", "a 32-bit number")
                               ->check(NumberIn(INT32_MIN, INT32_MAX));
      options.bool_option = AddValue(command, "--bool", options.flag, "0|1", "no (0) or yes (1)")
                                ->check(OneOf({"0", "1"}));
    }
    // verb refers to an element of the static kVerbs, so the capture by reference stays valid when
    // the action runs.
    tree.SetAction(command, [&tree, &verb, &options] {
      try {
        return (Qdb{options, tree.in, tree.out, tree.err}.*verb.run)();
      } catch (const EQDBError& error) {
        tree.err << "tessaline-cli qdb: " << error.what() << "\n";
        // Cast so that both returns of the lambda have type int.
        return static_cast<int>(kExitFileError);
      }
    });
  }
}

std::string DescribeSettingBody(const std::string& body) {
  // The order of the tests decides ambiguous bodies: a single zero byte reads as "bool:0", never
  // as an empty text.
  if (body.size() == 1 && (body[0] == 0 || body[0] == 1)) return body[0] ? "bool:1" : "bool:0";
  // A body is treated as text only when its one zero byte is the last byte; "ab\0" gives
  // "text:ab".
  if (!body.empty() && body.find('\0') == body.size() - 1) {
    return "text:" + EscapeLineBreaks(body.substr(0, body.size() - 1));
  }
  if (body.size() == 4) {
    uint32_t value = 0;
    // Builds the value little-endian: bytes 01 00 00 00 give 1, and ff ff ff ff give -1 after the
    // signed cast.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(body[i]);
    return "int:" + std::to_string(static_cast<int32_t>(value));
  }
  // Any other body, including an empty one, is shown as hex digits; an empty body prints "hex:".
  return "hex:" + Hex(body);
}

}  // namespace tess
