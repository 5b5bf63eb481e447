/*
 * Checks the mailbox helpers and the link between a project's header lines and a HeaderFields
 * record. SplitMailbox cuts a "name <address>" value into its two parts, and JoinMailbox puts them
 * back together. HeaderFieldsOf reads the fields out of a project's header values.
 * RebuildHeaderLines writes them back as a fixed list of lines and updates the caller's default
 * sender and reply-to strings.
 */
#include "project/header_fields.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(MailboxTest, SplitsAndJoinsHeaderFields) {
  struct Case {
    std::string value, name, address;
  };
  // The last case shows that the address comes from the final angle-bracket pair, with the rest
  // kept as the name. A value without brackets is all address.
  const Case cases[] = {
      {"Anne Dupont <anne@example.org>", "Anne Dupont", "anne@example.org"},
      {" <anne@example.org>", "", "anne@example.org"},
      {" <>", "", ""},
      {"anne@example.org", "", "anne@example.org"},
      {"", "", ""},
      {"A <b> <c@d>", "A <b>", "c@d"},
  };
  for (const Case& c : cases) {
    std::string name, address;
    SplitMailbox(c.value, name, address);
    EXPECT_EQ(name, c.name) << c.value;
    EXPECT_EQ(address, c.address) << c.value;
  }
  EXPECT_EQ(JoinMailbox("Anne", "a@b.c"), "Anne <a@b.c>");
}

TEST(HeaderFieldsTest, ComeFromTheProjectHeaderLines) {
  Project project;
  project.SetHeaderValue("From", "Anne Dupont <anne@example.org>");
  project.SetHeaderValue("To", "{Prénom} <{Email}>");
  project.SetHeaderValue("Subject", "Juin");
  project.SetHeaderValue("Date", "Mon, 1 jun 2026 09:00:00 +0200");
  const HeaderFields fields = HeaderFieldsOf(project);
  EXPECT_EQ(fields.SenderName, "Anne Dupont");
  EXPECT_EQ(fields.SenderEmail, "anne@example.org");
  EXPECT_EQ(fields.RecipientName, "{Prénom}");
  EXPECT_EQ(fields.RecipientEmail, "{Email}");
  EXPECT_EQ(fields.ReplyToEmail, "");
  EXPECT_EQ(fields.Subject, "Juin");
  // A fixed date set on the project still reads back as "{$DATE}". An Importance the project never
  // set reads as "normal".
  EXPECT_EQ(fields.Date, "{$DATE}");
  EXPECT_EQ(fields.Importance, "normal");
}

TEST(HeaderFieldsTest, RebuildWritesTheLinesAndRemembersFilledAddresses) {
  Project project;
  HeaderFields fields;
  fields.SenderName = "Anne";
  fields.SenderEmail = "anne@example.org";
  fields.Subject = "Juin";
  std::string default_sender = "old <old@example.org>";
  std::string default_reply = "keep <keep@example.org>";
  RebuildHeaderLines(project, fields, default_sender, default_reply);
  // The lines come in a fixed order. Empty Reply-To and To are still written, as " <>", rather
  // than left out.
  EXPECT_EQ(project.HeaderLines,
            (std::vector<std::string>{"Importance=normal", "Mime-Version=1.0", "Date={$DATE}",
                                      "From=Anne <anne@example.org>", "Reply-To= <>", "To= <>",
                                      "Subject=Juin"}));
  // A filled sender replaces the caller's default sender string.
  EXPECT_EQ(default_sender, "Anne <anne@example.org>");
  EXPECT_EQ(default_reply, "keep <keep@example.org>");  // empty fields leave the default
}

}  // namespace
}  // namespace tess
