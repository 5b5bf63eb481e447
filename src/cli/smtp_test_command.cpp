/*
 * Defines "smtp-test". The options go into a SmtpTestOptions kept by the command tree, and
 * SmtpTest runs them. SmtpTest first checks that a login comes with a password variable. It builds
 * the message, either a generated test message or a file rewritten to CR LF, and loads the
 * language texts the client uses for its messages. It then sets up one SmtpClient with a single
 * try and sends to one recipient while echoing every protocol line to out. The exit code is 0 only
 * when that recipient ends as delivered; an SmtpError or any other state gives 1.
 */
#include "cli/smtp_test_command.h"

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "app/resources.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "compose/mime_encoding.h"
#include "compose/rfc822_date.h"
#include "platform/files.h"
#include "smtp/smtp_client.h"
#include "texts/language_store.h"
#include "util/email_address.h"
#include "util/text_encoding.h"

namespace tess {

namespace {

// Maps the --security names to the client's constants; these are the same four names the option's
// OneOf check accepts.
constexpr std::pair<const char*, int> kSecurities[] = {
    {"auto", ssAuto}, {"starttls", ssStartTls}, {"tls", ssTls}, {"none", ssNone}};

struct SmtpTestOptions {
  std::string server, from, to, user, password_variable, ca_file, message_file;
  std::string security = "auto";
  int32_t timeout = -1;  // -1: the default of the client
  bool strict_loopback = false;
};

// An unknown name falls back to ssAuto; the option check lets only the table's names through.
int SecurityNamed(const std::string& name) {
  for (const auto& [choice, value] : kSecurities) {
    if (name == choice) return value;
  }
  return ssAuto;
}

// A short message that says what it is, for a test without a message of the user's.
std::string TestMessage(const SmtpTestOptions& options) {
  // The Message-ID takes the sender's domain, or localhost when the sender has none.
  const std::string domain = EmailDomain(options.from);
  return "From: <" + options.from + ">\r\n" + "To: <" + options.to + ">\r\n" +
         "Subject: Tessaline server test\r\n" + "Date: " + Rfc822DateNow() + "\r\n" +
         "Message-ID: <" + NewUniquePart() + "@" + (domain.empty() ? "localhost" : domain) +
         ">\r\n" + "Mime-Version: 1.0\r\n" + "Content-Type: text/plain; charset=\"UTF-8\"\r\n" +
         "\r\n" + "This message was sent by tessaline-cli smtp-test to check the server " +
         options.server + ".\r\n";
}

// The message's lines with CR LF endings, whatever ending the file used.
std::string WithCrLf(const std::string& text) {
  std::string out;
  // Leaves room for the CRs this function adds, about one per 50 bytes.
  out.reserve(text.size() + text.size() / 50);
  for (size_t i = 0; i < text.size(); ++i) {
    // Every CR is dropped and a CR is put before every LF. So "a\r\nb\n" becomes "a\r\nb\r\n",
    // while a lone CR disappears rather than ending a line.
    if (text[i] == '\r') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

int SmtpTest(const SmtpTestOptions& options, std::ostream& out, std::ostream& err) {
  // A login without a password variable is a usage error, thrown before anything is read or sent.
  if (!options.user.empty() && options.password_variable.empty()) {
    throw UsageError(
        "--user needs --password-env VARIABLE (the password is never typed on the "
        "line)");
  }
  std::string message = TestMessage(options);
  if (!options.message_file.empty()) {
    std::optional<std::string> bytes = ReadWholeFile(options.message_file);
    if (!bytes) {
      err << "tessaline-cli smtp-test: cannot read " << options.message_file << "\n";
      return kExitFailed;
    }
    message = WithCrLf(*bytes);
  }

  InstallSharedResources();
  TLanguageStore texts;
  // The store serves the client's Texts lookups below, so it must be open before the session
  // starts.
  texts.OpenFromSettings();

  SmtpSettings setup;
  setup.Server = options.server;
  setup.Sender = options.from;
  setup.Auth = !options.user.empty();
  setup.Username = options.user;
  // With no --password-env this calls getenv with an empty name. The result is used only when a
  // login is given, and an unset variable leaves Password at its default.
  if (const char* password = std::getenv(options.password_variable.c_str());
      setup.Auth && password != nullptr) {
    setup.Password = password;
  }
  setup.Security = SecurityNamed(options.security);
  // -1 keeps the client's default time-out; 0 and above are passed on.
  if (options.timeout >= 0) setup.Timeout = options.timeout;

  SmtpClient spam;
  spam.Setup(setup);
  spam.CaFile = options.ca_file;
  // By default a password may go in clear to a loopback relay; --strict-loopback turns that off.
  spam.ClearPasswordToLoopback = !options.strict_loopback;
  spam.MaxTry = 1;  // a check reports the first failure as it is
  spam.Texts = [&texts](std::string_view key) { return texts.Lookup(key); };
  // Each line is flushed as it comes, so the exchange shows live. "> " marks lines sent to the
  // server, "< " lines received.
  spam.OnLine = [&out](std::string_view line, bool sent) {
    out << (sent ? "> " : "< ") << line << "\n" << std::flush;
  };
  // A single recipient starting as pending; Send updates its State.
  TSpamRecipients recipients = {{options.to, spPending}};
  try {
    spam.Open();
    spam.Send(recipients, message);
    spam.Close();
  } catch (const SmtpError& error) {
    err << "tessaline-cli smtp-test: " << error.what() << "\n";
    return kExitFailed;
  }
  // Send can return without throwing while the server has refused the recipient; only spDelivered
  // counts as success.
  if (recipients[0].State != spDelivered) {
    err << "tessaline-cli smtp-test: the server refused " << options.to << "\n";
    return kExitFailed;
  }
  out << "delivered to " << options.to << "\n";
  return kExitDone;
}

}  // namespace

void DefineSmtpTestCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(tree.Root(), "smtp-test",
                               "Sends one message through a server and shows the exchange; exit "
                               "0 only when it was delivered.");
  SmtpTestOptions& options = tree.Keep<SmtpTestOptions>();
  AddValue(command, "--server", options.server, "HOST[:PORT]", "the server")->required();
  AddValue(command, "--from", options.from, "ADDR", "the envelope sender")->required();
  AddValue(command, "--to", options.to, "ADDR", "the recipient")->required();
  AddValue(command, "--user", options.user, "U", "the login; needs --password-env");
  AddValue(command, "--password-env", options.password_variable, "VAR",
           "the environment variable that holds the password (never typed on the line)");
  AddValue(command, "--security", options.security, "auto|starttls|tls|none",
           "STARTTLS when offered (auto, the default), always STARTTLS, TLS from the start, or "
           "none")
      ->check(OneOf({"auto", "starttls", "tls", "none"}));
  AddValue(command, "--ca-file", options.ca_file, "FILE",
           "the certificates to trust, in PEM, instead of the system's");
  AddValue(command, "--message", options.message_file, "FILE.eml",
           "the message to send (default: a short test message)");
  // 0 is accepted here and reaches the client as a time-out of 0.
  AddValue(command, "--timeout", options.timeout, "SECONDS", "the server's time-out")
      ->check(NumberIn(0, INT32_MAX));
  AddFlag(command, "--strict-loopback", options.strict_loopback,
          "a local relay gets no password in clear either");
  tree.SetAction(command, [&tree, &options] { return SmtpTest(options, tree.out, tree.err); });
}

}  // namespace tess
