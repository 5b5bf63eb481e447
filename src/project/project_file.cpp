/*
 * Reads and writes project files held in a TQDB container. LoadProject checks the name, resets the
 * project to its defaults, opens the store read-only and reads the "Version" setting. It then
 * hands off to the reader for that version: starred records for 0 and 1, settings for 2 and above.
 * After that it fills each object's bytes from the record of its name, reads the history block,
 * and saves a file of any other version again as version 4. SaveProject writes the settings, the
 * object records and the history block into a temporary container beside the target, sets its mode
 * and renames it over the target. ListText, SplitList and WithCrLf are the text encodings both
 * directions share.
 */
#include "project/project_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "platform/files.h"
#include "store/qdb.h"
#include "store/record_key.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// A file name whose last part holds no "." is taken by the store as that name plus ".QDB", so
// such a name would save and open two different files.
bool NamesStoreFile(const std::string& path) {
  // Only the last path part counts: "/data/v2.0/mail" has a dot only in a folder name, so it is
  // refused.
  return FileNameOf(path).find('.') != std::string::npos;
}

std::string NoExtensionText(const std::string& path) {
  return "The file name " + path + " has no extension";
}

// Settings read with the defaults of a missing key.
class Settings {
 public:
  // Holds a reference, so a Settings must not outlive its store. Each read asks HasSetting first,
  // so a missing key gives def; for example, Int("Flags") on a file without that key gives 0.
  explicit Settings(const TQDB& store) : store_(store) {}
  std::string Text(std::string_view key, std::string_view def = {}) const {
    return store_.HasSetting(key) ? store_.ReadSettingText(key) : std::string(def);
  }
  int32_t Int(std::string_view key, int32_t def = 0) const {
    return store_.HasSetting(key) ? store_.ReadSettingInt(key) : def;
  }
  bool Bool(std::string_view key, bool def = false) const {
    return store_.HasSetting(key) ? store_.ReadSettingBool(key) : def;
  }

 private:
  const TQDB& store_;
};

// The header fields of versions 0 to 2 become the lines the message builder would make of
// them; a field pair left empty keeps the new project's line.
void ApplyOldHeader(Project& project, const std::string& senderEmail,
                    const std::string& senderAlias, const std::string& recipientEmail,
                    const std::string& recipientAlias, const std::string& subject) {
  if (!senderEmail.empty() || !senderAlias.empty()) {
    project.SetHeaderValue("From", senderAlias + " <" + senderEmail + ">");
  }
  if (!recipientEmail.empty() || !recipientAlias.empty()) {
    project.SetHeaderValue("To", recipientAlias + " <" + recipientEmail + ">");
  }
  if (!subject.empty()) project.SetHeaderValue("Subject", subject);
  // Unlike the other fields, Date is set even when every argument is empty.
  project.SetHeaderValue("Date", "{$DATE}");
}

void SetObjectNames(Project& project, const std::vector<std::string>& names) {
  // Any objects already in the project are dropped with their bytes; ReadObjectBytes later fills
  // the bytes for these names from the records.
  project.Objects.clear();
  for (const std::string& name : names) project.AddObject(name);
}

void SetLocation(Project& project, const std::string& url, const std::string& base) {
  project.SetUrl(url);
  // An empty base keeps whatever Base the project holds after SetUrl.
  if (!base.empty()) project.Base = BaseOfLocation(base);
}

// "Url" to "Files", common to versions 2 to 4.
void ReadContentSettings(const Settings& in, Project& project) {
  std::string url = in.Text("Url");
  SetLocation(project, url, in.Text("Base"));
  // Stored texts go through WithCrLf, so a body saved with lone LF line ends comes back with CR
  // LF.
  project.TextBody = WithCrLf(in.Text("Text"));
  project.HtmlSource = WithCrLf(in.Text("Html"));
  SetObjectNames(project, SplitList(in.Text("Objects")));
  project.Embed = SplitList(in.Text("Embed"));
  project.Attachments = SplitList(in.Text("Files"));
}

