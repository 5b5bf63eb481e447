// TSmtpSetup: the settings the SMTP client is configured from. The program keeps two of them:
// the session settings (kept in the settings tree, they give every new project its values) and
// each project's own copy, which its tests and sessions use.
#pragma once

#include <cstdint>
#include <string>

namespace tess {

inline constexpr int32_t kDefaultSmtpPort = 25;
inline constexpr int32_t kDefaultSmtpTimeout = 60;  // seconds

// Copied by value. No field is validated: the server and the sender may be empty, and the
// password is kept in clear as the project file and the settings keep it.
struct TSmtpSetup {
  std::string Server;  // host name or address, optionally followed by ":" and a port
  std::string Spare;   // a second text that no operation reads or writes
  std::string Sender;  // envelope sender ("MAIL FROM")
  bool Auth = false;   // authenticate before sending
  std::string Username;
  std::string Password;
  int32_t Timeout = kDefaultSmtpTimeout;  // longest wait of any network step, in seconds
  int32_t Port = kDefaultSmtpPort;

  bool operator==(const TSmtpSetup&) const = default;
};

// A Port of 0 becomes 25 and a Timeout of 0 becomes 60: a record filled from empty fields
// still connects somewhere sensible.
void ApplySmtpDefaults(TSmtpSetup& setup);

}  // namespace tess
