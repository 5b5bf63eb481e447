/*
 * Builds the file name the external HTML editor is started on and that editor's command line, with
 * file existence checked through the caller's callback.
 */
#include "content/html_editor.h"

namespace tess {

namespace {

// The name after the last "/", without its extension; a leading dot is kept, so "a/.rc" stays
// ".rc".
std::string StemOf(std::string_view file) {
  const size_t slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  const size_t dot = file.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

}  // namespace

std::string ExternalEditorFile(std::string_view folder, std::string_view projectFile,
                               const std::function<bool(const std::string&)>& exists) {
  const std::string stem = std::string(folder) + StemOf(projectFile);
  std::string file = stem + ".html";
  // With "doc.html" and "doc-0.html" taken, this yields "doc-1.html"; it loops for as long as
  // exists keeps answering true.
  for (unsigned n = 0; exists(file); ++n) file = stem + "-" + std::to_string(n) + ".html";
  return file;
}

std::string ExternalEditorCommandLine(std::string_view command, std::string_view file) {
  constexpr std::string_view kPlaceholder = "%1";
  if (command.find(kPlaceholder) == std::string_view::npos) {
    return std::string(command) + " \"" + std::string(file) + "\"";
  }
  std::string line;
  for (size_t at = 0; at < command.size();) {
    // The file is appended, never rescanned, so a "%1" inside the file name stays as written.
    if (command.substr(at, kPlaceholder.size()) == kPlaceholder) {
      line += file;
      at += kPlaceholder.size();
    } else {
      line += command[at++];
    }
  }
  return line;
}

}  // namespace tess