void ReadVersion4Settings(const Settings& in, Project& project) {
  project.HeaderLines = SplitList(in.Text("Header"));
  project.UnsubscribeMail = in.Text("UnsubscribeMail");
  project.UnsubscribeWeb = in.Text("UnsubscribeWeb");
  project.SetProjectId(in.Text("Id"));
  // The stored int is cut to its low byte, so 257 would give 1.
  project.Flags = static_cast<uint8_t>(in.Int("Flags"));
  project.Release = in.Int("Release");
  project.SentRelease = in.Int("SentRelease");
  project.ReleaseDirty = in.Bool("ReleaseDirty");
  project.DestOrigin = in.Text("DestOrigin");
  project.Recipients.recordCount = in.Int("RecCount");
  project.Recipients.fileStamp = in.Int("DestFileDate");
  project.Recipients.file = in.Text("Dest");
  project.Charset = in.Text("CharSet");
  SmtpSettings& smtp = project.Smtp;
  // Missing SMTP values keep what the reset put in Smtp, except Timeout and Port, which fall back
  // to the fixed constants.
  smtp.Server = in.Text("SmtpHost", smtp.Server);
  smtp.Sender = in.Text("SmtpSender", smtp.Sender);
  smtp.Timeout = in.Int("SmtpTimeout", kDefaultSmtpTimeout);
  smtp.Auth = in.Bool("SmtpAuth", smtp.Auth);
  smtp.Username = in.Text("SmtpUsername", smtp.Username);
  smtp.Password = in.Text("SmtpPassword", smtp.Password);
  smtp.Port = in.Int("SmtpPort", kDefaultSmtpPort);
  // Files from before the encryption choice, and values no version writes, mean "auto".
  smtp.Security = in.Int("SmtpSecurity", ssAuto);
  if (smtp.Security < ssAuto || smtp.Security > ssNone) smtp.Security = ssAuto;
  project.GlobalVars.SetCommaText(in.Text("GlobalVars"));
}

void ReadVersion2Or3Settings(const Settings& in, Project& project, int32_t version) {
  // Version 2 kept the header as separate fields; version 3 already kept it as lines.
  if (version == 2) {
    ApplyOldHeader(project, in.Text("SenderEmail"), in.Text("SenderAlias"),
                   in.Text("RecipientEmail"), in.Text("RecipientAlias"), in.Text("Subject"));
  } else {
    project.HeaderLines = SplitList(in.Text("Header"));
  }
  project.Recipients.separator = in.Text("Split");
  project.Recipients.file = in.Text("Dest");
  // These versions had one recipients file name only, so it also serves as DestOrigin.
  project.DestOrigin = project.Recipients.file;
  // The old boolean becomes one bit of Flags; the other bits stay as the reset left them.
  if (in.Bool("FieldLine")) project.Flags |= kFlagFieldLine;
  // No date was stored: the count holds until the file is counted again.
  project.Recipients.recordCount = in.Int("RecCount");
  project.Recipients.fileStamp = -1;
}

// Versions 0 and 1 kept their texts in records.
void ReadStarredRecords(TQDB& store, Project& project, int32_t version) {
  SetLocation(project, store.ReadText("*Url"), store.ReadText("*Base"));
  project.TextBody = WithCrLf(store.ReadText("*Text"));
  project.HtmlSource = WithCrLf(store.ReadText("*Html"));
  project.Attachments = SplitList(store.ReadText("*Files"));
  project.ResumeAddress = store.ReadText("*Resume");
  project.Recipients.file = store.ReadText("*Dest");
  project.DestOrigin = project.Recipients.file;
  ApplyOldHeader(project, store.ReadText("*SenderEmail"), store.ReadText("*SenderAlias"),
                 store.ReadText("*RecipientEmail"), store.ReadText("*RecipientAlias"),
                 store.ReadText("*Subject"));
  project.Embed = SplitList(store.ReadText("*Embed"));
  // Version 1 stored the object names. Version 0 builds them from the embedded names followed by
  // the "*External" names that AddUnique finds missing, so Embed a, b with External b, c gives the
  // objects a, b, c.
  if (version >= 1) {
    SetObjectNames(project, SplitList(store.ReadText("*Objects")));
  } else {
    std::vector<std::string> names = project.Embed;
    for (std::string& name : SplitList(store.ReadText("*External"))) {
      AddUnique(names, std::move(name));
    }
    SetObjectNames(project, names);
  }
}

void ReadSettingsOfVersion(TQDB& store, Project& project, int32_t version) {
  const Settings in(store);
  // A store error here ends the group; what was read stays, the rest keep their defaults.
  try {
    // Negative versions also take the starred path, and any version of 4 or above reads the
    // version 4 settings.
    if (version <= 1) {
      ReadStarredRecords(store, project, version);
      return;
    }
    ReadContentSettings(in, project);
    if (version >= kProjectFileVersion) {
      ReadVersion4Settings(in, project);
    } else {
      ReadVersion2Or3Settings(in, project, version);
    }
    // Resume is read as a setting for every version from 2 up; versions 0 and 1 returned earlier,
    // with it taken from "*Resume".
    project.ResumeAddress = in.Text("Resume");
  } catch (const std::exception&) {
  }
}

