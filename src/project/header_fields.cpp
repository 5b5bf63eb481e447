/*
 * Turns the edited header fields into a project's "Name=value" header lines and back. JoinMailbox
 * and SplitMailbox convert between a name and address pair and one "Name <address>" value.
 * RebuildHeaderLines writes the fields and updates the caller's defaults; HeaderFieldsOf reads
 * them back.
 */
#include "project/header_fields.h"

#include "util/text_tools.h"

namespace tess {

std::string JoinMailbox(const std::string& name, const std::string& address) {
  return name + " <" + address + ">";
}

void SplitMailbox(const std::string& value, std::string& name, std::string& address) {
  const size_t open = value.rfind(" <");
  if (open == std::string::npos || value.back() != '>') {
    name.clear();
    address = Trim(value);
    return;
  }
  name = value.substr(0, open);
  address = value.substr(open + 2, value.size() - open - 3);
}

void RebuildHeaderLines(Project& project, const HeaderFields& fields, std::string& defaultSender,
                        std::string& defaultReplyTo) {
  project.HeaderLines.clear();
  project.SetHeaderValue("Importance", "normal");
  project.SetHeaderValue("Mime-Version", "1.0");
  project.SetHeaderValue("Date", "{$DATE}");
  // From and Reply-To are set from the defaults first only to place their lines after the fixed
  // ones and in this order; the field values below replace them in place.
  project.SetHeaderValue("From", defaultSender);
  project.SetHeaderValue("Reply-To", defaultReplyTo);
  const std::string from = JoinMailbox(fields.SenderName, fields.SenderEmail);
  const std::string reply_to = JoinMailbox(fields.ReplyToName, fields.ReplyToEmail);
  project.SetHeaderValue("From", from);
  project.SetHeaderValue("Reply-To", reply_to);
  project.SetHeaderValue("To", JoinMailbox(fields.RecipientName, fields.RecipientEmail));
  project.SetHeaderValue("Subject", fields.Subject);
  project.SetHeaderValue("Date", fields.Date);
  project.UnsubscribeMail = JoinLineBreaks(Trim(fields.UnsubscribeMail));
  project.UnsubscribeWeb = JoinLineBreaks(Trim(fields.UnsubscribeWeb));
  // " <>" is the join of an empty name and address, so a pair with either part filled in updates
  // the default.
  if (from != " <>") defaultSender = from;
  if (reply_to != " <>") defaultReplyTo = reply_to;
}

HeaderFields HeaderFieldsOf(const Project& project) {
  HeaderFields fields;
  SplitMailbox(project.HeaderValue("From"), fields.SenderName, fields.SenderEmail);
  SplitMailbox(project.HeaderValue("Reply-To"), fields.ReplyToName, fields.ReplyToEmail);
  SplitMailbox(project.HeaderValue("To"), fields.RecipientName, fields.RecipientEmail);
  fields.Subject = project.HeaderValue("Subject");
  fields.Mailer = project.HeaderValue("X-Mailer");
  fields.UnsubscribeMail = project.UnsubscribeMail;
  fields.UnsubscribeWeb = project.UnsubscribeWeb;
  const std::string importance = project.HeaderValue("Importance");
  if (!importance.empty()) fields.Importance = importance;
  return fields;
}

}  // namespace tess
