// The sending log: a plain text file, shared by every project and session, that receives one
// line per address handed to the SMTP client, and the commands of the sending page around it.
//
// A line is a double quote, the local date and time (the user's short date and long time
// format), a double quote, a comma, the entry text and CR LF. The entry for an address is the
// address, the subject and the result, each between double quotes and separated by commas.
// Quotes inside the values are written as they are: readers of the log already cope with the
// odd line this gives.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tess {

// "\"address\",\"subject\",\"result\"": the entry the sending engine logs for an address.
std::string LogEntryText(std::string_view address, std::string_view subject,
                         std::string_view result);

// The whole line written for entry at the moment now, CR LF included.
std::string LogLineText(const LocalDateTime& now, std::string_view entry);

// Appends the line of entry, stamped now, to fileName. Nothing happens when fileName is empty.
// The file's folder is created when missing and the file when absent; the file is opened
// for this one line and closed again. Every failure loses the line silently: the log must
// never stop a session.
// Without now, the line is stamped with the current local time.
void AppendLogLine(const std::string& fileName, std::string_view entry, const LocalDateTime& now);
void AppendLogLine(const std::string& fileName, std::string_view entry);

// AppendLogLine when logging is on (the settings' "LogUse"), nothing otherwise.
void LogAppend(bool logUse, const std::string& fileName, std::string_view entry);

// "Editer": hands the log file to the desktop's program for it. False when fileName is empty or
// the desktop could not be asked.
bool EditLogFile(const std::string& fileName);

// "Effacer": deletes the log file, the name taken as written (a relative name is relative to
// the current folder). A missing file is not an error; false only when a file is there and
// could not be deleted.
bool ClearLogFile(const std::string& fileName);

}  // namespace tess
