/*
 * Tests the project subcommands new, set and show on .mlg files in the scratch program folder. It
 * checks the stored project through the "Key: value" lines that show prints, and for the SMTP
 * login by loading the file with LoadProject. The history test adds an event with the project
 * library and saves the file before running show. Failures exit 1 for a missing or already
 * existing file and 2 for a file that is not a project; bad options exit 64.
 */
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "cli/scratch_program.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "project/history.h"
#include "project/project.h"
#include "project/project_file.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

class ProjectCommandTest : public ScratchProgramTest {
 protected:
  CommandResult Project(const std::vector<std::string>& args) {
    return RunCommand("project", args);
  }

  std::string file_ = scratch_.File("june.mlg");
};

TEST_F(ProjectCommandTest, ANewProjectRoundTripsThroughShow) {
  WriteFile(scratch_.File("body.txt"), "Bonjour {Prénom},\nà bientôt.\n");  // stored CR LF
  WriteFile(scratch_.File("page.html"), "<p>Bonjour {Prénom}</p>");
  WriteFile(scratch_.File("list.txt"), "Nom;Prénom;E-mail\r\nDupont;Anne;anne@example.org\r\n");
  WriteFile(scratch_.File("tarifs.pdf"), "%PDF");
  // Every option of new at once, so the single show below can check each one.
  const CommandResult made = Project({"new",           file_,
                                      "--sender-name", "Anne Dupont",
                                      "--sender",      "anne@example.org",
                                      "--reply-to",    "reply@example.org",
                                      "--to-name",     "{Prénom}",
                                      "--to",          "{Email}",
                                      "--subject",     "Nouvelles de juin",
                                      "--text",        scratch_.File("body.txt"),
                                      "--html",        scratch_.File("page.html"),
                                      "--recipients",  scratch_.File("list.txt"),
                                      "--attach",      scratch_.File("tarifs.pdf"),
                                      "--smtp",        "smtp.example.org:587",
                                      "--smtp-sender", "bounce@example.org",
                                      "--charset",     "ISO-8859-1",
                                      "--id",          "Juin;2026",
                                      "--release",     "3"});
  ASSERT_EQ(made.code, 0) << made.err;

  const std::string shown = Project({"show", file_}).out;
  // Expected lines: the id "Juin;2026" becomes juin2026, --smtp is split into server and port, and
  // a Reply-To with no name shows two spaces. Date defaults to {$DATE}, the text is shown with its
  // CR LF escaped, and FieldLine and RecordCount come from the list.
  for (const std::string& line : std::vector<std::string>{
           "Id: juin2026\n",
           "Release: 3\n",
           "Charset: ISO-8859-1\n",
           "From: Anne Dupont <anne@example.org>\n",
           "To: {Prénom} <{Email}>\n",
           "Reply-To:  <reply@example.org>\n",
           "Subject: Nouvelles de juin\n",
           "Date: {$DATE}\n",
           "Text: Bonjour {Prénom},\\r\\nà bientôt.\\r\\n\n",
           "Html: <p>Bonjour {Prénom}</p>\n",
           "Base: " + scratch_.path() + "\n",
           "Attachments: " + scratch_.File("tarifs.pdf") + "\n",
           "Recipients: " + scratch_.File("list.txt") + "\n",
           "FieldLine: yes\n",
           "RecordCount: 1\n",
           "SmtpServer: smtp.example.org\n",
           "SmtpPort: 587\n",
           "SmtpSender: bounce@example.org\n",
       }) {
    // Each line is searched for anywhere in show's output, so order and extra lines do not matter.
    EXPECT_NE(shown.find(line), std::string::npos) << "missing " << line << "in\n" << shown;
  }

  // set changes one part of a mailbox and leaves the rest.
  ASSERT_EQ(Project({"set", file_, "--sender", "anne@example.net"}).code, 0);
  EXPECT_NE(Project({"show", file_}).out.find("From: Anne Dupont <anne@example.net>\n"),
            std::string::npos);

  // The login: the password comes from the environment, never from the command line.
  environment_.Set("JUNE_PASSWORD", "s3cret");
  // The variable's value is read when set runs, and --smtp-user with it turns Auth on.
  ASSERT_EQ(Project({"set", file_, "--smtp-user", "anne", "--smtp-password-env", "JUNE_PASSWORD",
                     "--smtp-security", "starttls"})
                .code,
            0);
  // Loads the file directly, since the test does not look for the password in show's output.
  tess::Project stored;
  ASSERT_TRUE(LoadProject(file_, stored, {}).status.ok());
  EXPECT_TRUE(stored.Smtp.Auth);
  EXPECT_EQ(stored.Smtp.Username, "anne");
  EXPECT_EQ(stored.Smtp.Password, "s3cret");
  EXPECT_NE(Project({"show", file_}).out.find("SmtpSecurity: starttls\n"), std::string::npos);
  // ssl is not an accepted security value, and naming an unset variable is a usage error.
  EXPECT_EQ(Project({"set", file_, "--smtp-security", "ssl"}).code, 64);
  EXPECT_EQ(Project({"set", file_, "--smtp-password-env", "NO_SUCH_VARIABLE_HERE"}).code, 64);
}

