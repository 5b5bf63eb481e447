#include "app/settings.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings_keys.h"
#include "util/email_address.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

namespace {

struct KindInfo {
  const char* tags;
  enum Base { kApp, kDocuments, kPictures } base;
  const char* sub_folder;  // under the application folder
};

// Indexed by FileKind.
constexpr std::array<KindInfo, kFileKindCount> kKinds = {{
    {"mlg,all", KindInfo::kApp, "Projects/"},
    {"img,all", KindInfo::kPictures, ""},
    {"snd,all", KindInfo::kApp, "Sounds/"},
    {"htm,img,all", KindInfo::kDocuments, ""},
    {"txt,doc,all", KindInfo::kDocuments, ""},
    {"txt,csv,all", KindInfo::kDocuments, ""},
    {"log,txt,all", KindInfo::kApp, "Projects/"},
    {"all", KindInfo::kDocuments, ""},
    {"txt,csv,all", KindInfo::kDocuments, ""},
    {"all", KindInfo::kDocuments, ""},
    {"all", KindInfo::kApp, "Files/"},
    {"bat,all", KindInfo::kApp, "Projects/"},
    {"css,all", KindInfo::kApp, "Styles/"},
    {"wab,all", KindInfo::kDocuments, ""},
    {"htm,all", KindInfo::kApp, "Models/"},
}};

// The paths that every start puts back at their folders (WriteInstallKeys).
constexpr std::array<FileKind, 5> kInstallKinds = {FileKind::Projects, FileKind::Sounds,
                                                   FileKind::LocalFiles, FileKind::Styles,
                                                   FileKind::Templates};

const KindInfo& InfoOf(FileKind kind) { return kKinds[static_cast<size_t>(kind)]; }

// Reads fall back on what the caller passes when the value is missing, of another type, or, for
// strings, empty: the registry's rule for every value of these keys.
std::string ReadText(SettingsTree& tree, std::string_view key, std::string_view name,
                     const std::string& fallback) {
  std::optional<std::string> value = tree.ReadString(key, name);
  return value && !value->empty() ? *value : fallback;
}

int32_t ReadNumber(SettingsTree& tree, std::string_view key, std::string_view name,
                   int32_t fallback) {
  return tree.ReadInteger(key, name).value_or(fallback);
}

bool ReadFlag(SettingsTree& tree, std::string_view key, std::string_view name, bool fallback) {
  return tree.ReadBool(key, name).value_or(fallback);
}

// Creates the folder a path names: the path itself when it ends with "/", else its folder part.
// Relative paths are left alone: they would land in whatever the current folder is.
void CreateFolderOf(const std::string& path) {
  std::string folder = FolderOf(path);
  if (IsAbsolutePath(folder)) CreateFolders(folder);
}

std::string LocalFilesFolder(const TSettings& settings) {
  return FolderOf(settings.path(FileKind::LocalFiles));
}

bool InLocalFilesFolder(const TSettings& settings, const std::string& file) {
  return SameTextNoCase(FolderOf(file), LocalFilesFolder(settings));
}

FileDialogStart StartAt(const std::string& path) { return {FolderOf(path), FileNameOf(path)}; }

// Collects the outcome of the writes of WriteSettings, and skips the keys that cannot be opened.
class KeyWriter {
 public:
  explicit KeyWriter(SettingsTree& tree) : tree_(tree) {}

  // Opens key for the writes that follow; false (and those writes skipped) when it cannot be.
  bool Open(std::string_view key) {
    key_ = key;
    open_ = tree_.CreateKey(key);
    ok_ = ok_ && open_;
    return open_;
  }
  // Every write replaces the whole file and flushes it to disk, some 60 of them at each exit:
  // a value the file already holds is left alone, which makes the usual exit a handful of
  // writes. (An integer already kept as a boolean of the same value stays one; both read alike.)
  void Text(std::string_view name, std::string_view value) {
    if (open_ && tree_.ReadString(key_, name) != value) {
      ok_ = tree_.WriteString(key_, name, value) && ok_;
    }
  }
  void Number(std::string_view name, int32_t value) {
    if (open_ && tree_.ReadInteger(key_, name) != value) {
      ok_ = tree_.WriteInteger(key_, name, value) && ok_;
    }
  }
  void Flag(std::string_view name, bool value) {
    // Compared as the number the registry keeps, so that an integer 5 becomes a proper 1.
    if (open_ && tree_.ReadInteger(key_, name) != (value ? 1 : 0)) {
      ok_ = tree_.WriteBool(key_, name, value) && ok_;
    }
  }
  bool ok() const { return ok_; }

