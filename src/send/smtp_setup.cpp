/*
 * Fills an SMTP setup's zero port and time-out with the defaults.
 */
#include "send/smtp_setup.h"

namespace tess {

void ApplySmtpDefaults(TSmtpSetup& setup) {
  if (setup.Port == 0) setup.Port = kDefaultSmtpPort;
  if (setup.Timeout == 0) setup.Timeout = kDefaultSmtpTimeout;
}

}  // namespace tess
