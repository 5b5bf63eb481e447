#include "cli/qdb_command.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>

#include "util/text_tools.h"
#include "platform/files.h"
#include "store/qdb.h"

namespace tess {

namespace {

// The store adds ".QDB" to a name without an extension; a user may name either.
std::string ExistingContainer(const std::string& name) {
  if (FileExists(name)) return name;
  std::string file = FileNameOf(name);
  if (file.find('.') == std::string::npos && FileExists(name + ".QDB")) return name + ".QDB";
  return {};
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

struct Command {
  const std::vector<std::string>& args;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;

  int Usage(const std::string& problem) const {
    err << "tessaline-cli qdb: " << problem << "\n" << QdbUsage();
    return kQdbUsage;
  }

  // Opens the store for a command that only reads: a missing file is reported, not created, and
  // closing writes nothing back.
  bool OpenForReading(TQDB& store) const {
    std::string container = ExistingContainer(args[1]);
    if (container.empty()) {
      err << "tessaline-cli qdb: no such store: " << args[1] << "\n";
      return false;
    }
    store.SetReadOnly(true);
    store.SetFileName(container);
    return true;
  }

  int List() const {
    TQDB store;
    if (!OpenForReading(store)) return kQdbNotFound;
    for (int index = 0; index < store.RecordCount(); ++index) {
      store.MoveTo(index);
      out << store.ItemKey() << '\t' << store.RecordSize() << '\n';
    }
    store.Close();
    return kQdbOk;
  }

  int Settings() const {
    TQDB store;
    if (!OpenForReading(store)) return kQdbNotFound;
    for (const std::string& key : store.SettingKeys()) {
      out << key << '\t' << DescribeSettingBody(store.ReadSettingBody(key)) << '\n';
    }
    store.Close();
    return kQdbOk;
  }

  int Get() const {
    TQDB store;
    if (!OpenForReading(store)) return kQdbNotFound;
    if (!store.SeekKey(args[2])) {
      err << "tessaline-cli qdb: no record " << args[2] << " in " << store.FileName() << "\n";
      return kQdbNotFound;
    }
    std::string body = store.ReadRecord();
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    store.Close();
    return kQdbOk;
  }

  int Put() const {
    std::string body;
    if (args.size() == 3 || args[3] == "-") {
      body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      std::optional<std::string> file = ReadWholeFile(args[3]);
      if (!file) {
        err << "tessaline-cli qdb: cannot read " << args[3] << ": " << std::strerror(errno) << "\n";
        return kQdbNotFound;
      }
      body = std::move(*file);
    }
    TQDB store;
    store.SetFileName(args[1]);
    store.WriteText(args[2], body);
    store.Close();
    return kQdbOk;
  }

  int Delete() const {
    TQDB store;
    if (ExistingContainer(args[1]).empty()) {
      err << "tessaline-cli qdb: no such store: " << args[1] << "\n";
      return kQdbNotFound;
    }
    store.SetFileName(args[1]);
    if (!store.SeekKey(args[2])) {
      err << "tessaline-cli qdb: no record " << args[2] << " in " << store.FileName() << "\n";
      return kQdbNotFound;
    }
    store.DeleteRecord();
    store.Close();
    return kQdbOk;
  }

  int Set() const {
    const std::string& kind = args[3];
    const std::string& value = args[4];
    std::optional<int32_t> number;
    if (kind == "--int" || kind == "--bool") {
      char* end = nullptr;
      errno = 0;
      long long parsed = std::strtoll(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) {
        return Usage("not a number: " + value);
      }
      if (kind == "--bool" && parsed != 0 && parsed != 1) return Usage("--bool takes 0 or 1");
      number = static_cast<int32_t>(parsed);
    } else if (kind != "--text") {
      return Usage("set takes --text T, --int N or --bool 0|1");
    }
    TQDB store;
    store.SetFileName(args[1]);
    if (kind == "--text") {
      store.WriteSettingText(args[2], value);
    } else if (kind == "--int") {
      store.WriteSettingInt(args[2], *number);
    } else {
      store.WriteSettingBool(args[2], *number == 1);
    }
    store.Close();
    return kQdbOk;
  }

  int Compact() const {
    if (ExistingContainer(args[1]).empty()) {
      err << "tessaline-cli qdb: no such store: " << args[1] << "\n";
      return kQdbNotFound;
    }
    TQDB store;
    store.SetFileName(args[1]);
    store.Compact();
    store.Close();
    return kQdbOk;
  }

  int Run() const {
    struct Verb {
      const char* name;
      size_t min_words, max_words;  // words after "qdb", the verb included
      int (*run)(const Command&);
    };
    static const Verb kVerbs[] = {
        {"ls", 2, 2, [](const Command& c) { return c.List(); }},
        {"settings", 2, 2, [](const Command& c) { return c.Settings(); }},
        {"get", 3, 3, [](const Command& c) { return c.Get(); }},
        {"put", 3, 4, [](const Command& c) { return c.Put(); }},
        {"del", 3, 3, [](const Command& c) { return c.Delete(); }},
        {"set", 5, 5, [](const Command& c) { return c.Set(); }},
        {"compact", 2, 2, [](const Command& c) { return c.Compact(); }},
    };
    if (args.empty()) return Usage("missing command");
    for (const Verb& verb : kVerbs) {
      if (args[0] != verb.name) continue;
      if (args.size() < verb.min_words || args.size() > verb.max_words) {
        return Usage(std::string("wrong number of arguments for ") + verb.name);
      }
      try {
        return verb.run(*this);
      } catch (const EQDBError& error) {
        err << "tessaline-cli qdb: " << error.what() << "\n";
        return kQdbStoreError;
      }
    }
    return Usage("unknown command: " + args[0]);
  }
};

}  // namespace

const char* QdbUsage() {
  return "  tessaline-cli qdb ls FILE              one line per record: key, TAB, body size\n"
         "  tessaline-cli qdb settings FILE        one line per setting: key, TAB, typed value\n"
         "  tessaline-cli qdb get FILE KEY         the record's body on standard output\n"
         "  tessaline-cli qdb put FILE KEY [SOURCE|-]  store a file (or standard input) as KEY\n"
         "  tessaline-cli qdb del FILE KEY         delete a record\n"
         "  tessaline-cli qdb set FILE KEY --text T|--int N|--bool 0|1   write a setting\n"
         "  tessaline-cli qdb compact FILE         reclaim the space of replaced and deleted "
         "bodies\n";
}

std::string DescribeSettingBody(const std::string& body) {
  if (body.size() == 1 && (body[0] == 0 || body[0] == 1)) return body[0] ? "bool:1" : "bool:0";
  if (!body.empty() && body.find('\0') == body.size() - 1) {
    return "text:" + EscapeLineBreaks(body.substr(0, body.size() - 1));
  }
  if (body.size() == 4) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(body[i]);
    return "int:" + std::to_string(static_cast<int32_t>(value));
  }
  return "hex:" + Hex(body);
}

int RunQdbCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  return Command{args, in, out, err}.Run();
}

}  // namespace tess
