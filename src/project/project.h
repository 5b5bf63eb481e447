// Project: one mailing, the one the main window holds open. Its message (header lines, text
// body, HTML source, embedded objects, attachments), where the HTML came from, its SMTP
// settings, release numbering, counters and history. The file that keeps it is
// project_file.h; the format is docs/formats/project.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compose/personalisation.h"
#include "compose/project_object.h"
#include "project/history.h"
#include "smtp/smtp_setup.h"

namespace tess {

class RecipientsFile;

// Bits of Project::Flags.
inline constexpr uint8_t kFlagDeduplicated = 1;  // cleared whenever the recipients file changes
inline constexpr uint8_t kFlagFieldLine = 2;     // the first recipients line holds field names

// Bits of Project::HistoryFlags.
inline constexpr uint8_t kHistoryChanged = 1;      // not written since it last changed
inline constexpr uint8_t kHistoryCopyPending = 2;  // the publisher copy has not been sent yet

// The recipients file as the project file records it. The live analysis belongs to RecipientsFile;
// ApplyStoredRecipients and TakeRecipients move it between the two.
struct StoredRecipients {
  std::string file;          // "Dest"
  std::string separator;     // "Split": kept for information only, never used when reading
  int32_t recordCount = -1;  // "RecCount": -1 when not counted
  int32_t fileStamp = -1;    // "DestFileDate": -1 when there is no file, or no date check
};

// What a new project takes from the settings.
struct ProjectDefaults {
  std::string sender;             // "From" of the header
  std::string replyTo;            // "Reply-To" of the header
  std::string charset = "UTF-8";  // also what an empty stored character set becomes
  SmtpSettings smtp;              // the session SMTP settings
  std::string historyKey = std::string(kDefaultHistoryKey);  // the settings' "HistoryKey"
};

struct Project {
  std::string FileName;  // empty until saved or opened
  std::string Url;       // where the HTML came from; set it with SetUrl so Base follows
  std::string Base;      // base of the HTML's relative references
  std::string TextBody;
  std::string HtmlSource;
  std::vector<ProjectObject> Objects;    // names are unique (AddObject ignores a second one)
  std::vector<std::string> Embed;        // names of Objects sent inside the message
  std::vector<std::string> Attachments;  // file paths
  std::string ResumeAddress;             // a resumed session starts after this address
  // Addresses whose delivery is unknown: the connection was lost after the end of the data.
  // A session never sends to them again unless asked (they are in the sent-addresses store).
  std::vector<std::string> Uncertain;
  // Addresses a server deferred (4xx): the next session tries them first.
  std::vector<std::string> Deferred;
  // The last session journal settled into this project, so that it is never settled twice.
  std::string SettledJournal;
  std::vector<std::string> HeaderLines;  // "Name=value"
  // Where a recipient unsubscribes, personalised like the header values: an address (with or
  // without "mailto:") and a web address. Either one gives the message a List-Unsubscribe line.
  std::string UnsubscribeMail;
  std::string UnsubscribeWeb;
  uint8_t Flags = 0;  // kFlagDeduplicated, kFlagFieldLine
  int32_t Release = 1;
  int32_t SentRelease = -1;  // -1: never sent
  bool ReleaseDirty = false;
  std::string DestOrigin;  // recipients file of an older-format file; carried, never used
  std::string Charset;
  SmtpSettings Smtp;
  std::string ProjectId;  // lower case, no ";" nor "=": set it with SetProjectId
  TGlobalVars GlobalVars;
  int32_t SentCount = 0;  // stored as "Speed"
  int32_t Sessions = 0;
  int32_t Filtered = 0;
  uint8_t HistoryFlags = kHistoryCopyPending;
  HistoryTree History;
  StoredRecipients Recipients;

  // Sets Url and derives Base from it (BaseOfLocation).
  void SetUrl(std::string url);
  // Sets ProjectId to CleanProjectId(id).
  void SetProjectId(std::string_view id);

  // The object of that name (exact bytes), nullptr when none.
  ProjectObject* FindObject(std::string_view name);
  // Appends an object unless one of that name exists; returns the one that holds the name.
  ProjectObject& AddObject(std::string name, std::string bytes = {});

  // The value of the first header line of that name (ASCII case ignored), "" when none.
  std::string HeaderValue(std::string_view name) const;
  // Replaces the value of the first line of that name, or appends "name=value". Line breaks in
  // value become spaces.
  void SetHeaderValue(std::string_view name, std::string_view value);
};

// Lower-cased, without any ";" or "=": the sent-addresses store keys its lines with it.
std::string CleanProjectId(std::string_view id);

// The identifier a new project saved as fileName gets: its base name, cleaned, "_" and six
// random letters and digits, so that two projects of the same name in different folders never
// share the sent-addresses store's records ("newsletter_k3x9qa"). The "_" keeps the "-" of the
// store's release keys unambiguous.
std::string NewProjectId(std::string_view fileName);

// The base of a location: for a local one (IsLocalPath, or a drive letter
// and ":\" in files from other systems) its folder part, "/" (or "\") included; for one
// beginning with "http:", "https:", "ftp:", "javascript:" or "mailto:" (any case) its BaseUrl;
// "" for anything else.
std::string BaseOfLocation(std::string_view location);

// Appends item to list unless the list already holds it (exact bytes): the project's lists
// ignore duplicate additions.
void AddUnique(std::vector<std::string>& list, std::string item);

// The values of a new project: empty message, the default header lines ("Importance=normal",
// "Mime-Version=1.0", "Date={$DATE}", "From=" sender, "Reply-To=" reply-to), release 1, never
// sent, the default character set, a copy of the session SMTP settings, history flags 2, no
// history (the current day and session nodes forgotten), no recipients file.
void ResetProject(Project& project, const ProjectDefaults& defaults);

// Gives the analyser the recipients file stored with the project (the first-line flag from
// Flags, the stored count and stamp), then sets Flags back to the stored value, so the stored
// first-line choice wins over the one the analysis found.
void ApplyStoredRecipients(Project& project, RecipientsFile& dest);
// Records the analyser's file, separator, count and stamp in project.Recipients, and its
// first-line flag in Flags, before a save.
void TakeRecipients(Project& project, RecipientsFile& dest);

}  // namespace tess
