// SmtpSettings: the settings the SMTP client is configured from. The program keeps two of them:
// the session settings (TSettings::smtp, kept under the Smtp key of the settings tree; they give
// every new project its values, and a project saved gives them its own) and each project's own
// copy (Project::Smtp, kept in the project file), which its tests and sessions use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

inline constexpr int32_t kDefaultSmtpPort = 25;
inline constexpr int32_t kDefaultSmtpTimeout = 60;  // seconds

// How the connection to the server is protected (the Security field).
enum SmtpSecurity : int32_t {
  ssAuto = 0,      // STARTTLS when offered; a password never goes in clear beyond loopback
  ssStartTls = 1,  // STARTTLS required
  ssTls = 2,       // TLS from the first byte (usually port 465)
  ssNone = 3,      // no encryption at all, whatever the server offers
};

// Copied by value. No field is validated: the server and the sender may be empty, and the
// password is kept in clear as the project file and the settings keep it.
struct SmtpSettings {
  std::string Server;  // host name or address, optionally followed by ":" and a port
  std::string Spare;   // a second text that no operation reads or writes
  std::string Sender;  // envelope sender ("MAIL FROM")
  bool Auth = false;   // authenticate before sending
  std::string Username;
  std::string Password;
  int32_t Timeout = kDefaultSmtpTimeout;  // longest wait of any network step, in seconds
  int32_t Port = kDefaultSmtpPort;
  int32_t Security = ssAuto;  // an SmtpSecurity value

  bool operator==(const SmtpSettings&) const = default;
};

// A Port of 0 becomes 25 and a Timeout of 0 becomes 60: a record filled from empty fields
// still connects somewhere sensible.
void ApplySmtpDefaults(SmtpSettings& setup);

// The values of the SMTP properties dialog (SmtpSettingsForm), as its controls hold them.
struct SmtpSetupFormValues {
  int32_t Port = kDefaultSmtpPort;        // PortEdit
  int32_t Timeout = kDefaultSmtpTimeout;  // TimeoutEdit: the control allows 0 to 1,000 seconds
  bool Auth = false;                      // AUthCb
  std::string Username;                   // AuthUsername
  std::string Password;                   // AuthPassword
  int32_t Security = ssAuto;              // the encryption choice, an SmtpSecurity value

  bool operator==(const SmtpSetupFormValues&) const = default;
};

// Every SMTP control of the main window: the sending page's two fields and the dialog's values.
struct SmtpSetupFields {
  std::string SmtpHost;    // SmtpHostEdit
  std::string SmtpSender;  // SmtpSenderEdit
  SmtpSetupFormValues Form;

  bool operator==(const SmtpSetupFields&) const = default;
};

// Writes the record into the fields, after ApplySmtpDefaults on the record itself.
void ShowSmtpSetup(SmtpSettings& record, SmtpSetupFields& fields);
// Reads the fields into the record as they are (Spare is left alone), except that a Port of 0
// becomes 25 and a Timeout of 0 becomes 60. Nothing is validated: an empty server or sender is
// refused later, by the send command and the checklist.
void TakeSmtpSetup(const SmtpSetupFields& fields, SmtpSettings& record);

// The main window's SMTP controls with their change handler. Writing the record into the
// controls must not count as an edit by the user, so the handler is suspended while it happens.
class SmtpSetupPage {
 public:
  SmtpSetupFields fields;
  // Runs inside Show, with the handler suspended, once the fields hold the record: the front
  // end copies them into its widgets, whose change signals then call Change harmlessly.
  std::function<void(const SmtpSetupFields&)> OnShow;

  // ShowSmtpSetup with the handler suspended: a project was created or loaded, or the dialog was
  // cancelled.
  void Show(SmtpSettings& record);
  // SmtpSetupChange: unless suspended, takes the fields into the record and returns true, and
  // the caller marks the project modified. False (record untouched) while suspended.
  bool Change(SmtpSettings& record);
  // SmtpSetupButClick once the dialog has closed: OK runs Change; any other result shows the
  // record again, undoing the dialog's edits, and returns false.
  bool DialogClosed(bool ok, SmtpSettings& record);
  bool Suspended() const { return suspended_; }

 private:
  bool suspended_ = false;
};

}  // namespace tess
