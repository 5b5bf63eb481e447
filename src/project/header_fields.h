// The header fields of the message as the user edits them: a name and an address for the
// sender, the reply address and the recipient, the subject, and the hidden date, mailer and
// importance fields. A project keeps them as its header lines ("From=Name <address>"); loading
// a project fills the fields from those lines.
#pragma once

#include <string>

#include "project/project.h"

namespace tess {

struct HeaderFields {
  std::string SenderName, SenderEmail;
  std::string ReplyToName, ReplyToEmail;
  std::string RecipientName, RecipientEmail;
  std::string Subject;
  std::string Date = "{$DATE}";
  std::string Mailer;
  std::string Importance = "normal";
  std::string UnsubscribeMail, UnsubscribeWeb;
};

// "Name <address>", as a header line keeps a mailbox (" <>" when both are empty).
std::string JoinMailbox(const std::string& name, const std::string& address);
// The name and address of such a value; a value without "<...>" at its end is all address.
void SplitMailbox(const std::string& value, std::string& name, std::string& address);

// Rebuilds the project's header lines from the fields, as every message build starts: the
// fixed "Importance", "Mime-Version" and the date field, then sender, reply address, recipient
// and subject; the unsubscribe addresses are copied. A sender or reply address that is filled in
// becomes the default of new projects (defaultSender, defaultReplyTo are updated).
void RebuildHeaderLines(Project& project, const HeaderFields& fields, std::string& defaultSender,
                        std::string& defaultReplyTo);

// The fields of a loaded project. The date field always starts again as "{$DATE}".
HeaderFields HeaderFieldsOf(const Project& project);

}  // namespace tess
