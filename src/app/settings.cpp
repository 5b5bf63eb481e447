#include "app/settings.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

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

// --- The table of stored settings

// The member that a chain of member pointers names: object.*first.*second...
template <auto First, auto... Rest>
constexpr auto& MemberAt(auto& object) {
  if constexpr (sizeof...(Rest) == 0) {
    return object.*First;
  } else {
    return MemberAt<Rest...>(object.*First);
  }
}

template <typename T, auto... Members>
constexpr StoredSetting Stored(std::string_view section, std::string_view key) {
  return {section, key,
          [](TSettings& s) -> StoredSetting::Member {
            T& member = MemberAt<Members...>(s);
            return &member;
          },
          [](const TSettings& s) -> StoredSetting::ConstMember {
            const T& member = MemberAt<Members...>(s);
            return &member;
          }};
}

// A member of TSettings, or a member of one of its members: Text<&TSettings::smtp,
// &SmtpSettings::Server>.
template <auto... Members>
constexpr StoredSetting Text(std::string_view section, std::string_view key) {
  return Stored<std::string, Members...>(section, key);
}
template <auto... Members>
constexpr StoredSetting Number(std::string_view section, std::string_view key) {
  return Stored<int32_t, Members...>(section, key);
}
template <auto... Members>
constexpr StoredSetting Flag(std::string_view section, std::string_view key) {
  return Stored<bool, Members...>(section, key);
}

// A path falls back on its kind's folder, which is created when missing.
template <FileKind Kind>
constexpr StoredSetting Path() {
  constexpr auto index = static_cast<size_t>(Kind);
  return StoredSetting{
      keys::paths::kKey, keys::paths::kValueNames[index],
      [](TSettings& s) -> StoredSetting::Member { return &s.paths[index]; },
      [](const TSettings& s) -> StoredSetting::ConstMember { return &s.paths[index]; }}
      .Default([](TSettings& s) { s.paths[index] = DefaultPathOf(Kind); })
      .AfterRead([](TSettings& s, bool) { CreateFolderOf(s.paths[index]); });
}

// The checklist topics start again from all four when the value is gone.
void AllChecklistTopics(TSettings& s) { s.check_list = 15; }

// A relative transcript file lies in the program's folder.
void ResolveSmtpLogFile(TSettings& s, bool section_open) {
  if (section_open && !s.smtp_log_file.empty()) {
    s.smtp_log_file = ResolveInFolder(s.smtp_log_file, AppFolder());
  }
}

// The deduplication options are one byte, of which only the six lowest bits mean something: the
// two others are written back as 0.
void KeepDedupByte(TSettings& s, bool section_open) {
  if (section_open) s.dedup_flags &= 0xFF;
}
constexpr int32_t kDedupOptionBits = 63;

// A window never placed opens centred, 700 by 600.
void PlaceWindow(TSettings& s, bool section_open) {
  s.window.centred = !section_open;
  if (!section_open) {
    s.window.width = 700;
    s.window.height = 600;
  }
}

// A maximised or minimised window keeps the normal bounds of an earlier session.
bool NormalWindow(const TSettings& s) { return s.window.state == 0; }

namespace k = keys;
using S = TSettings;
using Smtp = SmtpSettings;
using Window = WindowPlacement;

