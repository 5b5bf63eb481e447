/*
 * Finds the user's default mail account so the SMTP settings can be filled in at startup.
 * FindDefaultAccountIn tries the Thunderbird roots in turn: it ranks the profile folders listed in
 * profiles.ini, parses the first readable prefs.js into a name-to-value map, and AccountFromPrefs
 * follows the default account to its identity and outgoing server. If no root gives an account, it
 * parses the first msmtp file present and takes its account named "default", with values inherited
 * from the defaults and from parent accounts. A missing or invalid port falls back to 465 for TLS
 * and to 25 otherwise. StartupSmtpSetup copies the result into SmtpSettings.
 */
#include "smtp/default_account.h"

#include <charconv>
#include <optional>
#include <unordered_set>

#include "platform/files.h"
#include "platform/folders.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr int32_t kSmtpPort = 25;
constexpr int32_t kSmtpsPort = 465;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A TCP port, or 0 for anything that is not one.
int32_t PortOf(std::string_view text) {
  text = TrimView(text);
  int32_t port = 0;
  // from_chars must consume the whole trimmed text, so "587 " gives 587 but "587x", "" or a value
  // too large for int32 give 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return port > 0 && port <= 65535 ? port : 0;
}

int32_t DefaultPortFor(int32_t security) { return security == ssTls ? kSmtpsPort : kSmtpPort; }

std::string_view FirstItem(std::string_view list) {
  // With no comma, find returns npos and the whole list is kept: "a1, a2" gives "a1", "" gives "".
  return TrimView(list.substr(0, list.find(',')));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of count hex digits at pos, -1 when they are not all there.
int32_t HexAt(std::string_view text, size_t pos, size_t count) {
  // Guards against reading past the end, so a truncated "\x4" at the end of a line is not an
  // escape.
  if (pos + count > text.size()) return -1;
  int32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int digit = HexValue(text[pos + i]);
    if (digit < 0) return -1;
    // At most four digits are read, so the value fits: "1F" gives 1*16+15 = 31.
    value = value * 16 + digit;
  }
  return value;
}

// A \u escape at pos (just after the "u"), with the low half of a surrogate pair when one
// follows. Advances pos past what it used; a lone half becomes U+FFFD.
char32_t UnicodeEscape(std::string_view text, size_t& pos) {
  const int32_t unit = HexAt(text, pos, 4);
  if (unit < 0) return U'u';  // not an escape after all: the "u" stands for itself
  pos += 4;
  if (unit < 0xD800 || unit > 0xDFFF) return static_cast<char32_t>(unit);
  if (unit <= 0xDBFF && text.substr(pos, 2) == "\\u") {
    const int32_t low = HexAt(text, pos + 2, 4);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      pos += 6;
      return static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    }
  }
  // This covers a high half with no valid low half, and a low half on its own. pos stays just
  // after the first four digits, so whatever follows is read separately.
  return U'\uFFFD';
}

void AppendEscape(std::string_view text, size_t& pos, std::string& out) {
  // The caller has already checked that a character follows the backslash.
  const char c = text[pos++];
  switch (c) {
    case 'n':
      out += '\n';
      return;
    case 'r':
      out += '\r';
      return;
    case 't':
      out += '\t';
      return;
    case 'u':
      AppendUtf8(out, UnicodeEscape(text, pos));
      return;
    case 'x': {
      const int32_t value = HexAt(text, pos, 2);
      // With fewer than two hex digits, "x" stands for itself. Two digits give code point 0 to
      // 255, which is written as UTF-8, so "\xe9" becomes two bytes.
      if (value < 0) break;
      pos += 2;
      AppendUtf8(out, static_cast<char32_t>(value));
      return;
    }
    default:
      break;
  }
  out += c;
}

// A JavaScript string literal starting at pos (on its quote); pos ends after the closing quote.
std::optional<std::string> JsString(std::string_view text, size_t& pos) {
  const char quote = text[pos++];
  std::string value;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == quote) return value;
    // A backslash as the very last character is kept as text; the loop then ends with no closing
    // quote.
    if (c == '\\' && pos < text.size()) {
      AppendEscape(text, pos, value);
    } else {
      value += c;
    }
  }
  // An unterminated literal rejects the whole line.
  return std::nullopt;
}

void SkipBlanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  SkipBlanks(text, pos);
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  SkipBlanks(text, pos);
  return true;
}

bool IsQuote(std::string_view text, size_t pos) {
  return pos < text.size() && (text[pos] == '"' || text[pos] == '\'');
}

