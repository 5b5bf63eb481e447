// The user's default mail account, looked up at start-up so that a first project already has an
// SMTP server and a sender address. Linux has no system-wide mail account, so the lookup reads
// the configuration of the mail programs a user is likely to have set up: Thunderbird's default
// profile first, then msmtp.
//
// Every reader here takes the files as they are on disk, edited by hand or written by another
// program: any bytes are accepted, and what cannot be understood reads as missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "smtp/smtp_setup.h"

namespace tess {

struct DefaultAccount {
  bool found = false;
  std::string program;      // "Thunderbird" or "msmtp"
  std::string server;       // host name or address, without a port
  int32_t port = 0;         // the account's port, or the usual one for its security
  std::string address;      // the sender address
  std::string displayName;  // kept for information: nothing reads it
  // Only a choice the account makes explicitly: an account without encryption stays "auto",
  // which still upgrades when the server offers STARTTLS and keeps the password off the wire.
  int32_t security = ssAuto;  // an SmtpSecurity value

  bool operator==(const DefaultAccount&) const = default;
};

// Looks in HomeFolder() and ConfigFolder(). Never fails: nothing found gives found == false and
// empty fields.
DefaultAccount FindDefaultAccount();
// The same with the two folders given (each ending with "/").
DefaultAccount FindDefaultAccountIn(const std::string& home, const std::string& configFolder);

// The session SMTP settings of a start, before the settings are read over them: the server,
// port, address and security found (port 25 when none), a 60-second time-out, no authentication.
SmtpSettings StartupSmtpSetup(const DefaultAccount& account);

// The default account of the default profile under a Thunderbird root (the folder that holds
// profiles.ini, ending with "/"). The profile is the one of the first [Install...] section's
// Default, else the [Profile...] marked Default=1, else the first profile: the first of those
// whose prefs.js can be read.
DefaultAccount ThunderbirdDefaultAccount(const std::string& root);

// The account a prefs.js gives: "mail.accountmanager.defaultaccount" (else the first of
// "mail.accountmanager.accounts"), its first identity's address and name, and that identity's
// SMTP server (else "mail.smtp.defaultserver", else the first of "mail.smtpservers"): its host,
// port and "try_ssl". found when a server or an address is known.
DefaultAccount AccountFromPrefs(const std::unordered_map<std::string, std::string>& prefs);

// The preferences of a prefs.js text: each line `user_pref("name", value);` (or `pref(...)`)
// gives name -> value, a string value decoded from its JavaScript escapes, any other value
// (number, true, false) as written. A later line replaces an earlier one; other lines are
// ignored.
std::unordered_map<std::string, std::string> ReadPrefs(std::string_view text);

// The profile folders of a profiles.ini text, in the order ThunderbirdDefaultAccount tries them,
// each made absolute against root and ending with "/".
std::vector<std::string> ProfileFolders(std::string_view profilesIni, const std::string& root);

// msmtp's default account in the text of its configuration file: the account named "default"
// (usually "account default : name"), with what it inherits from "defaults" and from the accounts
// it names. Host, port ("port", else 465 for TLS without STARTTLS, else 25), "from" and the
// security of "tls" and "tls_starttls". Not found without a default account or host.
DefaultAccount MsmtpDefaultAccount(std::string_view text);

}  // namespace tess
