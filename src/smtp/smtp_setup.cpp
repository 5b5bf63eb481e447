/*
 * Moves SMTP settings between a settings record and the main window's controls. ShowSmtpSetup
 * fills the controls from the record and TakeSmtpSetup reads them back. SmtpSetupPage wraps both
 * with a suspension flag, so a Show's own widget updates are not taken as user edits.
 */
#include "smtp/smtp_setup.h"

namespace tess {

void ApplySmtpDefaults(SmtpSettings& setup) {
  if (setup.Port == 0) setup.Port = kDefaultSmtpPort;
  if (setup.Timeout == 0) setup.Timeout = kDefaultSmtpTimeout;
}

void ShowSmtpSetup(SmtpSettings& record, SmtpSetupFields& fields) {
  // The record itself is changed: a stored Port of 0 stays 25 in the record as well as in the
  // form.
  ApplySmtpDefaults(record);
  fields.SmtpHost = record.Server;
  fields.SmtpSender = record.Sender;
  fields.Form = {record.Port,     record.Timeout,  record.Auth,
                 record.Username, record.Password, record.Security};
}

void TakeSmtpSetup(const SmtpSetupFields& fields, SmtpSettings& record) {
  const SmtpSetupFormValues& form = fields.Form;
  record.Server = fields.SmtpHost;
  record.Sender = fields.SmtpSender;
  record.Timeout = form.Timeout == 0 ? kDefaultSmtpTimeout : form.Timeout;
  record.Username = form.Username;
  record.Password = form.Password;
  record.Auth = form.Auth;
  record.Port = form.Port == 0 ? kDefaultSmtpPort : form.Port;
  record.Security = form.Security;
}

void SmtpSetupPage::Show(SmtpSettings& record) {
  // Restored even when the front end throws: a handler left suspended would lose every later
  // edit without a word.
  struct Suspension {
    bool& flag;
    // was keeps the earlier flag, so a Show reached from inside another Show leaves the outer one
    // suspended.
    bool was;
    ~Suspension() { flag = was; }
  } suspension{suspended_, suspended_};
  suspended_ = true;
  ShowSmtpSetup(record, fields);
  if (OnShow) OnShow(fields);
}

bool SmtpSetupPage::Change(SmtpSettings& record) {
  if (suspended_) return false;
  TakeSmtpSetup(fields, record);
  return true;
}

bool SmtpSetupPage::DialogClosed(bool ok, SmtpSettings& record) {
  if (ok) return Change(record);
  // Refilling the fields from the record discards whatever the dialog changed.
  Show(record);
  return false;
}

}  // namespace tess