constexpr StoredSetting kStoredSettings[] = {
    Text<&S::log_file>(k::filenames::kKey, k::filenames::kLog),
    Text<&S::text_import>(k::filenames::kKey, k::filenames::kTextImport),
    Text<&S::last_project>(k::filenames::kKey, k::filenames::kLastProject),
    Text<&S::skin>(k::filenames::kKey, k::filenames::kSkin),
    Text<&S::emails_db>(k::filenames::kKey, k::filenames::kEmailsDb),
    Text<&S::text2html>(k::filenames::kKey, k::filenames::kText2Html),

    Text<&S::sender>(k::header::kKey, k::header::kSender),
    Text<&S::reply_to>(k::header::kKey, k::header::kReplyTo),
    Text<&S::charset>(k::header::kKey, k::header::kCharset),

    Flag<&S::test1>(k::actions::kKey, k::actions::kTest1),
    Flag<&S::test2>(k::actions::kKey, k::actions::kTest2),
    Flag<&S::send>(k::actions::kKey, k::actions::kSend),
    Flag<&S::resume>(k::actions::kKey, k::actions::kResume),

    Text<&S::test_address>(k::test::kKey, k::test::kAddress),
    Number<&S::test_count>(k::test::kKey, k::test::kCount),

    Flag<&S::quick_send>(k::send::kKey, k::send::kQuickSend),
    Number<&S::max_count>(k::send::kKey, k::send::kMaxCount),
    Number<&S::pause_type>(k::send::kKey, k::send::kPauseType),
    Number<&S::pause_count>(k::send::kKey, k::send::kPauseCount),
    Number<&S::emails_db_check>(k::send::kKey, k::send::kEmailsDbCheck),
    Flag<&S::emails_db_use>(k::send::kKey, k::send::kEmailsDbUse),
    Number<&S::sent_count>(k::send::kKey, k::send::kSentCount),
    Flag<&S::log_use>(k::send::kKey, k::send::kLogUse),
    Number<&S::deferred_retry>(k::send::kKey, k::send::kDeferredRetry),
    Number<&S::check_list>(k::send::kKey, k::send::kCheckList).Default(AllChecklistTopics),

    Text<&S::smtp, &Smtp::Server>(k::smtp::kKey, k::smtp::kServer),
    Text<&S::smtp, &Smtp::Sender>(k::smtp::kKey, k::smtp::kSender),
    Number<&S::smtp, &Smtp::Port>(k::smtp::kKey, k::smtp::kPort),
    Number<&S::smtp, &Smtp::Timeout>(k::smtp::kKey, k::smtp::kTimeout),
    Flag<&S::smtp, &Smtp::Auth>(k::smtp::kKey, k::smtp::kAuth),
    Text<&S::smtp, &Smtp::Username>(k::smtp::kKey, k::smtp::kUsername),
    Text<&S::smtp, &Smtp::Password>(k::smtp::kKey, k::smtp::kPassword),  // in clear, as always
    Text<&S::smtp_log_file>(k::smtp::kKey, k::smtp::kLogfile)
        .ReadOnly()
        .AfterRead(ResolveSmtpLogFile),
    Number<&S::smtp, &Smtp::Security>(k::smtp::kKey, k::smtp::kSecurity),
    Text<&S::smtp_ca_file>(k::smtp::kKey, k::smtp::kCaFile),

    Path<FileKind::Projects>(),
    Path<FileKind::Images>(),
    Path<FileKind::Sounds>(),
    Path<FileKind::Html>(),
    Path<FileKind::Text>(),
    Path<FileKind::Dest>(),
    Path<FileKind::Log>(),
    Path<FileKind::Files>(),
    Path<FileKind::BlackList>(),
    Path<FileKind::Database>(),
    Path<FileKind::LocalFiles>(),
    Path<FileKind::Batch>(),
    Path<FileKind::Styles>(),
    Path<FileKind::Wab>(),
    Path<FileKind::Templates>(),

    Text<&S::history_key>(k::options::kKey, k::options::kHistoryKey).ReadOnly(),
    Number<&S::setup>(k::options::kKey, k::options::kSetup),
    Number<&S::no_more>(k::options::kKey, k::options::kNoMore),

    Number<&S::dedup_flags>(k::dedup::kKey, k::dedup::kFlags)
        .AfterRead(KeepDedupByte)
        .WrittenBits(kDedupOptionBits),

    Text<&S::html_editor_command>(k::html_editor::kCommandKey, k::html_editor::kDefaultValue)
        .ReadOnly(),
    Text<&S::html_editor_description>(k::html_editor::kKey, k::html_editor::kDescription)
        .ReadOnly(),

    Number<&S::window, &Window::state>(k::window::kKey, k::window::kState).AfterRead(PlaceWindow),
    Number<&S::window, &Window::left>(k::window::kKey, k::window::kLeft).When(NormalWindow),
    Number<&S::window, &Window::top>(k::window::kKey, k::window::kTop).When(NormalWindow),
    Number<&S::window, &Window::width>(k::window::kKey, k::window::kWidth).When(NormalWindow),
    Number<&S::window, &Window::height>(k::window::kKey, k::window::kHeight).When(NormalWindow),

    Text<&S::numeric_domain>(k::kProduct, k::kNumericDomain),
};

// The keys ReadSettings creates when missing; it only opens the others.
constexpr std::string_view kCreatedWhenRead[] = {
    k::filenames::kKey, k::header::kKey, k::actions::kKey, k::test::kKey,
    k::send::kKey,      k::smtp::kKey,   k::paths::kKey,   k::options::kKey};

bool CreatedWhenRead(std::string_view section) {
  return std::find(std::begin(kCreatedWhenRead), std::end(kCreatedWhenRead), section) !=
         std::end(kCreatedWhenRead);
}