// One `user_pref("name", value);` line.
std::optional<std::pair<std::string, std::string>> PrefLine(std::string_view line) {
  line = TrimView(line);
  size_t pos = 0;
  // Both prefs.js's user_pref lines and pref lines are accepted; pos is set to the length of the
  // keyword.
  if (line.starts_with("user_pref")) {
    pos = 9;
  } else if (line.starts_with("pref")) {
    pos = 4;
  } else {
    return std::nullopt;
  }
  if (!Expect(line, pos, '(') || !IsQuote(line, pos)) return std::nullopt;
  std::optional<std::string> name = JsString(line, pos);
  if (!name || !Expect(line, pos, ',')) return std::nullopt;
  if (IsQuote(line, pos)) {
    std::optional<std::string> value = JsString(line, pos);
    if (!value) return std::nullopt;
    return std::pair{std::move(*name), std::move(*value)};
  }
  // A value that is not a string (a number, true or false) is the trimmed text up to the first
  // ")", so `user_pref("x.port", 587);` gives "587". Text after the ")" is not checked.
  const size_t close = line.find(')', pos);
  if (close == std::string_view::npos) return std::nullopt;
  return std::pair{std::move(*name), std::string(TrimView(line.substr(pos, close - pos)))};
}

const std::string& Pref(const std::unordered_map<std::string, std::string>& prefs,
                        const std::string& name) {
  // A missing name yields this shared empty string, so callers can trim the result or test it for
  // empty without a lookup check.
  static const std::string kNone;
  const auto found = prefs.find(name);
  return found == prefs.end() ? kNone : found->second;
}

// try_ssl: 2 STARTTLS, 3 TLS from the first byte; 0 (none) and 1 (STARTTLS when offered, from
// older versions) are what "auto" does anyway.
int32_t ThunderbirdSecurity(std::string_view trySsl) {
  trySsl = TrimView(trySsl);
  if (trySsl == "2") return ssStartTls;
  if (trySsl == "3") return ssTls;
  return ssAuto;
}

std::string WithSlash(std::string folder) {
  // An empty folder becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// --- msmtp -------------------------------------------------------------------------------------

// The values of one account, as views into the file's text: an account inherits by copying
// these, which stays cheap however long the values are.
struct MsmtpValues {
  // The views point into the text given to MsmtpDefaultAccount; MsmtpAccountOf copies them into
  // strings before that text goes away.
  std::optional<std::string_view> host, port, from, tls, starttls;

  void Overlay(const MsmtpValues& other) {
    for (auto member : {&MsmtpValues::host, &MsmtpValues::port, &MsmtpValues::from,
                        &MsmtpValues::tls, &MsmtpValues::starttls}) {
      // Only the values the other account sets replace this one's; unset members keep what they
      // hold.
      if (other.*member) this->*member = other.*member;
    }
  }
  std::optional<std::string_view>* Field(std::string_view command) {
    if (command == "host") return &host;
    if (command == "port") return &port;
    if (command == "from") return &from;
    if (command == "tls") return &tls;
    if (command == "tls_starttls") return &starttls;
    // Any other msmtp command gives null and is ignored by the caller.
    return nullptr;
  }
};

// An argument as msmtp reads it: a double-quoted one loses its quotes and its backslashes.
std::string MsmtpArgument(std::string_view text) {
  // An unquoted argument is returned whole, blanks included. In a quoted one, a backslash makes
  // the next character literal and the first unescaped quote ends the value, so "a\"b" gives a"b.
  if (text.empty() || text.front() != '"') return std::string(text);
  std::string value;
  for (size_t pos = 1; pos < text.size(); ++pos) {
    if (text[pos] == '"') break;
    if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
    value += text[pos];
  }
  return value;
}

// "on", or nothing at all, switches a msmtp flag on.
bool MsmtpOn(const std::optional<std::string_view>& value) {
  // A "tls" line with no argument leaves an empty view, which counts as on.
  return value && (value->empty() || MsmtpArgument(*value) == "on");
}

bool MsmtpOff(const std::optional<std::string_view>& value) {
  return value && MsmtpArgument(*value) == "off";
}

// "account name : parent, parent": an account starts from the defaults as they stand, then
// takes what each named account (defined above it) holds.
MsmtpValues NewMsmtpAccount(std::string_view parents, const MsmtpValues& defaults,
                            const std::unordered_map<std::string_view, MsmtpValues>& accounts) {
  // The defaults are copied as they stand at this account line, so defaults written below it do
  // not reach it. Parents are looked up only among accounts already read; unknown names are
  // skipped, and a later parent overrides an earlier one.
  MsmtpValues values = defaults;
  while (!parents.empty()) {
    const size_t comma = parents.find(',');
    const auto parent = accounts.find(TrimView(parents.substr(0, comma)));
    if (parent != accounts.end()) values.Overlay(parent->second);
    parents = comma == std::string_view::npos ? std::string_view() : parents.substr(comma + 1);
  }
  return values;
}

DefaultAccount MsmtpAccountOf(const MsmtpValues& values) {
  DefaultAccount account;
  if (values.host) account.server = MsmtpArgument(*values.host);
  // With no host there is no account at all, whatever else is set.
  if (account.server.empty()) return {};
  account.found = true;
  account.program = "msmtp";
  if (MsmtpOn(values.tls)) {
    // With tls on, tls_starttls off means TLS from the first byte and anything else means
    // STARTTLS. With tls off or absent, security keeps the value DefaultAccount starts with.
    account.security = MsmtpOff(values.starttls) ? ssTls : ssStartTls;
  }
  if (values.port) account.port = PortOf(MsmtpArgument(*values.port));
  // For example, tls on with tls_starttls off and no port gives 465.
  if (account.port == 0) account.port = DefaultPortFor(account.security);
  if (values.from) account.address = MsmtpArgument(*values.from);
  // A pattern ("%U@%H", "*@example.org") picks an account by address; it is not one itself.
  if (account.address.find_first_of("%*") != std::string::npos) account.address.clear();
  return account;
}

}  // namespace

