#include "cli/project_command.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "app/settings.h"
#include "app/workspace.h"
#include "compose/html_objects.h"
#include "platform/files.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "project/project_file.h"
#include "recipients/recipients_file.h"
#include "util/email_address.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kFileError = 2;
constexpr int kUsage = 64;

// An option that changes the project: it returns "" or the problem it met.
using Change = std::function<std::string(Project&)>;

// Names typed in a shell are relative to its current folder; the project keeps them absolute
// so that it finds its files wherever it is opened from.
std::string Absolute(const std::string& path) {
  return path.empty() || IsAbsolutePath(path) ? path : CurrentFolder() + path;
}

bool ParseNumber(const std::string& text, int32_t& number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Replaces the name or the address part of a mailbox header field.
Change MailboxPart(std::string header, bool isName, std::string value) {
  return [=](Project& project) {
    std::string name, address;
    SplitMailbox(project.HeaderValue(header), name, address);
    (isName ? name : address) = value;
    project.SetHeaderValue(header, JoinMailbox(name, address));
    return std::string();
  };
}

Change TextBody(std::string file) {
  return [=](Project& project) -> std::string {
    std::optional<std::string> bytes = ReadWholeFile(file);
    if (!bytes) return "cannot read " + file;
    // Files from outside are taken as UTF-8, else as Windows-1252.
    project.TextBody = WithCrLf(TextToUtf8(*bytes));
    return std::string();
  };
}

// The page becomes the HTML version as an import makes it: its location and base are kept,
// its references made absolute and the local objects it names loaded and embedded.
Change HtmlPage(std::string file) {
  return [=](Project& project) -> std::string {
    if (!FileExists(file)) return "no such page: " + file;
    PageBackground background;
    HtmlDocument document{project.HtmlSource, project.Url,   project.Base,
                          project.Objects,    project.Embed, background};
    LoadHtml(document, file, nullptr);
    return std::string();
  };
}

Change Recipients(std::string file) {
  return [=](Project& project) -> std::string {
    if (!FileExists(file)) return "no such recipients file: " + file;
    TDestForm recipients;
    recipients.SetRecipientsFile(file, false, -1, -1);
    recipients.GetRecordCount(true);
    TakeRecipients(project, recipients);
    return std::string();
  };
}

// "host" or "host:port"; false for a port that is not a number from 1 to 65535.
bool SplitServer(const std::string& text, std::string& host, int32_t& port) {
  const size_t colon = text.rfind(':');
  host = text.substr(0, colon);
  if (colon == std::string::npos) return true;
  return ParseNumber(text.substr(colon + 1), port) && port > 0 && port <= 65535;
}

constexpr std::pair<const char*, int32_t> kSecurityChoices[] = {
    {"auto", ssAuto}, {"starttls", ssStartTls}, {"tls", ssTls}, {"none", ssNone}};

// The SmtpSecurity value of a choice's name, -1 for an unknown name.
int32_t SecurityNamed(const std::string& name) {
  for (const auto& [choice, value] : kSecurityChoices) {
    if (name == choice) return value;
  }
  return -1;
}

std::string SecurityName(int32_t security) {
  for (const auto& [choice, value] : kSecurityChoices) {
    if (security == value) return choice;
  }
  return std::to_string(security);
}

// Options whose value goes into a header line, where a line break would start another one.
constexpr std::string_view kOneLineOptions[] = {
    "--sender-name", "--sender", "--reply-to-name",    "--reply-to",
    "--to-name",     "--to",     "--subject",          "--smtp-sender",
    "--charset",     "--id",     "--unsubscribe-mail", "--unsubscribe-web"};

bool TakesOneLine(const std::string& option) {
  return std::find(std::begin(kOneLineOptions), std::end(kOneLineOptions), option) !=
         std::end(kOneLineOptions);
}

// An unsubscribe address with or without "mailto:" (and its "?subject=..."); one with fields
// is only known when merged.
std::string UnsubscribeMailProblem(const std::string& value) {
  if (value.empty() || value.find('{') != std::string::npos) return "";
  std::string_view address = value;
  if (StartsWithNoCase(address, "mailto:")) address.remove_prefix(7);
  address = address.substr(0, address.find('?'));
  return IsValidEmail(address, true) ? "" : "not an e-mail address: " + value;
}

std::string UnsubscribeWebProblem(const std::string& value) {
  if (value.empty() || value.starts_with("{")) return "";
  if (StartsWithNoCase(value, "https://") || StartsWithNoCase(value, "http://")) return "";
  return "not a web address (https://...): " + value;
}

// Turns the option words into changes; returns the problem, or "" when they make sense.
std::string ParseChanges(const std::vector<std::string>& args, size_t first,
                         std::vector<Change>& changes) {
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) return "missing value after " + option;
    const std::string value = args[++i];
    if (TakesOneLine(option) && value.find_first_of("\r\n") != std::string::npos) {
      return "a line break is not allowed in " + option;
    }
    if (option == "--sender-name") {
      changes.push_back(MailboxPart("From", true, value));
    } else if (option == "--sender") {
      changes.push_back(MailboxPart("From", false, value));
    } else if (option == "--reply-to-name") {
      changes.push_back(MailboxPart("Reply-To", true, value));
    } else if (option == "--reply-to") {
      changes.push_back(MailboxPart("Reply-To", false, value));
    } else if (option == "--to-name") {
      changes.push_back(MailboxPart("To", true, value));
    } else if (option == "--to") {
      changes.push_back(MailboxPart("To", false, value));
    } else if (option == "--subject") {
      changes.push_back([value](Project& p) {
        p.SetHeaderValue("Subject", value);
        return std::string();
      });
    } else if (option == "--unsubscribe-mail" || option == "--unsubscribe-web") {
      const bool mail = option == "--unsubscribe-mail";
      const std::string trimmed = Trim(value);
      if (std::string problem =
              mail ? UnsubscribeMailProblem(trimmed) : UnsubscribeWebProblem(trimmed);
          !problem.empty()) {
        return problem;
      }
      changes.push_back([mail, trimmed](Project& p) {
        (mail ? p.UnsubscribeMail : p.UnsubscribeWeb) = trimmed;
        return std::string();
      });
    } else if (option == "--text") {
      changes.push_back(TextBody(Absolute(value)));
    } else if (option == "--html") {
      changes.push_back(HtmlPage(Absolute(value)));
    } else if (option == "--recipients") {
      changes.push_back(Recipients(Absolute(value)));
    } else if (option == "--attach") {
      changes.push_back([value = Absolute(value)](Project& p) -> std::string {
        if (!FileExists(value)) return "no such file to attach: " + value;
        AddUnique(p.Attachments, value);
        return std::string();
      });
    } else if (option == "--smtp") {
      std::string host;
      int32_t port = 0;
      if (!SplitServer(value, host, port)) return "not a server or port: " + value;
      changes.push_back([host, port](Project& p) {
        p.Smtp.Server = host;
        if (port > 0) p.Smtp.Port = port;
        return std::string();
      });
    } else if (option == "--smtp-sender") {
      changes.push_back([value](Project& p) {
        p.Smtp.Sender = value;
        return std::string();
      });
    } else if (option == "--smtp-user") {
      changes.push_back([value](Project& p) {
        p.Smtp.Auth = !value.empty();
        p.Smtp.Username = value;
        return std::string();
      });
    } else if (option == "--smtp-password-env") {
      // Read from the environment, so that the password stays out of the shell's history.
      const char* password = std::getenv(value.c_str());
      if (password == nullptr) return "no environment variable " + value;
      changes.push_back([password = std::string(password)](Project& p) {
        p.Smtp.Password = password;
        return std::string();
      });
    } else if (option == "--smtp-security") {
      const int32_t security = SecurityNamed(value);
      if (security < 0) return "not a security choice (auto, starttls, tls, none): " + value;
      changes.push_back([security](Project& p) {
        p.Smtp.Security = security;
        return std::string();
      });
    } else if (option == "--smtp-timeout") {
      int32_t seconds = 0;
      if (!ParseNumber(value, seconds) || seconds <= 0)
        return "not a time-out in seconds: " + value;
      changes.push_back([seconds](Project& p) {
        p.Smtp.Timeout = seconds;
        return std::string();
      });
    } else if (option == "--charset") {
      changes.push_back([value](Project& p) {
        p.Charset = value;
        return std::string();
      });
    } else if (option == "--id") {
      changes.push_back([value](Project& p) {
        p.SetProjectId(value);
        return std::string();
      });
    } else if (option == "--release") {
      int32_t release = 0;
      if (!ParseNumber(value, release) || release < 0) return "not a release number: " + value;
      changes.push_back([release](Project& p) {
        p.Release = release;
        return std::string();
      });
    } else {
      return "unknown option: " + option;
    }
  }
  return "";
}