TEST_F(ProjectCommandTest, ShowsTheHistoryIndentedByLevel) {
  ASSERT_EQ(Project({"new", file_}).code, 0);
  tess::Project project;
  ASSERT_TRUE(LoadProject(file_, project, {}).status.ok());
  HistoryContext context;
  // A fixed time makes the session caption predictable: sessionFormat filled with 09:30:00.
  context.now = LocalDateTime{2026, 6, 1, 9, 30, 0, 1, 0};
  context.rootCaption = "Historique";
  context.sessionFormat = "Session %s";
  AddHistoryEvent(project, "100 envoyés", context);
  ASSERT_TRUE(SaveProject(file_, project, "History").ok());

  const std::string shown = Project({"show", file_}).out;
  // Adding 9 skips "History:\n" itself.
  const std::string history = shown.substr(shown.find("History:\n") + 9);
  // Four lines: the root caption, one level under it, the session, and the event, each two spaces
  // deeper than the one above.
  ASSERT_EQ(std::count(history.begin(), history.end(), '\n'), 4) << history;
  EXPECT_EQ(history.substr(0, 13), "  Historique\n");
  EXPECT_NE(history.find("\n      Session 09:30:00\n        100 envoyés\n"), std::string::npos)
      << history;
}

TEST_F(ProjectCommandTest, ReportsMissingFilesAndWrongUsage) {
  // show on a file that does not exist yet fails with 1.
  EXPECT_EQ(Project({"show", file_}).code, 1);
  ASSERT_EQ(Project({"new", file_}).code, 0);
  EXPECT_EQ(Project({"new", file_}).code, 1);  // never overwritten
  // set with a text file that does not exist fails with 1.
  EXPECT_EQ(Project({"set", file_, "--text", scratch_.File("none.txt")}).code, 1);
  WriteFile(scratch_.File("broken.mlg"), "not a project");
  // A file that is not a project exits 2, not 1.
  EXPECT_EQ(Project({"show", scratch_.File("broken.mlg")}).code, 2);
  // Usage errors: missing words, an unknown subcommand or option, an option without its value, a
  // non-numeric port, a negative release, a show with options, and unsubscribe values that are not
  // an address or a full URL.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"show"},
           {"open", file_},
           {"set", file_, "--subject"},
           {"set", file_, "--colour", "red"},
           {"set", file_, "--smtp", "host:port"},
           {"set", file_, "--release", "-2"},
           {"show", file_, "--subject", "x"},
           {"set", file_, "--unsubscribe-mail", "not an address"},
           {"set", file_, "--unsubscribe-web", "example.org/stop"},
       }) {
    EXPECT_EQ(Project(args).code, 64) << (args.empty() ? "" : args[0]);
  }
}

// A line break in a header value would split the stored header list: it is refused, and the
// project is left as it was.
TEST_F(ProjectCommandTest, LineBreaksInHeaderValuesAreRefused) {
  ASSERT_EQ(Project({"new", file_, "--sender-name", "Jean", "--sender", "j@example.org"}).code, 0);
  // Each header option is tried with both CRLF and a bare LF.
  for (const char* option : {"--sender-name", "--subject", "--to-name", "--unsubscribe-web"}) {
    for (const char* value : {"Jean\r\nBcc: x@evil.example", "Jean\nBcc: x@evil.example"}) {
      const CommandResult result = Project({"set", file_, option, value});
      EXPECT_EQ(result.code, 64) << option;
      EXPECT_NE(result.err.find("line break"), std::string::npos) << result.err;
    }
  }
  // After all the refused sets the sender is still exactly as new stored it.
  EXPECT_NE(Project({"show", file_}).out.find("From: Jean <j@example.org>\n"), std::string::npos);
}

TEST_F(ProjectCommandTest, UnsubscribeAddressesAreSetShownAndCleared) {
  // Spaces around the web address are trimmed, as the show line below has none.
  ASSERT_EQ(Project({"new", file_, "--unsubscribe-mail", "mailto:stop+{Email}@example.org",
                     "--unsubscribe-web", " https://example.org/stop?e={Email} "})
                .code,
            0);
  std::string shown = Project({"show", file_}).out;
  EXPECT_NE(shown.find("UnsubscribeMail: mailto:stop+{Email}@example.org\n"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("UnsubscribeWeb: https://example.org/stop?e={Email}\n"), std::string::npos)
      << shown;
  // An empty value clears the web address and leaves the mail address set.
  ASSERT_EQ(Project({"set", file_, "--unsubscribe-web", ""}).code, 0);
  shown = Project({"show", file_}).out;
  EXPECT_NE(shown.find("UnsubscribeWeb: \n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("UnsubscribeMail: mailto:"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tess