std::unordered_map<std::string, std::string> ReadPrefs(std::string_view text) {
  std::unordered_map<std::string, std::string> prefs;
  for (std::string_view line : TextLines(text)) {
    // When a name appears more than once, the last line for it wins.
    if (auto pref = PrefLine(line)) prefs.insert_or_assign(std::move(pref->first), pref->second);
  }
  return prefs;
}

DefaultAccount AccountFromPrefs(const std::unordered_map<std::string, std::string>& prefs) {
  // The defaultaccount pref comes first, then the first entry of the accounts list
  // ("account1,account2" gives "account1").
  std::string id(TrimView(Pref(prefs, "mail.accountmanager.defaultaccount")));
  if (id.empty()) id = FirstItem(Pref(prefs, "mail.accountmanager.accounts"));
  if (id.empty()) return {};
  // Only the account's first identity is used.
  const std::string identity(FirstItem(Pref(prefs, "mail.account." + id + ".identities")));
  if (identity.empty()) return {};
  DefaultAccount account;
  account.program = "Thunderbird";
  account.address = Trim(Pref(prefs, "mail.identity." + identity + ".useremail"));
  account.displayName = Pref(prefs, "mail.identity." + identity + ".fullName");
  std::string smtp = Trim(Pref(prefs, "mail.identity." + identity + ".smtpServer"));
  if (smtp.empty()) smtp = Trim(Pref(prefs, "mail.smtp.defaultserver"));
  if (smtp.empty()) smtp = FirstItem(Pref(prefs, "mail.smtpservers"));
  if (!smtp.empty()) {
    // Recent versions keep outgoing servers under a second name.
    for (const char* prefix : {"mail.smtpserver.", "mail.outgoingserver."}) {
      const std::string key = prefix + smtp + ".";
      account.server = Trim(Pref(prefs, key + "hostname"));
      // A hostname missing under the first prefix makes the loop try the second; if neither has
      // one, server stays empty and security and port are not set.
      if (account.server.empty()) continue;
      account.security = ThunderbirdSecurity(Pref(prefs, key + "try_ssl"));
      account.port = PortOf(Pref(prefs, key + "port"));
      if (account.port == 0) account.port = DefaultPortFor(account.security);
      break;
    }
  }
  // An identity with an address but no server still counts as found; with neither, the result is
  // the empty account.
  account.found = !account.server.empty() || !account.address.empty();
  return account.found ? account : DefaultAccount{};
}

