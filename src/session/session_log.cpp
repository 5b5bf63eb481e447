/*
 * Builds the sending log's quoted entries and date-stamped lines and appends each line to the log
 * file, opening and closing the file every time; it also opens or deletes that file for the
 * sending page.
 */
#include "session/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/desktop.h"
#include "platform/files.h"

namespace tess {

namespace {

void AppendQuoted(std::string& out, std::string_view value) {
  out += '"';
  out += value;
  out += '"';
}

}  // namespace

std::string LogEntryText(std::string_view address, std::string_view subject,
                         std::string_view result) {
  std::string entry;
  // The 8 spare bytes hold the six quotes and two commas, so the entry is built in a single
  // allocation.
  entry.reserve(address.size() + subject.size() + result.size() + 8);
  AppendQuoted(entry, address);
  entry += ',';
  AppendQuoted(entry, subject);
  entry += ',';
  AppendQuoted(entry, result);
  return entry;
}

std::string LogLineText(const LocalDateTime& now, std::string_view entry) {
  std::string line;
  AppendQuoted(line, FormatShortDateTime(now));
  line += ',';
  line += entry;
  line += "\r\n";
  return line;
}

void AppendLogLine(const std::string& fileName, std::string_view entry, const LocalDateTime& now) {
  if (fileName.empty()) return;
  const std::string folder = FolderOf(fileName);
  // An empty folder means a bare file name, which open then resolves against the current folder.
  if (!folder.empty() && !FolderExists(folder) && !CreateFolders(folder)) return;
  // O_APPEND keeps lines whole when the batch runner writes into the same file.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = LogLineText(now, entry);
  (void)WriteAll(fd, line.data(), line.size());
  ::close(fd);
}

void AppendLogLine(const std::string& fileName, std::string_view entry) {
  if (fileName.empty()) return;
  // Checked here as well, so the clock is not read when there is no log file.
  AppendLogLine(fileName, entry, CurrentLocalTime());
}

void LogAppend(bool logUse, const std::string& fileName, std::string_view entry) {
  if (logUse) AppendLogLine(fileName, entry);
}

bool EditLogFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  return OpenWithDesktop(fileName);
}

bool ClearLogFile(const std::string& fileName) {
  if (fileName.empty() || !FileExists(fileName)) return true;
  return RemoveFile(fileName);
}

}  // namespace tess
