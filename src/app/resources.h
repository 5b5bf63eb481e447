// The resources shipped with the program (language files, style sheet, styles, models, help)
// copied into the program's own folder, where the program and its user read and change them.
#pragma once

#include <string>

namespace tess {

// Copies every file under sourceFolder (SharedDataFolder() by default) into the same place
// under targetFolder (AppFolder()) when it is missing there or older than the shipped one. A
// file the user changed since keeps its newer date and is left alone. Returns the number of
// files copied; failures are skipped (the program then runs with what it has).
int InstallSharedResources(const std::string& sourceFolder, const std::string& targetFolder);
int InstallSharedResources();

}  // namespace tess
