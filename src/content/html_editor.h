// The external HTML editor of the source page ("Editer"): the HTML source is written to a file
// of its own in the local-files folder and the editor is started on it. The edited file is not
// read back; the user imports it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tess {

// The file for the editor: folder (ending with "/"), the project file's name without its
// extension, ".html"; while such a file exists, "-0", "-1"... go before ".html".
std::string ExternalEditorFile(std::string_view folder, std::string_view projectFile,
                               const std::function<bool(const std::string&)>& exists);

// The editor's command line for file: every "%1" of command replaced by file (the command
// quotes it as it needs), or, when command has none, command, a space and file in double quotes
// (the line is split into words as a shell would, and the default file name has a space).
std::string ExternalEditorCommandLine(std::string_view command, std::string_view file);

}  // namespace tess
