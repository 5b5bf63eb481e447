// The user's settings: every value the program keeps between sessions, read once when the main
// window is created and written once when it goes away.
//
// TSettings holds the values as plain members, each starting at its default. The values that
// belong to windows (SMTP fields, sending-page fields, window bounds, options) live here too;
// the front end binds its controls to them and copies them back before WriteSettings.
//
// Reading never fails: a missing value, an empty string value or a value of another type gives
// the default, a missing or damaged settings file gives every default. Booleans and integers
// read as each other, as the registry stores booleans as integers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/main_state.h"
#include "platform/ini_file.h"
#include "smtp/smtp_setup.h"

namespace tess {

// The fifteen kinds of files the file dialogs remember, in the order of their path values.
enum class FileKind : int {
  Projects = 0,
  Images = 1,  // its open dialog is a picture dialog
  Sounds = 2,
  Html = 3,
  Text = 4,
  Dest = 5,  // recipients files: files in the LocalFiles folder are not remembered
  Log = 6,
  Files = 7,
  BlackList = 8,
  Database = 9,
  LocalFiles = 10,  // where imports write the recipients files they produce
  Batch = 11,
  Styles = 12,
  Wab = 13,
  Templates = 14,
};
inline constexpr int kFileKindCount = 15;

// The path value name of a kind ("Projects"...).
std::string_view FileKindName(FileKind kind);
// The kind's filter tags in order ("mlg,all" gives {"mlg", "all"}).
std::vector<std::string_view> FileKindFilterTags(FileKind kind);
// Where the kind's dialogs start on a first run: a folder under AppFolder(), DocumentsFolder()
// or PicturesFolder(), ending with "/".
std::string DefaultPathOf(FileKind kind);
// AppDataFolder() + "TAZU Software/Tessaline/Tessaline.edb".
std::string DefaultEmailsDbFile();

// The main window's placement. state: 0 normal, 1 minimised, 2 maximised; the bounds are those
// of the normal state.
struct WindowPlacement {
  int32_t state = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 700;
  int32_t height = 600;
  // No placement was ever saved: show the window centred on the screen, 700 by 600.
  bool centred = true;
  bool operator==(const WindowPlacement&) const = default;
};

struct TSettings {
  // Filenames
  std::string log_file;      // "Log": the sending page's log file field
  std::string text_import;   // last text file imported
  std::string last_project;  // project opened at start; set to the current project before writing
  std::string skin = "Tessaline.skn";
  std::string emails_db = DefaultEmailsDbFile();  // file of the sent-addresses store
  std::string text2html;                          // style file of the text-to-HTML converter

  // Header: the values of new projects.
  std::string sender;
  std::string reply_to;
  // The character set of new projects: UTF-8, the text of the program on this platform.
  std::string charset = "UTF-8";

  // Actions: the sending choice, exactly one true in use.
  bool test1 = true;    // test on the test address
  bool test2 = false;   // test on the first addresses of the file
  bool send = false;    // send to the whole file
  bool resume = false;  // resume after an address

  // Test. The address defaults to what the member holds when read (the default account's
  // sender, set by the caller beforehand).
  std::string test_address;
  int32_t test_count = 1;  // 1 to 10

  // Send
  bool quick_send = true;
  int32_t max_count = 0;   // 0: no limit
  int32_t pause_type = 5;  // index in the pause-length list
  int32_t pause_count = 1000;
  int32_t emails_db_check = 0;  // index in the already-sent check list
  bool emails_db_use = true;
  int32_t sent_count = 0;  // messages sent over all projects
  bool log_use = true;
  // Seconds to wait at the end of a session before the addresses a server deferred (4xx) are
  // tried once more; a negative value leaves them for the next session at once.
  int32_t deferred_retry = 60;
  int32_t check_list = 15;  // checklist topics: 1 recipients, 2 content, 4 header, 8 sending

  // Smtp: the session SMTP settings when read, the open project's when written. Their defaults
  // are what the members hold when read (the default mail account).
  SmtpSettings smtp;
  // The file of the SMTP client's transcript ("Logfile"), absolute once read; read only.
  std::string smtp_log_file;
  // A CA certificate file trusted besides the system's ("CaFile"); "" for none.
  std::string smtp_ca_file;

  // Paths: per kind, the last file chosen or, by default, a folder.
  std::array<std::string, kFileKindCount> paths = DefaultPaths();

  // Options
  std::string history_key = "History";   // read only
  int32_t setup = kDefaultSetupOptions;  // the SetupOptions byte
  int32_t no_more = 0;                   // notices the user chose not to see again (bit 1)
  // The deduplication options byte ("Flags" of keys::dedup::kKey): 255 when the key is missing;
  // written back with its bits 64 and 128 cleared.
  int32_t dedup_flags = 255;

  // The desktop's default HTML editor (read only): no command hides the editing button.
  std::string html_editor_command;
  std::string html_editor_description;

  // Window. Its defaults are what the members hold when read (the window's current placement).
  WindowPlacement window;

  // The mail domain with numeric mailbox names ("NumericDomain" of the product key); read and
  // written with the rest, and handed to the address checks when read.
  std::string numeric_domain;

  std::string& path(FileKind kind) { return paths[static_cast<int>(kind)]; }
  const std::string& path(FileKind kind) const { return paths[static_cast<int>(kind)]; }

  static std::array<std::string, kFileKindCount> DefaultPaths();

  bool operator==(const TSettings&) const = default;