 private:
  SettingsTree& tree_;
  std::string_view key_;
  bool open_ = false;
  bool ok_ = true;
};

}  // namespace

std::string_view FileKindName(FileKind kind) {
  return keys::paths::kValueNames[static_cast<size_t>(kind)];
}

std::vector<std::string_view> FileKindFilterTags(FileKind kind) {
  std::vector<std::string_view> tags;
  std::string_view rest = InfoOf(kind).tags;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    tags.push_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return tags;
}

std::string DefaultPathOf(FileKind kind) {
  const KindInfo& info = InfoOf(kind);
  switch (info.base) {
    case KindInfo::kApp:
      return AppFolder() + info.sub_folder;
    case KindInfo::kPictures:
      return PicturesFolder();
    case KindInfo::kDocuments:
      break;
  }
  return DocumentsFolder();
}

std::string DefaultEmailsDbFile() {
  return AppDataFolder() + "TAZU Software/" + "Tessaline" + "/" + "Tessaline" + ".edb";
}

std::array<std::string, kFileKindCount> TSettings::DefaultPaths() {
  std::array<std::string, kFileKindCount> paths;
  for (int kind = 0; kind < kFileKindCount; ++kind) {
    paths[kind] = DefaultPathOf(static_cast<FileKind>(kind));
  }
  return paths;
}

