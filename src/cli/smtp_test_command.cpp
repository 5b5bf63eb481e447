#include "cli/smtp_test_command.h"

#include <cstdlib>
#include <map>
#include <ostream>

#include "app/resources.h"
#include "compose/mime_encoding.h"
#include "compose/rfc822_date.h"
#include "platform/files.h"
#include "smtp/spam.h"
#include "texts/language_store.h"
#include "util/email_address.h"
#include "util/text_encoding.h"

namespace tess {

namespace {

struct SmtpTestOptions {
  std::string server, from, to, user, password_variable, ca_file, message_file, timeout;
  int security = ssAuto;
  bool strict_loopback = false;
};

std::string ParseOptions(const std::vector<std::string>& args, SmtpTestOptions& options) {
  const std::map<std::string, int> securities = {
      {"auto", ssAuto}, {"starttls", ssStartTls}, {"tls", ssTls}, {"none", ssNone}};
  const std::map<std::string, std::string*> texts = {{"--server", &options.server},
                                                     {"--from", &options.from},
                                                     {"--to", &options.to},
                                                     {"--user", &options.user},
                                                     {"--password-env", &options.password_variable},
                                                     {"--ca-file", &options.ca_file},
                                                     {"--message", &options.message_file},
                                                     {"--timeout", &options.timeout}};
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "--strict-loopback") {
      options.strict_loopback = true;
      --i;
      continue;
    }
    if (i + 1 >= args.size()) return "missing value after " + args[i];
    const std::string& value = args[i + 1];
    if (args[i] == "--security") {
      auto found = securities.find(value);
      if (found == securities.end()) return "--security takes auto, starttls, tls or none";
      options.security = found->second;
    } else if (auto text = texts.find(args[i]); text != texts.end()) {
      *text->second = value;
    } else {
      return "unknown option: " + args[i];
    }
  }
  if (options.server.empty() || options.from.empty() || options.to.empty()) {
    return "--server, --from and --to are required";
  }
  if (!options.user.empty() && options.password_variable.empty()) {
    return "--user needs --password-env VARIABLE (the password is never typed on the line)";
  }
  return "";
}

// A short message that says what it is, for a test without a message of the user's.
std::string TestMessage(const SmtpTestOptions& options) {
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
  out.reserve(text.size() + text.size() / 50);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

int RunSmtpTestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SmtpTestOptions options;
  if (std::string problem = ParseOptions(args, options); !problem.empty()) {
    err << "tessaline-cli smtp-test: " << problem << "\n" << SmtpTestUsage();
    return 64;
  }
  std::string message = TestMessage(options);
  if (!options.message_file.empty()) {
    std::optional<std::string> bytes = ReadWholeFile(options.message_file);
    if (!bytes) {
      err << "tessaline-cli smtp-test: cannot read " << options.message_file << "\n";
      return 1;
    }
    message = WithCrLf(*bytes);
  }

  InstallSharedResources();
  TLanguageStore texts;
  texts.OpenFromSettings();

  TSmtpSetup setup;
  setup.Server = options.server;
  setup.Sender = options.from;
  setup.Auth = !options.user.empty();
  setup.Username = options.user;
  if (const char* password = std::getenv(options.password_variable.c_str());
      setup.Auth && password != nullptr) {
    setup.Password = password;
  }
  setup.Security = options.security;
  if (!options.timeout.empty()) setup.Timeout = std::atoi(options.timeout.c_str());

  TSPAM spam;
  spam.Setup(setup);
  spam.CaFile = options.ca_file;
  spam.ClearPasswordToLoopback = !options.strict_loopback;
  spam.MaxTry = 1;  // a check reports the first failure as it is
  spam.Texts = [&texts](std::string_view key) { return texts.Lookup(key); };
  spam.OnLine = [&out](std::string_view line, bool sent) {
    out << (sent ? "> " : "< ") << line << "\n" << std::flush;
  };
  TSpamRecipients recipients = {{options.to, spPending}};
  try {
    spam.Open();
    spam.Send(recipients, message);
    spam.Close();
  } catch (const ESpamError& error) {
    err << "tessaline-cli smtp-test: " << error.what() << "\n";
    return 1;
  }
  if (recipients[0].State != spDelivered) {
    err << "tessaline-cli smtp-test: the server refused " << options.to << "\n";
    return 1;
  }
  out << "delivered to " << options.to << "\n";
  return 0;
}

const char* SmtpTestUsage() {
  return "  tessaline-cli smtp-test --server HOST[:PORT] --from ADDR --to ADDR\n"
         "        [--user U --password-env VAR] [--security auto|starttls|tls|none]\n"
         "        [--ca-file FILE] [--message FILE.eml] [--timeout SECONDS]\n"
         "        [--strict-loopback]  (a local relay gets no password in clear either)\n"
         "                                         send one message and show the exchange;\n"
         "                                         exit 0 only when it was delivered\n";
}

}  // namespace tess