  // Reads every value of StoredSettings(), in its order (Filenames, Header, Actions, Test, Send,
  // Smtp, Paths, Options, Dedup, the HTML editor keys, Window, then the product key). The keys up
  // to Options are created when missing; the others are only opened. A value that is not there
  // keeps what its member holds (its default, unless the caller set it beforehand, as it does for
  // the test address, the SMTP values and the window placement), except that every path falls back
  // on DefaultPathOf and the checklist topics on 15. A missing Window key sets window.centred
  // and the size 700 by 600. The folder of every path is created when missing. Any error stops the
  // read: the values read so far stay, the others keep what they held. Sets NumericMailboxDomain().
  void ReadSettings(IniFile& tree);

  // Writes back every value of StoredSettings() but the read-only ones ("Logfile", "HistoryKey",
  // the HTML editor's), in the same order; the window's bounds only in the normal state, the Dedup
  // "Flags" without their bits 64 and 128. A key that cannot be written is skipped and the others
  // are still written. False when any write failed.
  bool WriteSettings(IniFile& tree) const;
  // Writes the global sent counter alone: what a headless session changes in the settings.
  bool WriteSentCount(IniFile& tree) const;
};

// One value of the settings tree and the member of TSettings that holds it.
struct StoredSetting {
  using Member = std::variant<std::string*, int32_t*, bool*>;  // a text, a number or a flag
  using ConstMember = std::variant<const std::string*, const int32_t*, const bool*>;

  std::string_view section;  // the key path (keys::...::kKey)
  std::string_view key;      // the value name
  Member (*member)(TSettings& settings);
  ConstMember (*const_member)(const TSettings& settings);
  bool written = true;  // false: read, never written
  // Whether the value is kept for these settings, when read and when written; null: always.
  bool (*applies)(const TSettings& settings) = nullptr;
  // Sets the member to the value a missing one reads as, before the read; null: a missing value
  // keeps what the member holds.
  void (*set_default)(TSettings& settings) = nullptr;
  // Runs after the read, with whether the section was there to read from.
  void (*after_read)(TSettings& settings, bool section_open) = nullptr;
  int32_t written_bits = -1;  // a number is written with the other bits cleared

  // For building the table: each gives a copy with one more field set, as in
  // Number<&TSettings::check_list>(keys::send::kKey, keys::send::kCheckList).Default(...).
  constexpr StoredSetting ReadOnly() const {
    StoredSetting copy = *this;
    copy.written = false;
    return copy;
  }
  constexpr StoredSetting When(bool (*condition)(const TSettings&)) const {
    StoredSetting copy = *this;
    copy.applies = condition;
    return copy;
  }
  constexpr StoredSetting Default(void (*reset)(TSettings&)) const {
    StoredSetting copy = *this;
    copy.set_default = reset;
    return copy;
  }
  constexpr StoredSetting AfterRead(void (*hook)(TSettings&, bool)) const {
    StoredSetting copy = *this;
    copy.after_read = hook;
    return copy;
  }
  constexpr StoredSetting WrittenBits(int32_t bits) const {
    StoredSetting copy = *this;
    copy.written_bits = bits;
    return copy;
  }
};

// Every value the settings keep, each once: what ReadSettings and WriteSettings walk.
std::span<const StoredSetting> StoredSettings();

// The writes of every start, before ReadSettings: "Product", "Exefile" (exeFile, the program's
// file name without folder), "Path" (AppFolder()) and "Version" in the product key. When that
// key existed before, the Projects, Sounds, LocalFiles, Styles and Templates paths are reset to
// their folders under AppFolder(), which are created when missing. Returns whether the product
// key existed before.
bool WriteInstallKeys(IniFile& tree, std::string_view exeFile);

// The text of a language key (the language store's Lookup).
using TextLookup = std::function<std::string(std::string_view key)>;

// The fifteen file-dialog filters, indexed by FileKind. Each tag t of a kind adds
// lookup("qs"+t+"Files") + " (" + lookup("qs"+t+"Ext") + ")|" + lookup("qs"+t+"Ext") + "|".
std::array<std::string, kFileKindCount> BuildFileFilters(const TextLookup& lookup);
// Every key BuildFileFilters looks up, each once, in order of first use.
std::vector<std::string> FileFilterKeys();

// The caption of the HTML editing button: lookup("qsEditWith"), a space and the editor's
// description (its command when the description is empty); "" when there is no editor command
// and the button is hidden.
std::string HtmlEditorCaption(const TSettings& settings, const TextLookup& lookup);

// Where a file dialog starts: the folder shown (ending with "/", or "" when unknown) and the
// file name filled in.
struct FileDialogStart {
  std::string folder;
  std::string file_name;
  bool operator==(const FileDialogStart&) const = default;
};

// The open dialog of a kind starts at the kind's path; for every kind but Dest, an existing
// currentFile whose folder is not the LocalFiles folder (ASCII case ignored) is the start
// instead.
FileDialogStart OpenDialogStart(const TSettings& settings, FileKind kind,
                                const std::string& currentFile);
// The user confirmed chosenFile in an open dialog (the first file of a multiple selection): it
// becomes the kind's path, except for Dest when it lies in the LocalFiles folder. Returns
// chosenFile.
std::string ConfirmOpenedFile(TSettings& settings, FileKind kind, const std::string& chosenFile);

// The save dialog of a kind starts at currentFile when that file exists, else at the kind's path.
FileDialogStart SaveDialogStart(const TSettings& settings, FileKind kind,
                                const std::string& currentFile);
// The user confirmed chosenFile in a save dialog: it becomes the kind's path. Returns chosenFile.
std::string ConfirmSavedFile(TSettings& settings, FileKind kind, const std::string& chosenFile);

}  // namespace tess