void ReadObjectBytes(TQDB& store, Project& project) {
  // SeekKey positions the store on the name's record for ReadRecord; an object without a record
  // keeps the bytes AddObject gave it.
  for (ProjectObject& object : project.Objects) {
    if (store.SeekKey(object.name)) object.bytes = store.ReadRecord();
  }
}

void WriteProjectSettings(TQDB& out, const Project& project) {
  const SmtpSettings& smtp = project.Smtp;
  std::vector<std::string> names;
  names.reserve(project.Objects.size());
  for (const ProjectObject& object : project.Objects) names.push_back(object.name);
  // Every setting is written on each save, Version first, so a project read from an older version
  // is stored wholly in the version 4 layout.
  out.WriteSettingInt("Version", kProjectFileVersion);
  out.WriteSettingText("Url", project.Url);
  out.WriteSettingText("Base", project.Base);
  out.WriteSettingText("Text", WithCrLf(project.TextBody));
  out.WriteSettingText("Html", WithCrLf(project.HtmlSource));
  out.WriteSettingText("Objects", ListText(names));
  out.WriteSettingText("Embed", ListText(project.Embed));
  out.WriteSettingText("Files", ListText(project.Attachments));
  out.WriteSettingText("Resume", project.ResumeAddress);
  out.WriteSettingText("Dest", project.Recipients.file);
  out.WriteSettingText("Split", project.Recipients.separator);
  out.WriteSettingInt("RecCount", project.Recipients.recordCount);
  out.WriteSettingInt("DestFileDate", project.Recipients.fileStamp);
  out.WriteSettingText("Header", ListText(project.HeaderLines));
  out.WriteSettingText("UnsubscribeMail", project.UnsubscribeMail);
  out.WriteSettingText("UnsubscribeWeb", project.UnsubscribeWeb);
  out.WriteSettingInt("Flags", project.Flags);
  out.WriteSettingInt("Release", project.Release);
  out.WriteSettingInt("SentRelease", project.SentRelease);
  out.WriteSettingBool("ReleaseDirty", project.ReleaseDirty);
  out.WriteSettingText("DestOrigin", project.DestOrigin);
  out.WriteSettingText("CharSet", project.Charset);
  out.WriteSettingText("SmtpHost", smtp.Server);
  out.WriteSettingText("SmtpSender", smtp.Sender);
  out.WriteSettingText("SmtpUsername", smtp.Username);
  out.WriteSettingText("SmtpPassword", smtp.Password);
  out.WriteSettingInt("SmtpPort", smtp.Port);
  out.WriteSettingBool("SmtpAuth", smtp.Auth);
  out.WriteSettingInt("SmtpTimeout", smtp.Timeout);
  out.WriteSettingInt("SmtpSecurity", smtp.Security);
  out.WriteSettingText("Id", project.ProjectId);
  out.WriteSettingText("GlobalVars", GlobalVarsText(project.GlobalVars));
}

void WriteObjects(TQDB& out, const Project& project) {
  // Keys compare without regard to case and are cut to 255 bytes, so two names may share one.
  std::unordered_set<std::string> taken;
  for (const ProjectObject& object : project.Objects) {
    // The first object wins: after "Logo.png", a later "logo.PNG" is skipped, and the first is
    // stored under its own spelling.
    if (!taken.insert(LowerAscii(CutKey(object.name))).second) continue;
    out.AddRecord(object.name, object.bytes);
  }
}

std::string SystemErrorText(const char* what, int error_number) {
  return std::string(what) + ": " + std::strerror(error_number);
}

}  // namespace

std::string ListText(const std::vector<std::string>& lines) {
  size_t size = 0;
  // Sizes the result exactly: ["a", "bc"] needs 3 + 4 = 7 bytes, "a\r\nbc\r\n".
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> lines;
  // The lists are short, but a damaged file may hold a long one: look duplicates up in a set.
  std::unordered_set<std::string_view> seen;
  for (std::string_view line : TextLines(text)) {
    // The set holds views into text, which lives for the whole loop. Lines are compared exactly,
    // so "A" and "a" both stay.
    if (seen.insert(line).second) lines.emplace_back(line);
  }
  return lines;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  // The extra sixteenth is room for the CRs the loop may add.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR LF pair is copied once rather than doubled: "a\rb\r\nc\nd" becomes
      // "a\r\nb\r\nc\r\nd".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string GlobalVarsText(const TGlobalVars& vars) {
  // The one-empty-entry case is handled before CommaText, so that list is stored as two double
  // quotes.
  if (vars.Count() == 1 && vars.Entries().front().empty()) return "\"\"";
  return vars.CommaText();
}