std::vector<std::string> ProfileFolders(std::string_view profilesIni, const std::string& root) {
  std::vector<std::string> installs, defaults, others;
  // A [Profile...] section points at others until a "Default=1" line in it switches the pointer to
  // defaults; every other section points at nothing.
  std::vector<std::string>* section = nullptr;  // where this section's Path goes
  std::string path;
  bool relative = true;
  bool install = false;
  auto close_section = [&] {
    if (section != nullptr && !path.empty()) {
      // The Path is joined to root unless IsRelative=0 or the path starts with "/".
      section->push_back(WithSlash(relative && path.front() != '/' ? root + path : path));
    }
    section = nullptr;
    path.clear();
    relative = true;
  };
  for (std::string_view raw : TextLines(profilesIni)) {
    const std::string_view line = TrimView(raw);
    if (line.starts_with('[')) {
      close_section();
      // An [Install...] section's Default names the profile that installation uses, and these
      // folders rank first.
      install = StartsWithNoCase(line, "[Install");
      section = StartsWithNoCase(line, "[Profile") ? &others : nullptr;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = TrimView(line.substr(0, equals));
    const std::string_view value = TrimView(line.substr(equals + 1));
    // These paths ignore IsRelative: they are absolute only when they start with "/".
    if (install && SameTextNoCase(name, "Default") && !value.empty()) {
      installs.push_back(
          WithSlash(value.front() == '/' ? std::string(value) : root + std::string(value)));
    } else if (section != nullptr && SameTextNoCase(name, "Path")) {
      path = value;
    } else if (section != nullptr && SameTextNoCase(name, "IsRelative")) {
      // The pointer is read only when the section closes, so the order of Path, IsRelative and
      // Default within a section does not matter.
      relative = value != "0";
    } else if (section != nullptr && SameTextNoCase(name, "Default") && value == "1") {
      section = &defaults;
    }
  }
  // The last section has no header after it, so it is closed here.
  close_section();
  std::vector<std::string> folders;
  std::unordered_set<std::string> seen;
  // Install defaults come first, then Default=1 profiles, then the rest; a folder that appears
  // again keeps only its first place.
  for (auto* list : {&installs, &defaults, &others}) {
    for (std::string& folder : *list) {
      if (seen.insert(folder).second) folders.push_back(std::move(folder));
    }
  }
  return folders;
}

DefaultAccount ThunderbirdDefaultAccount(const std::string& root) {
  const std::optional<std::string> ini = ReadWholeFile(root + "profiles.ini");
  if (!ini) return {};
  for (const std::string& folder : ProfileFolders(*ini, root)) {
    // The first folder with a readable prefs.js decides, even when its prefs give no account;
    // later folders are not tried.
    if (const std::optional<std::string> prefs = ReadWholeFile(folder + "prefs.js")) {
      return AccountFromPrefs(ReadPrefs(*prefs));
    }
  }
  return {};
}

DefaultAccount MsmtpDefaultAccount(std::string_view text) {
  MsmtpValues defaults;
  std::unordered_map<std::string_view, MsmtpValues> accounts;
  // Element references survive later insertions, so current stays valid.
  MsmtpValues* current = &defaults;
  for (std::string_view raw : TextLines(text)) {
    const std::string_view line = TrimView(raw);
    if (line.empty() || line.front() == '#') continue;
    size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) ++blank;
    const std::string_view command = line.substr(0, blank);
    const std::string_view argument = TrimView(line.substr(blank));
    if (command == "defaults") {
      current = &defaults;
    } else if (command == "account") {
      const size_t colon = argument.find(':');
      const std::string_view name = TrimView(argument.substr(0, colon));
      const std::string_view parents =
          colon == std::string_view::npos ? std::string_view() : argument.substr(colon + 1);
      MsmtpValues values = NewMsmtpAccount(parents, defaults, accounts);
      // Defining a name again replaces the earlier account. Commands go to this account until the
      // next "account" or "defaults" line.
      current = &(accounts[name] = values);
    } else if (auto* field = current->Field(command)) {
      *field = argument;
    }
  }
  // Only the account named "default" is used; the others only feed inheritance, which also covers
  // the "account default : name" form.
  const auto found = accounts.find("default");
  return found == accounts.end() ? DefaultAccount{} : MsmtpAccountOf(found->second);
}

// The roots are joined by plain concatenation, so home and configFolder must end with "/".
DefaultAccount FindDefaultAccountIn(const std::string& home, const std::string& configFolder) {
  // The usual installation first, then the sandboxed packages, which keep their own homes.
  for (const char* root : {".thunderbird/", "snap/thunderbird/common/.thunderbird/",
                           ".var/app/org.mozilla.Thunderbird/.thunderbird/"}) {
    DefaultAccount account = ThunderbirdDefaultAccount(home + root);
    if (account.found) return account;
  }
  // msmtp reads the first of these that exists, and only that one.
  for (const std::string& file : {home + ".msmtprc", configFolder + "msmtp/config"}) {
    if (const std::optional<std::string> text = ReadWholeFile(file)) {
      // A file that is present but has no default account ends the search: the second file is not
      // read.
      return MsmtpDefaultAccount(*text);
    }
  }
  return {};
}

SmtpSettings StartupSmtpSetup(const DefaultAccount& account) {
  SmtpSettings setup;
  setup.Server = account.server;
  setup.Sender = account.address;
  // A port of 0 (none found) becomes kDefaultSmtpPort.
  setup.Port = account.port == 0 ? kDefaultSmtpPort : account.port;
  setup.Security = account.security;
  return setup;
}

DefaultAccount FindDefaultAccount() { return FindDefaultAccountIn(HomeFolder(), ConfigFolder()); }

}  // namespace tess
