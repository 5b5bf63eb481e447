/*
 * Implements the project's identifier, location and list helpers and the Project methods that keep
 * Base, ProjectId, objects and header lines consistent. Also resets a project and moves recipients
 * data between a project and a RecipientsFile. Header lines are matched by the name before their
 * first "=", ASCII case ignored.
 */
#include "project/project.h"

#include <algorithm>
#include <climits>
#include <random>
#include <utility>

#include "content/references.h"
#include "content/url.h"
#include "recipients/recipients_file.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// The whole line when it holds no "="; both callers check for one first.
std::string_view NameOf(std::string_view line) { return line.substr(0, line.find('=')); }

bool IsDriveLocation(std::string_view location) {
  return location.size() >= 3 &&
         ((location[0] >= 'A' && location[0] <= 'Z') ||
          (location[0] >= 'a' && location[0] <= 'z')) &&
         location[1] == ':' && location[2] == '\\';
}

}  // namespace

std::string CleanProjectId(std::string_view id) {
  std::string clean;
  clean.reserve(id.size());
  for (char c : id) {
    // "News;Letter=2" becomes "newsletter2".
    if (c != ';' && c != '=') clean += LowerAscii(c);
  }
  return clean;
}

std::string NewProjectId(std::string_view fileName) {
  static constexpr std::string_view kSymbols = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  // Each of the six picks is uniform over the 36 symbols, drawn from a fresh std::random_device.
  std::uniform_int_distribution<size_t> pick(0, kSymbols.size() - 1);
  std::string id = CleanProjectId(BaseName(std::string(fileName)));
  id += '_';
  for (int i = 0; i < 6; ++i) id += kSymbols[pick(entropy)];
  return id;
}

std::string BaseOfLocation(std::string_view location) {
  // Drive paths come from project files written on other systems.
  if (IsLocalPath(location) || IsDriveLocation(location)) {
    // The part up to and including the last "/" or "\": "C:\Mail\news.htm" gives "C:\Mail\". With
    // no separator, npos + 1 wraps to 0 and the result is empty.
    const size_t slash = location.find_last_of("/\\");
    return std::string(location.substr(0, slash + 1));
  }
  if (IsWebReference(location)) return BaseUrl(location);
  return "";
}

void AddUnique(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

void Project::SetUrl(std::string url) {
  Url = std::move(url);
  Base = BaseOfLocation(Url);
}

void Project::SetProjectId(std::string_view id) { ProjectId = CleanProjectId(id); }

ProjectObject* Project::FindObject(std::string_view name) {
  for (ProjectObject& object : Objects) {
    if (object.name == name) return &object;
  }
  return nullptr;
}

ProjectObject& Project::AddObject(std::string name, std::string bytes) {
  // An existing object is returned unchanged and bytes is dropped. The returned reference stays
  // valid only until Objects grows again.
  if (ProjectObject* found = FindObject(name)) return *found;
  Objects.push_back({std::move(name), std::move(bytes)});
  return Objects.back();
}

std::string Project::HeaderValue(std::string_view name) const {
  for (const std::string& line : HeaderLines) {
    if (line.find('=') != std::string::npos && SameTextNoCase(NameOf(line), name)) {
      // The value is everything after the first "=", so "Subject=a=b" gives "a=b".
      return line.substr(line.find('=') + 1);
    }
  }
  return "";
}

void Project::SetHeaderValue(std::string_view name, std::string_view value) {
  // One line per entry: a line break would split the stored list into a header line of its own.
  std::string line = std::string(name) + "=" + JoinLineBreaks(value);
  // Only the first matching line is replaced; later lines of the same name stay.
  for (std::string& existing : HeaderLines) {
    if (existing.find('=') != std::string::npos && SameTextNoCase(NameOf(existing), name)) {
      existing = std::move(line);
      return;
    }
  }
  HeaderLines.push_back(std::move(line));
}

void ResetProject(Project& project, const ProjectDefaults& defaults) {
  // Assigning a fresh Project also empties the history tree and sets HistoryFlags to
  // kHistoryCopyPending.
  project = Project();
  project.HeaderLines = {"Importance=normal", "Mime-Version=1.0", "Date={$DATE}",
                         "From=" + defaults.sender, "Reply-To=" + defaults.replyTo};
  project.Charset = defaults.charset;
  project.Smtp = defaults.smtp;
}

void ApplyStoredRecipients(Project& project, RecipientsFile& dest) {
  const uint8_t stored = project.Flags;
  dest.SetRecipientsFile(project.Recipients.file, (stored & kFlagFieldLine) != 0,
                         project.Recipients.fileStamp, project.Recipients.recordCount);
  project.Flags = stored;
}

void TakeRecipients(Project& project, RecipientsFile& dest) {
  project.Recipients.file = dest.FileName();
  project.Recipients.separator = dest.Separator();
  const int64_t count = dest.GetRecordCount(false);
  // Clamped into -1..INT32_MAX: 3,000,000,000 is stored as 2147483647, and any value below -1 as
  // -1, "not counted".
  project.Recipients.recordCount = static_cast<int32_t>(std::clamp<int64_t>(count, -1, INT32_MAX));
  project.Recipients.fileStamp = dest.FileStamp();
  // Only the kFlagFieldLine bit changes; the other bits of Flags keep their values.
  if (dest.FirstLineFlag()) {
    project.Flags |= kFlagFieldLine;
  } else {
    project.Flags &= static_cast<uint8_t>(~kFlagFieldLine);
  }
}

}  // namespace tess