// Reads fall back on what the member holds when the value is missing, of another type, or, for
// texts, empty: the registry's rule for every value of these keys.
void ReadSetting(const IniFile& tree, const StoredSetting& setting, TSettings& settings) {
  StoredSetting::Member member = setting.member(settings);
  if (std::string** text = std::get_if<std::string*>(&member)) {
    std::optional<std::string> value = tree.ReadString(setting.section, setting.key);
    if (value && !value->empty()) **text = std::move(*value);
  } else if (int32_t** number = std::get_if<int32_t*>(&member)) {
    **number = tree.ReadInteger(setting.section, setting.key).value_or(**number);
  } else if (bool** flag = std::get_if<bool*>(&member)) {
    **flag = tree.ReadBool(setting.section, setting.key).value_or(**flag);
  }
}

// Collects the outcome of the writes of WriteSettings, and skips the keys that cannot be opened.
class KeyWriter {
 public:
  explicit KeyWriter(IniFile& tree) : tree_(tree) {}

  void Write(const StoredSetting& setting, const TSettings& settings) {
    if (setting.section != section_) Open(setting.section);
    if (!open_) return;
    StoredSetting::ConstMember member = setting.const_member(settings);
    if (const std::string* const* text = std::get_if<const std::string*>(&member)) {
      Text(setting.key, **text);
    } else if (const int32_t* const* number = std::get_if<const int32_t*>(&member)) {
      Number(setting.key, **number & setting.written_bits);
    } else if (const bool* const* flag = std::get_if<const bool*>(&member)) {
      Flag(setting.key, **flag);
    }
  }
  bool ok() const { return ok_; }

 private:
  // Opens the section for the writes that follow; when it cannot be, those writes are skipped.
  void Open(std::string_view section) {
    section_ = section;
    open_ = tree_.CreateSection(section);
    ok_ = ok_ && open_;
  }
  // Every write replaces the whole file and flushes it to disk, some 60 of them at each exit:
  // a value the file already holds is left alone, which makes the usual exit a handful of
  // writes. (An integer already kept as a boolean of the same value stays one; both read alike.)
  void Text(std::string_view name, std::string_view value) {
    if (tree_.ReadString(section_, name) != value) {
      ok_ = tree_.WriteString(section_, name, value) && ok_;
    }
  }
  void Number(std::string_view name, int32_t value) {
    if (tree_.ReadInteger(section_, name) != value) {
      ok_ = tree_.WriteInteger(section_, name, value) && ok_;
    }
  }
  void Flag(std::string_view name, bool value) {
    // Compared as the number the registry keeps, so that an integer 5 becomes a proper 1.
    if (tree_.ReadInteger(section_, name) != (value ? 1 : 0)) {
      ok_ = tree_.WriteBool(section_, name, value) && ok_;
    }
  }

  IniFile& tree_;
  std::string_view section_;  // none yet: every stored setting names one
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

std::span<const StoredSetting> StoredSettings() { return kStoredSettings; }

void TSettings::ReadSettings(IniFile& tree) {
  // Settings must never keep the program from starting: whatever goes wrong ends the read, and
  // the values not read yet keep what they held.
  try {
    std::string_view section;
    bool section_open = false;
    for (const StoredSetting& setting : StoredSettings()) {
      if (setting.section != section) {
        section = setting.section;
        section_open =
            CreatedWhenRead(section) ? tree.CreateSection(section) : tree.SectionExists(section);
      }
      if (setting.set_default) setting.set_default(*this);
      if (section_open && (!setting.applies || setting.applies(*this))) {
        ReadSetting(tree, setting, *this);
      }
      if (setting.after_read) setting.after_read(*this, section_open);
    }
    SetNumericMailboxDomain(numeric_domain);
  } catch (...) {
  }
}

bool TSettings::WriteSentCount(IniFile& tree) const {
  namespace k = keys;
  return tree.CreateSection(k::send::kKey) &&
         tree.WriteInteger(k::send::kKey, k::send::kSentCount, sent_count);
}

bool TSettings::WriteSettings(IniFile& tree) const {
  KeyWriter out(tree);
  for (const StoredSetting& setting : StoredSettings()) {
    if (setting.written && (!setting.applies || setting.applies(*this))) out.Write(setting, *this);
  }
  return out.ok();
}

bool WriteInstallKeys(IniFile& tree, std::string_view exeFile) {
  const bool existed = tree.SectionExists(keys::kProduct);
  if (!tree.CreateSection(keys::kProduct)) return existed;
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