// The values a new project starts from: the user's settings, as the program would use them.
ProjectDefaults DefaultsFromSettings() {
  TSettings settings;
  try {
    settings.ReadSettings(CurrentUserSettings());
  } catch (const std::exception&) {
  }
  return ProjectDefaultsFrom(settings);
}

void PrintList(std::ostream& out, const char* name, const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : "; ") + item;
  out << name << ": " << joined << "\n";
}

void PrintHistory(std::ostream& out, const HistoryTree& history, int node, int depth) {
  out << std::string(2 * depth, ' ') << EscapeLineBreaks(history.Node(node).text) << "\n";
  for (int child : history.Node(node).children) PrintHistory(out, history, child, depth + 1);
}

void PrintProject(std::ostream& out, const Project& p) {
  out << "File: " << p.FileName << "\n"
      << "Id: " << p.ProjectId << "\n"
      << "Release: " << p.Release << "\n"
      << "SentRelease: " << p.SentRelease << "\n"
      << "ReleaseDirty: " << (p.ReleaseDirty ? "yes" : "no") << "\n"
      << "Charset: " << p.Charset << "\n";
  for (const char* header :
       {"From", "To", "Reply-To", "Subject", "Date", "Importance", "X-Mailer", "Mime-Version"}) {
    out << header << ": " << p.HeaderValue(header) << "\n";
  }
  out << "UnsubscribeMail: " << p.UnsubscribeMail << "\n"
      << "UnsubscribeWeb: " << p.UnsubscribeWeb << "\n";
  out << "Text: " << EscapeLineBreaks(p.TextBody) << "\n"
      << "Html: " << EscapeLineBreaks(p.HtmlSource) << "\n"
      << "Url: " << p.Url << "\n"
      << "Base: " << p.Base << "\n";
  std::vector<std::string> objects;
  for (const ProjectObject& object : p.Objects) {
    objects.push_back(object.name + " (" + std::to_string(object.bytes.size()) + " bytes)");
  }
  PrintList(out, "Objects", objects);
  PrintList(out, "Embed", p.Embed);
  PrintList(out, "Attachments", p.Attachments);
  out << "Recipients: " << p.Recipients.file << "\n"
      << "FieldLine: " << ((p.Flags & kFlagFieldLine) ? "yes" : "no") << "\n"
      << "Deduplicated: " << ((p.Flags & kFlagDeduplicated) ? "yes" : "no") << "\n"
      << "RecordCount: " << p.Recipients.recordCount << "\n"
      << "Resume: " << p.ResumeAddress << "\n"
      << "SmtpServer: " << p.Smtp.Server << "\n"
      << "SmtpPort: " << p.Smtp.Port << "\n"
      << "SmtpSender: " << p.Smtp.Sender << "\n"
      << "SmtpAuth: " << (p.Smtp.Auth ? "yes" : "no") << "\n"
      << "SmtpUsername: " << p.Smtp.Username << "\n"
      << "SmtpTimeout: " << p.Smtp.Timeout << "\n"
      << "SmtpSecurity: " << SecurityName(p.Smtp.Security) << "\n";
  PrintList(out, "GlobalVars", p.GlobalVars.Entries());
  out << "SentCount: " << p.SentCount << "\n"
      << "Sessions: " << p.Sessions << "\n"
      << "Filtered: " << p.Filtered << "\n"
      << "History:\n";
  for (int top : p.History.TopLevel()) PrintHistory(out, p.History, top, 1);
}

}  // namespace

int RunProjectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "tessaline-cli project: " << problem << "\n" << ProjectUsage();
    return kUsage;
  };
  if (args.size() < 2) return usage("expected new, set or show and a project file");
  const std::string& verb = args[0];
  const std::string file = Absolute(args[1]);
  if (verb != "new" && verb != "set" && verb != "show") return usage("unknown action: " + verb);
  if (verb == "show" && args.size() > 2) return usage("show takes no options");
  std::vector<Change> changes;
  if (std::string problem = ParseChanges(args, 2, changes); !problem.empty()) {
    return usage(problem);
  }

  Project project;
  const ProjectDefaults defaults = DefaultsFromSettings();
  if (verb == "new") {
    if (FileExists(file)) {
      err << "tessaline-cli project: " << file << " already exists\n";
      return kNotFound;
    }
    ResetProject(project, defaults);
  } else {
    if (!FileExists(file)) {
      err << "tessaline-cli project: no such project: " << file << "\n";
      return kNotFound;
    }
    const LoadResult loaded = LoadProject(file, project, defaults);
    if (!loaded.status.ok()) {
      err << "tessaline-cli project: cannot read " << file << ": " << loaded.status.message << "\n";
      return kFileError;
    }
  }
  if (verb == "show") {
    PrintProject(out, project);
    return kOk;
  }
  for (const Change& change : changes) {
    if (std::string problem = change(project); !problem.empty()) {
      err << "tessaline-cli project: " << problem << "\n";
      return kNotFound;
    }
  }
  const FileStatus saved = SaveProject(file, project, defaults.historyKey);
  if (!saved.ok()) {
    err << "tessaline-cli project: cannot write " << file << ": " << saved.message << "\n";
    return kFileError;
  }
  return kOk;
}

const char* ProjectUsage() {
  return "  tessaline-cli project new FILE.mlg [OPTIONS]   a new project with these values\n"
         "  tessaline-cli project set FILE.mlg OPTIONS     change an existing project\n"
         "  tessaline-cli project show FILE.mlg            every field, one per line, then the\n"
         "                                         history, indented two spaces per level\n"
         "    options: --sender-name N --sender A --reply-to-name N --reply-to A --to-name N\n"
         "             --to A --subject S --text FILE --html FILE --recipients FILE\n"
         "             --attach FILE (repeatable) --smtp HOST[:PORT] --smtp-sender A\n"
         "             --smtp-user NAME (empty: no login) --smtp-password-env VARIABLE\n"
         "             --smtp-security auto|starttls|tls|none --smtp-timeout SECONDS\n"
         "             --charset C --id ID --release N\n"
         "             --unsubscribe-mail A --unsubscribe-web https://... (may hold fields,\n"
         "             like {Email}; each gives messages a List-Unsubscribe line)\n";
}

}  // namespace tess
