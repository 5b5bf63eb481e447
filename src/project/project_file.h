// The project file (".mlg"): a TQDB container whose settings hold the project's typed values
// and whose records hold the objects' bytes and the history text. LoadProject reads the
// current format (version 4) and the four older ones; SaveProject writes version 4. The bytes
// are described in docs/formats/project.md.
//
// Neither function shows anything: each returns a FileStatus, and the caller picks the message
// ("qsOpenError", "qsWriteError"...). Neither throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/history.h"
#include "project/project.h"

namespace tess {

inline constexpr int32_t kProjectFileVersion = 4;

struct LoadResult {
  FileStatus status;
  int32_t version = 0;  // as the file gave it ("Version", 0 when absent)
  // The file was of an older version and was rewritten as version 4 at once; conversion holds
  // how that went (a failed conversion does not fail the load).
  bool converted = false;
  FileStatus conversion;
};

// Reads fileName into project, which first takes the values of a new project (defaults).
// - The file must exist and be a container (else kOpenError); it is opened read-only.
// - A setting that is missing gives its default. An error while reading the settings of a
//   version stops that group: the rest keep their defaults and the load goes on.
// - An error while reading the objects' bytes or the history block fails the load
//   (kReadError); the project then holds what was read so far.
// - A history text with a level jump keeps the nodes before it.
// - A file of another version than 4 is saved again at once as version 4 (with bit 0 of
//   HistoryFlags set, so the history is written too).
// On success project.FileName is fileName. The recipients file is only recorded in
// project.Recipients and Flags: ApplyStoredRecipients hands it to the analyser.
LoadResult LoadProject(const std::string& fileName, Project& project,
                       const ProjectDefaults& defaults);

// Writes the whole project as version 4: the settings, one record per object (under its name
// cut to 255 bytes; a second object whose key is taken is not stored), then the history block
// under historyKey (empty: "History"). An empty ProjectId first becomes the file's base name,
// cleaned.
// The new container is written beside fileName under a temporary name and renamed over it
// only when complete: on failure (kWriteError) the previous file is intact, FileName is
// unchanged and bit 0 of HistoryFlags is as it was. On success project.FileName is fileName.
FileStatus SaveProject(const std::string& fileName, Project& project, std::string_view historyKey);

// --- Encodings, shared with the tests and the format description ----------------------------

// A list as stored: each line followed by CR LF.
std::string ListText(const std::vector<std::string>& lines);
// Lines split at CR LF, CR or LF; a final line end gives no empty last line; a line already in
// the list is skipped (the project's lists ignore duplicates).
std::vector<std::string> SplitList(std::string_view text);
// Every lone CR or LF becomes CR LF (how the text body and the HTML source are read back).
std::string WithCrLf(std::string_view text);
// The global variables as the "GlobalVars" setting holds them: comma text, where a list of one
// empty item is written as two double quotes.
std::string GlobalVarsText(const TGlobalVars& vars);

}  // namespace tess