void TSettings::ReadSettings(SettingsTree& tree) {
  // Settings must never keep the program from starting: whatever goes wrong ends the read, and
  // the values not read yet keep what they held.
  try {
    namespace k = keys;
    if (tree.CreateKey(k::filenames::kKey)) {
      const std::string_view key = k::filenames::kKey;
      log_file = ReadText(tree, key, k::filenames::kLog, log_file);
      text_import = ReadText(tree, key, k::filenames::kTextImport, text_import);
      last_project = ReadText(tree, key, k::filenames::kLastProject, last_project);
      skin = ReadText(tree, key, k::filenames::kSkin, skin);
      emails_db = ReadText(tree, key, k::filenames::kEmailsDb, emails_db);
      text2html = ReadText(tree, key, k::filenames::kText2Html, text2html);
    }
    if (tree.CreateKey(k::header::kKey)) {
      const std::string_view key = k::header::kKey;
      sender = ReadText(tree, key, k::header::kSender, sender);
      reply_to = ReadText(tree, key, k::header::kReplyTo, reply_to);
      charset = ReadText(tree, key, k::header::kCharset, charset);
    }
    if (tree.CreateKey(k::actions::kKey)) {
      const std::string_view key = k::actions::kKey;
      test1 = ReadFlag(tree, key, k::actions::kTest1, test1);
      test2 = ReadFlag(tree, key, k::actions::kTest2, test2);
      send = ReadFlag(tree, key, k::actions::kSend, send);
      resume = ReadFlag(tree, key, k::actions::kResume, resume);
    }
    if (tree.CreateKey(k::test::kKey)) {
      const std::string_view key = k::test::kKey;
      test_address = ReadText(tree, key, k::test::kAddress, test_address);
      test_count = ReadNumber(tree, key, k::test::kCount, test_count);
    }
    check_list = 15;
    if (tree.CreateKey(k::send::kKey)) {
      const std::string_view key = k::send::kKey;
      quick_send = ReadFlag(tree, key, k::send::kQuickSend, quick_send);
      max_count = ReadNumber(tree, key, k::send::kMaxCount, max_count);
      pause_type = ReadNumber(tree, key, k::send::kPauseType, pause_type);
      pause_count = ReadNumber(tree, key, k::send::kPauseCount, pause_count);
      emails_db_check = ReadNumber(tree, key, k::send::kEmailsDbCheck, emails_db_check);
      emails_db_use = ReadFlag(tree, key, k::send::kEmailsDbUse, emails_db_use);
      sent_count = ReadNumber(tree, key, k::send::kSentCount, sent_count);
      log_use = ReadFlag(tree, key, k::send::kLogUse, log_use);
      deferred_retry = ReadNumber(tree, key, k::send::kDeferredRetry, deferred_retry);
      check_list = ReadNumber(tree, key, k::send::kCheckListRead, check_list);
    }
    if (tree.CreateKey(k::smtp::kKey)) {
      const std::string_view key = k::smtp::kKey;
      smtp.server = ReadText(tree, key, k::smtp::kServer, smtp.server);
      smtp.sender = ReadText(tree, key, k::smtp::kSender, smtp.sender);
      smtp.port = ReadNumber(tree, key, k::smtp::kPort, smtp.port);
      smtp.timeout = ReadNumber(tree, key, k::smtp::kTimeout, smtp.timeout);
      smtp.auth = ReadFlag(tree, key, k::smtp::kAuth, smtp.auth);
      smtp.username = ReadText(tree, key, k::smtp::kUsername, smtp.username);
      smtp.password = ReadText(tree, key, k::smtp::kPassword, smtp.password);
      smtp.logfile = ReadText(tree, key, k::smtp::kLogfile, smtp.logfile);
      if (!smtp.logfile.empty()) smtp.logfile = ResolveInFolder(smtp.logfile, AppFolder());
      smtp.security = ReadNumber(tree, key, k::smtp::kSecurity, smtp.security);
      smtp.ca_file = ReadText(tree, key, k::smtp::kCaFile, smtp.ca_file);
    }
    const bool paths_open = tree.CreateKey(k::paths::kKey);
    for (int kind = 0; kind < kFileKindCount; ++kind) {
      const std::string fallback = DefaultPathOf(static_cast<FileKind>(kind));
      paths[kind] = paths_open
                        ? ReadText(tree, k::paths::kKey, k::paths::kValueNames[kind], fallback)
                        : fallback;
      CreateFolderOf(paths[kind]);
    }
    if (tree.CreateKey(k::options::kKey)) {
      const std::string_view key = k::options::kKey;
      history_key = ReadText(tree, key, k::options::kHistoryKey, history_key);
      setup = ReadNumber(tree, key, k::options::kSetup, setup);
      no_more = ReadNumber(tree, key, k::options::kNoMore, no_more);
    }
    if (tree.KeyExists(k::dedup::kKey)) {
      dedup_flags = ReadNumber(tree, k::dedup::kKey, k::dedup::kFlags, dedup_flags) & 0xFF;
    }
    html_editor_command = ReadText(tree, k::html_editor::kCommandKey, k::html_editor::kDefaultValue,
                                   html_editor_command);
    html_editor_description =
        ReadText(tree, k::html_editor::kKey, k::html_editor::kDescription, html_editor_description);
    if (tree.KeyExists(k::window::kKey)) {
      const std::string_view key = k::window::kKey;
      window.centred = false;
      window.state = ReadNumber(tree, key, k::window::kState, window.state);
      if (window.state == 0) {
        window.left = ReadNumber(tree, key, k::window::kLeft, window.left);
        window.top = ReadNumber(tree, key, k::window::kTop, window.top);
        window.width = ReadNumber(tree, key, k::window::kWidth, window.width);
        window.height = ReadNumber(tree, key, k::window::kHeight, window.height);
      }
    } else {
      window.centred = true;
      window.width = 700;
      window.height = 600;
    }
    numeric_domain = ReadText(tree, k::kProduct, k::kNumericDomain, numeric_domain);
    SetNumericMailboxDomain(numeric_domain);
  } catch (...) {
  }
}

