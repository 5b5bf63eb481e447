/*
 * Registers "project new", "project set" and "project show". Each option of new and set is a
 * Field. CLI11 collects its values into ProjectOptions.values, and Changes turns them into
 * closures in the order of Fields(). RunProject either resets a project from the user's settings
 * or loads an existing one. It then applies the closures in that order, stops at the first
 * problem, and saves only when all succeeded. The validators attached to options run while
 * parsing, so several closures assume their value is already well formed. "show" registers no
 * options and prints every field instead.
 */
#include "cli/project_command.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "app/settings.h"
#include "app/workspace.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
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

// An option that changes the project: it returns "" or the problem it met.
using Change = std::function<std::string(Project&)>;

bool ParseNumber(const std::string& text, int32_t& number) {
  // The whole text must be consumed and in range: "587" parses, while "587a", "" and "99999999999"
  // (out of range) all fail.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Replaces the name or the address part of a mailbox header field.
Change MailboxPart(std::string header, bool isName, std::string value) {
  // The closure captures copies of its arguments, because it runs in RunProject long after this
  // call returns.
  return [=](Project& project) {
    std::string name, address;
    // Only the part chosen by isName is replaced; the other part keeps the value it had in the
    // header.
    SplitMailbox(project.HeaderValue(header), name, address);
    (isName ? name : address) = value;
    project.SetHeaderValue(header, JoinMailbox(name, address));
    return std::string();
  };
}

Change TextBody(std::string file) {
  return [=](Project& project) -> std::string {
    // The file is read when the change is applied, not when options are parsed, so a missing file
    // is reported as a problem here and nothing is saved.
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
    // Only the page's existence is checked; LoadHtml's result is not examined, so this change
    // always reports no problem once the file exists.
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
    RecipientsFile recipients;
    recipients.SetRecipientsFile(file, false, -1, -1);
    // The record count is requested before TakeRecipients is called.
    recipients.GetRecordCount(true);
    TakeRecipients(project, recipients);
    return std::string();
  };
}

// "host" or "host:port"; false for a port that is not a number from 1 to 65535.
bool SplitServer(const std::string& text, std::string& host, int32_t& port) {
  // Splits at the last colon. "mail.example:587" gives host "mail.example" and port 587.
  // "mail.example" gives the whole text as host with port untouched. "mail.example:" fails because
  // an empty port does not parse, and ":0" fails the range test.
  const size_t colon = text.rfind(':');
  host = text.substr(0, colon);
  if (colon == std::string::npos) return true;
  return ParseNumber(text.substr(colon + 1), port) && port > 0 && port <= 65535;
}

// One table serves both directions: option names to SmtpSecurity values, and values back to names
// for "show".
constexpr std::pair<const char*, int32_t> kSecurityChoices[] = {
    {"auto", ssAuto}, {"starttls", ssStartTls}, {"tls", ssTls}, {"none", ssNone}};

// The SmtpSecurity value of a choice's name, -1 for an unknown name.
int32_t SecurityNamed(const std::string& name) {
  for (const auto& [choice, value] : kSecurityChoices) {
    if (name == choice) return value;
  }
  return -1;
}

// A value outside the table is printed as its number, so "show" still prints something for an
// unexpected stored value.
std::string SecurityName(int32_t security) {
  for (const auto& [choice, value] : kSecurityChoices) {
    if (security == value) return choice;
  }
  return std::to_string(security);
}

// An unsubscribe address with or without "mailto:" (and its "?subject=..."); one with fields
// is only known when merged.
std::string UnsubscribeMailProblem(const std::string& value) {
  if (value.empty() || value.find('{') != std::string::npos) return "";
  std::string_view address = value;
  if (StartsWithNoCase(address, "mailto:")) address.remove_prefix(7);
  address = address.substr(0, address.find('?'));
  return IsValidEmail(address, true) ? "" : "must be an e-mail address, not " + value;
}

std::string UnsubscribeWebProblem(const std::string& value) {
  if (value.empty() || value.starts_with("{")) return "";
  if (StartsWithNoCase(value, "https://") || StartsWithNoCase(value, "http://")) return "";
  return "must be a web address (https://...), not " + value;
}

// A check of CLI11 made of one of the functions above, on the trimmed value.
CLI::Validator Checked(std::string (*problem)(const std::string&)) {
  // The value is trimmed before the check. A CLI11 check fails when it returns a non-empty string,
  // and here that string is the problem text.
  return CLI::Validator([problem](std::string& text) { return problem(Trim(text)); }, "");
}

std::string ServerProblem(const std::string& text) {
  std::string host;
  int32_t port = 0;
  // Discards the split result; SplitServer is only asked whether the text is well formed.
  return SplitServer(text, host, port)
             ? ""
             : "must be HOST or HOST:PORT, the port from 1 to 65535, not " + text;
}

std::string EnvironmentProblem(const std::string& name) {
  // Only the variable's existence is checked, so one set to an empty value passes and gives an
  // empty password.
  return std::getenv(name.c_str()) != nullptr ? "" : "must name an environment variable: " + name;
}

// What a value does to the project.
using MakeChange = std::function<Change(const std::string& value)>;

// Wraps a setter that cannot fail into a Change that always reports no problem.
Change Setting(std::function<void(Project&)> set) {
  return [set = std::move(set)](Project& project) {
    set(project);
    return std::string();
  };
}

// An option of "project new" and "project set".
struct Field {
  const char* name;
  const char* value_name;
  const char* description;
  MakeChange change;
  std::vector<CLI::Validator> checks;
  bool repeatable = false;  // every value counts; else the last one
};

// The order of this list is the order in which changes are applied. Each change reads the current
// project, so --sender-name and --sender both edit From, one after the other.
std::vector<Field> Fields() {
  const auto header = [](const char* name) {
    return [name](const std::string& value) {
      return Setting([name, value](Project& p) { p.SetHeaderValue(name, value); });
    };
  };
  const auto mailbox = [](const char* header, bool name) {
    return [header, name](const std::string& value) { return MailboxPart(header, name, value); };
  };
  // One-line check shared by the options that store a single header or setting line.
  const std::vector<CLI::Validator> one_line = {OneLine()};
  return {
      {"--sender-name", "NAME", "the sender's name (From)", mailbox("From", true), one_line},
      {"--sender", "ADDR", "the sender's address (From)", mailbox("From", false), one_line},
      {"--reply-to-name", "NAME", "the name of the reply address", mailbox("Reply-To", true),
       one_line},
      {"--reply-to", "ADDR", "the reply address", mailbox("Reply-To", false), one_line},
      {"--to-name", "NAME", "the recipient's name, as {Prénom} {Nom}", mailbox("To", true),
       one_line},
      {"--to", "ADDR", "the recipient's address, as {Email}", mailbox("To", false), one_line},
      {"--subject", "TEXT", "the subject", header("Subject"), one_line},
      {"--text",
       "FILE",
       "the text version, from a file (UTF-8, else Windows-1252)",
       [](const std::string& value) { return TextBody(Absolute(value)); },
       {}},
      {"--html",
       "FILE",
       "the HTML version, from a page; the local objects it names are embedded",
       [](const std::string& value) { return HtmlPage(Absolute(value)); },
       {}},
      {"--recipients",
       "FILE",
       "the recipients file",
       [](const std::string& value) { return Recipients(Absolute(value)); },
       {}},
      {"--attach",
       "FILE",
       "a file to attach (may be given several times)",
       [](const std::string& value) -> Change {
         // The path is made absolute when the change is built. Existence is checked only when the
         // change runs.
         return [file = Absolute(value)](Project& p) -> std::string {
           if (!FileExists(file)) return "no such file to attach: " + file;
           AddUnique(p.Attachments, file);
           return std::string();
         };
       },
       {},
       true},
      {"--smtp",
       "HOST[:PORT]",
       "the SMTP server",
       [](const std::string& value) {
         std::string host;
         int32_t port = 0;
         // The result is ignored because ServerProblem has already rejected bad text. With no port
         // given, port stays 0 and the project's port is left as it was.
         SplitServer(value, host, port);
         return Setting([host, port](Project& p) {
           p.Smtp.Server = host;
           if (port > 0) p.Smtp.Port = port;
         });
       },
       {CLI::Validator([](std::string& text) { return ServerProblem(text); }, "")}},
      {"--smtp-sender", "ADDR", "the envelope sender, where bounces go",
       [](const std::string& value) {
         return Setting([value](Project& p) { p.Smtp.Sender = value; });
       },
       one_line},
      {"--smtp-user",
       "NAME",
       "the login (empty: no login)",
       [](const std::string& value) {
         return Setting([value](Project& p) {
           // An empty name turns login off while still storing the empty name.
           p.Smtp.Auth = !value.empty();
           p.Smtp.Username = value;
         });
       },
       {}},
      // Read from the environment, so that the password stays out of the shell's history.
      {"--smtp-password-env",
       "VARIABLE",
       "the environment variable that holds the password (kept in the project, which is then "
       "readable by its owner only)",
       [](const std::string& value) {
         // The variable's value is read when the change is built, after EnvironmentProblem has
         // confirmed the variable exists, and the closure carries the value.
         return Setting([password = std::string(std::getenv(value.c_str()))](Project& p) {
           p.Smtp.Password = password;
         });
       },
       {CLI::Validator([](std::string& text) { return EnvironmentProblem(text); }, "")}},
      {"--smtp-security",
       "auto|starttls|tls|none",
       "STARTTLS when offered (auto), always STARTTLS, TLS from the start (port 465), or none",
       [](const std::string& value) {
         // OneOf limits the value to the four names of kSecurityChoices, so SecurityNamed never
         // yields -1 here.
         return Setting(
             [security = SecurityNamed(value)](Project& p) { p.Smtp.Security = security; });
       },
       {OneOf({"auto", "starttls", "tls", "none"})}},
      {"--smtp-timeout",
       "SECONDS",
       "the server's time-out",
       [](const std::string& value) {
         // NumberIn has already limited the text to 1 through INT32_MAX, so stoi receives an
         // in-range number.
         return Setting([seconds = std::stoi(value)](Project& p) { p.Smtp.Timeout = seconds; });
       },
       {NumberIn(1, INT32_MAX)}},
      {"--charset", "CHARSET", "the character set of the message, as UTF-8 or ISO-8859-1",
       [](const std::string& value) { return Setting([value](Project& p) { p.Charset = value; }); },
       one_line},
      {"--id", "ID", "the project's identifier",
       [](const std::string& value) {
         return Setting([value](Project& p) { p.SetProjectId(value); });
       },
       one_line},
      {"--release",
       "N",
       "the release number",
       [](const std::string& value) {
         return Setting([release = std::stoi(value)](Project& p) { p.Release = release; });
       },
       {NumberIn(0, INT32_MAX)}},
      {"--unsubscribe-mail",
       "ADDR",
       "the unsubscribe address (mailto: and ?subject= allowed; may hold fields, as {Email}); "
       "gives each message a List-Unsubscribe line",
       [](const std::string& value) {
         // Trimmed so that the stored value is the same text that Checked validated.
         return Setting([value = Trim(value)](Project& p) { p.UnsubscribeMail = value; });
       },
       {OneLine(), Checked(UnsubscribeMailProblem)}},
      {"--unsubscribe-web",
       "URL",
       "the unsubscribe page (https://...; may hold fields); an https page also gives one-click "
       "unsubscribing",
       [](const std::string& value) {
         return Setting([value = Trim(value)](Project& p) { p.UnsubscribeWeb = value; });
       },
       {OneLine(), Checked(UnsubscribeWebProblem)}},
  };
}

// The values a new project starts from: the user's settings, as the program would use them.
ProjectDefaults DefaultsFromSettings() {
  TSettings settings;
  // A settings file that cannot be read is ignored; the defaults then come from a TSettings on
  // which ReadSettings failed.
  try {
    settings.ReadSettings(CurrentUserSettings());
  } catch (const std::exception&) {
  }
  return ProjectDefaultsFrom(settings);
}

void PrintList(std::ostream& out, const char* name, const std::vector<std::string>& items) {
  std::string joined;
  // Items are joined with "; "; an empty list prints only the name, a colon and a space.
  for (const std::string& item : items) joined += (joined.empty() ? "" : "; ") + item;
  out << name << ": " << joined << "\n";
}

void PrintHistory(std::ostream& out, const HistoryTree& history, int node, int depth) {
  // Top-level entries start at depth 1 (two spaces), and each child level adds two more.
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
    // Each object is shown with its size, for example "logo.png (2048 bytes)", instead of its
    // bytes.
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

enum class Verb { kNew, kSet, kShow };

struct ProjectOptions {
  std::string file;
  // The values of each option of Fields(), in the same order.
  std::vector<std::vector<std::string>> values;
};

// The changes the options make, in the order of Fields().
std::vector<Change> Changes(const std::vector<Field>& fields, const ProjectOptions& options) {
  std::vector<Change> changes;
  for (size_t i = 0; i < fields.size(); ++i) {
    // values[i] belongs to fields[i]; DefineVerb sizes both from the same Fields() call.
    const std::vector<std::string>& values = options.values[i];
    if (values.empty()) continue;
    // A non-repeatable option keeps its last value: "--subject A --subject B" applies only B.
    if (!fields[i].repeatable) {
      changes.push_back(fields[i].change(values.back()));
      continue;
    }
    for (const std::string& value : values) changes.push_back(fields[i].change(value));
  }
  return changes;
}

int RunProject(Verb verb, const std::string& name, const std::vector<Change>& changes,
               std::ostream& out, std::ostream& err) {
  const std::string file = Absolute(name);
  Project project;
  // Defaults are read for every verb: they seed a new project, are passed to LoadProject, and
  // supply the history key for saving.
  const ProjectDefaults defaults = DefaultsFromSettings();
  if (verb == Verb::kNew) {
    // "new" never overwrites: an existing file is reported and exits with kExitFailed.
    if (FileExists(file)) {
      err << "tessaline-cli project: " << file << " already exists\n";
      return kExitFailed;
    }
    ResetProject(project, defaults);
  } else {
    if (!FileExists(file)) {
      err << "tessaline-cli project: no such project: " << file << "\n";
      return kExitFailed;
    }
    const LoadResult loaded = LoadProject(file, project, defaults);
    // A file that exists but cannot be read gives kExitFileError, while a missing file gives
    // kExitFailed.
    if (!loaded.status.ok()) {
      err << "tessaline-cli project: cannot read " << file << ": " << loaded.status.message << "\n";
      return kExitFileError;
    }
  }
  if (verb == Verb::kShow) {
    PrintProject(out, project);
    return kExitDone;
  }
  // Changes are applied one by one in order. The first problem stops the run before SaveProject,
  // so the file on disk stays as it was.
  for (const Change& change : changes) {
    if (std::string problem = change(project); !problem.empty()) {
      err << "tessaline-cli project: " << problem << "\n";
      return kExitFailed;
    }
  }
  const FileStatus saved = SaveProject(file, project, defaults.historyKey);
  if (!saved.ok()) {
    err << "tessaline-cli project: cannot write " << file << ": " << saved.message << "\n";
    return kExitFileError;
  }
  return kExitDone;
}

void DefineVerb(CommandTree& tree, CLI::App& project, Verb verb, const char* name,
                const char* description) {
  CLI::App& command = tree.Add(project, name, description);
  // Each verb gets its own kept options and fields, owned by the tree, so the references captured
  // by its action stay valid after this function returns.
  ProjectOptions& options = tree.Keep<ProjectOptions>();
  AddArgument(command, "FILE.mlg", options.file, "the project file");
  std::vector<Field>& fields = tree.Keep<std::vector<Field>>();
  // For "show", no options are added and fields stays empty, so Changes loops zero times.
  if (verb != Verb::kShow) {
    fields = Fields();
    options.values.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      // Every occurrence of the option is collected; whether all of them or only the last count is
      // decided later in Changes.
      CLI::Option* option = AddValues(command, fields[i].name, options.values[i],
                                      fields[i].value_name, fields[i].description);
      for (const CLI::Validator& check : fields[i].checks) option->check(check);
    }
  }
  tree.SetAction(command, [&tree, verb, &options, &fields] {
    // Changes is built when the action runs, after CLI11 has filled options.values.
    return RunProject(verb, options.file, Changes(fields, options), tree.out, tree.err);
  });
}

}  // namespace

void DefineProjectCommand(CommandTree& tree) {
  CLI::App& project =
      tree.Add(tree.Root(), "project", "Makes, changes and shows project files (.mlg).");
  DefineVerb(tree, project, Verb::kNew, "new",
             "A new project, from the values of the settings and those of the options; an "
             "existing file is never replaced.");
  DefineVerb(tree, project, Verb::kSet, "set", "Changes the values the options name.");
  DefineVerb(tree, project, Verb::kShow, "show",
             "Every field of a project, one per line, then its history, indented two spaces per "
             "level.");
}

}  // namespace tess