LoadResult LoadProject(const std::string& fileName, Project& project,
                       const ProjectDefaults& defaults) {
  LoadResult result;
  // An empty name returns before ResetProject, so the project is left untouched; every later
  // failure leaves it reset.
  if (fileName.empty()) {
    result.status = FileStatus::Error(FileStatus::kEmptyName, "");
    return result;
  }
  ResetProject(project, defaults);
  if (!NamesStoreFile(fileName)) {
    result.status = FileStatus::Error(FileStatus::kOpenError, NoExtensionText(fileName));
    return result;
  }
  if (!FileExists(fileName)) {
    result.status = FileStatus::Error(FileStatus::kOpenError, FileErrorText(ENOENT, fileName));
    return result;
  }
  TQDB store;
  // Read-only, so loading never writes through this store; the conversion below saves through a
  // store of its own.
  store.SetReadOnly(true);
  try {
    store.SetFileName(fileName);
  } catch (const std::exception& error) {
    result.status = FileStatus::Error(FileStatus::kOpenError, error.what());
    return result;
  }
  project.FileName = fileName;
  try {
    // A failing read leaves version 0, so the file is then read as version 0.
    result.version = Settings(store).Int("Version");
  } catch (const std::exception&) {
  }
  ReadSettingsOfVersion(store, project, result.version);
  // A file without an Id gets its base name, and a charset the file left empty takes the default.
  if (project.ProjectId.empty()) project.SetProjectId(BaseName(fileName));
  if (project.Charset.empty()) project.Charset = defaults.charset;
  try {
    ReadObjectBytes(store, project);
    ReadHistoryBlock(store, project, defaults.historyKey);
    store.Close();
  } catch (const std::exception& error) {
    result.status = FileStatus::Error(FileStatus::kReadError, error.what());
    return result;
  }
  // Conversion is tried for any version other than 4, newer ones included. kHistoryChanged makes
  // SaveProject write the history too, and the save's status goes to conversion, leaving status as
  // it is.
  if (result.version != kProjectFileVersion) {
    project.HistoryFlags |= kHistoryChanged;
    result.converted = true;
    result.conversion = SaveProject(fileName, project, defaults.historyKey);
  }
  return result;
}

FileStatus SaveProject(const std::string& fileName, Project& project, std::string_view historyKey) {
  if (fileName.empty()) return FileStatus::Error(FileStatus::kEmptyName, "");
  if (!NamesStoreFile(fileName)) {
    return FileStatus::Error(FileStatus::kWriteError, NoExtensionText(fileName));
  }
  if (project.ProjectId.empty()) project.SetProjectId(NewProjectId(fileName));
  const std::string folder = FolderOf(fileName);
  // The temporary file lives in the target's folder (the current folder for a bare name) so the
  // final rename stays within one file system.
  std::string temp = CreateTempFile(folder.empty() ? "./" : folder, ".~mlg");
  if (temp.empty()) {
    return FileStatus::Error(FileStatus::kWriteError,
                             SystemErrorText("Cannot create a file beside the project", errno));
  }
  // The store creates its container itself, and refuses to take an empty file for one.
  RemoveFile(temp);
  struct stat previous;
  // When the target exists, its permission bits pass to the new file unless a password asks for
  // 0600; when stat fails, the new file keeps the store's own mode.
  const bool replacing = ::stat(fileName.c_str(), &previous) == 0;
  // Restored on failure, so HistoryFlags is as it was before the call.
  const uint8_t history_flags = project.HistoryFlags;
  std::string written;
  try {
    TQDB store;
    store.SetFileName(temp);
    // Known before any writing, so the catch can remove a partly written container. After Close
    // the store reports the name it really wrote, which replaces this one.
    written = store.FileName();
    WriteProjectSettings(store, project);
    WriteObjects(store, project);
    WriteHistoryBlock(store, project, historyKey);
    store.SaveIndex();
    // A password is for its owner's eyes only, from the first byte written.
    const bool secret = !project.Smtp.Password.empty();
    if (secret) store.SetFileMode(0600);
    store.Close();
    written = store.WrittenFileName();
    if (secret) {
      ::chmod(written.c_str(), 0600);
    } else if (replacing) {
      ::chmod(written.c_str(), previous.st_mode & 07777);
    }
    // rename replaces fileName in one step, so a reader sees the old file or the new one, never a
    // partial file.
    if (::rename(written.c_str(), fileName.c_str()) != 0) {
      throw std::runtime_error(SystemErrorText(fileName.c_str(), errno));
    }
  } catch (const std::exception& error) {
    // The written container and the reserved temporary name may differ, so both are removed.
    if (!written.empty()) RemoveFile(written);
    RemoveFile(temp);
    project.HistoryFlags = history_flags;
    return FileStatus::Error(FileStatus::kWriteError, error.what());
  }
  project.FileName = fileName;
  return FileStatus::Ok();
}

}  // namespace tess