bool TSettings::WriteSentCount(SettingsTree& tree) const {
  namespace k = keys;
  return tree.CreateKey(k::send::kKey) &&
         tree.WriteInteger(k::send::kKey, k::send::kSentCount, sent_count);
}

bool TSettings::WriteSettings(SettingsTree& tree) const {
  namespace k = keys;
  KeyWriter out(tree);
  if (out.Open(k::filenames::kKey)) {
    out.Text(k::filenames::kLog, log_file);
    out.Text(k::filenames::kTextImport, text_import);
    out.Text(k::filenames::kLastProject, last_project);
    out.Text(k::filenames::kSkin, skin);
    out.Text(k::filenames::kEmailsDb, emails_db);
    out.Text(k::filenames::kText2Html, text2html);
  }
  if (out.Open(k::header::kKey)) {
    out.Text(k::header::kSender, sender);
    out.Text(k::header::kReplyTo, reply_to);
    out.Text(k::header::kCharset, charset);
  }
  if (out.Open(k::actions::kKey)) {
    out.Flag(k::actions::kTest1, test1);
    out.Flag(k::actions::kTest2, test2);
    out.Flag(k::actions::kSend, send);
    out.Flag(k::actions::kResume, resume);
  }
  if (out.Open(k::test::kKey)) {
    out.Text(k::test::kAddress, test_address);
    out.Number(k::test::kCount, test_count);
  }
  if (out.Open(k::smtp::kKey)) {
    out.Text(k::smtp::kServer, smtp.server);
    out.Text(k::smtp::kSender, smtp.sender);
    out.Number(k::smtp::kPort, smtp.port);
    out.Number(k::smtp::kTimeout, smtp.timeout);
    out.Flag(k::smtp::kAuth, smtp.auth);
    out.Text(k::smtp::kUsername, smtp.username);
    out.Text(k::smtp::kPassword, smtp.password);
    out.Number(k::smtp::kSecurity, smtp.security);
    out.Text(k::smtp::kCaFile, smtp.ca_file);
  }
  if (out.Open(k::send::kKey)) {
    out.Flag(k::send::kQuickSend, quick_send);
    out.Number(k::send::kMaxCount, max_count);
    out.Number(k::send::kPauseType, pause_type);
    out.Number(k::send::kPauseCount, pause_count);
    out.Number(k::send::kEmailsDbCheck, emails_db_check);
    out.Flag(k::send::kEmailsDbUse, emails_db_use);
    out.Number(k::send::kSentCount, sent_count);
    out.Flag(k::send::kLogUse, log_use);
    out.Number(k::send::kDeferredRetry, deferred_retry);
    out.Number(k::send::kCheckList, check_list);
  }
  if (out.Open(k::paths::kKey)) {
    for (int kind = 0; kind < kFileKindCount; ++kind) {
      out.Text(k::paths::kValueNames[kind], paths[kind]);
    }
  }
  if (out.Open(k::options::kKey)) {
    out.Number(k::options::kSetup, setup);
    out.Number(k::options::kNoMore, no_more);
  }
  // Only the six option bits mean something: the others are written back as 0.
  if (out.Open(k::dedup::kKey)) out.Number(k::dedup::kFlags, dedup_flags & 63);
  if (out.Open(k::window::kKey)) {
    out.Number(k::window::kState, window.state);
    // A maximised or minimised window keeps the normal bounds of an earlier session.
    if (window.state == 0) {
      out.Number(k::window::kLeft, window.left);
      out.Number(k::window::kTop, window.top);
      out.Number(k::window::kWidth, window.width);
      out.Number(k::window::kHeight, window.height);
    }
  }
  if (out.Open(k::kProduct)) out.Text(k::kNumericDomain, numeric_domain);
  return out.ok();
}

TSmtpSetup SmtpSetupOf(const SmtpValues& values) {
  TSmtpSetup setup;
  setup.Server = values.server;
  setup.Sender = values.sender;
  setup.Auth = values.auth;
  setup.Username = values.username;
  setup.Password = values.password;
  setup.Timeout = values.timeout;
  setup.Port = values.port;
  setup.Security = values.security;
  return setup;
}

void StoreSmtpSetup(SmtpValues& values, const TSmtpSetup& setup) {
  values.server = setup.Server;
  values.sender = setup.Sender;
  values.auth = setup.Auth;
  values.username = setup.Username;
  values.password = setup.Password;
  values.timeout = setup.Timeout;
  values.port = setup.Port;
  values.security = setup.Security;
}

bool WriteInstallKeys(SettingsTree& tree, std::string_view exeFile) {
  const bool existed = tree.KeyExists(keys::kProduct);
  if (!tree.CreateKey(keys::kProduct)) return existed;
  tree.WriteString(keys::kProduct, keys::kProductName, keys::kProductValue);
  tree.WriteString(keys::kProduct, keys::kExefile, exeFile);
  tree.WriteString(keys::kProduct, keys::kPath, AppFolder());
  tree.WriteString(keys::kProduct, keys::kVersion, keys::kVersionValue);
  if (!existed) return false;
  // Later starts put the program's own folders back, so that a session never starts in a folder
  // an earlier one chose for a single file.
  for (FileKind kind : kInstallKinds) {
    const std::string folder = DefaultPathOf(kind);
    tree.WriteString(keys::paths::kKey, FileKindName(kind), folder);
    CreateFolders(folder);
  }
  return true;
}

std::array<std::string, kFileKindCount> BuildFileFilters(const TextLookup& lookup) {
  std::array<std::string, kFileKindCount> filters;
  for (int kind = 0; kind < kFileKindCount; ++kind) {
    for (std::string_view tag : FileKindFilterTags(static_cast<FileKind>(kind))) {
      const std::string ext = lookup("qs" + std::string(tag) + "Ext");
      filters[kind] += lookup("qs" + std::string(tag) + "Files") + " (" + ext + ")|" + ext + "|";
    }
  }
  return filters;
}

std::vector<std::string> FileFilterKeys() {
  std::vector<std::string> keys;
  auto add = [&keys](std::string key) {
    for (const std::string& known : keys) {
      if (known == key) return;
    }
    keys.push_back(std::move(key));
  };
  for (int kind = 0; kind < kFileKindCount; ++kind) {
    for (std::string_view tag : FileKindFilterTags(static_cast<FileKind>(kind))) {
      add("qs" + std::string(tag) + "Files");
      add("qs" + std::string(tag) + "Ext");
    }
  }
  return keys;
}

std::string HtmlEditorCaption(const TSettings& settings, const TextLookup& lookup) {
  if (settings.html_editor_command.empty()) return {};
  const std::string& name = settings.html_editor_description.empty()
                                ? settings.html_editor_command
                                : settings.html_editor_description;
  return lookup("qsEditWith") + " " + name;
}

FileDialogStart OpenDialogStart(const TSettings& settings, FileKind kind,
                                const std::string& currentFile) {
  // A current file kept among the files the imports produce says nothing about where the user
  // keeps their own files; recipients dialogs always start from their own path.
  if (kind != FileKind::Dest && FileExists(currentFile) &&
      !InLocalFilesFolder(settings, currentFile)) {
    return StartAt(currentFile);
  }
  return StartAt(settings.path(kind));
}

std::string ConfirmOpenedFile(TSettings& settings, FileKind kind, const std::string& chosenFile) {
  // Recipients files written by imports come and go; remembering one would send the next
  // dialog into the program's own folder.
  if (!(kind == FileKind::Dest && InLocalFilesFolder(settings, chosenFile))) {
    settings.path(kind) = chosenFile;
  }
  return chosenFile;
}

FileDialogStart SaveDialogStart(const TSettings& settings, FileKind kind,
                                const std::string& currentFile) {
  return StartAt(FileExists(currentFile) ? currentFile : settings.path(kind));
}

std::string ConfirmSavedFile(TSettings& settings, FileKind kind, const std::string& chosenFile) {
  settings.path(kind) = chosenFile;
  return chosenFile;
}

}  // namespace tess
