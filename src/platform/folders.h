// The program's well-known folders. Each folder string ends with exactly one "/".
//
//   AppFolder           $TESSALINE_HOME, else $XDG_DATA_HOME/tessaline/ (by default
//                       ~/.local/share/tessaline/): projects, sounds, styles, models, skins,
//                       Blacklist.db, forms.ini...
//   DocumentsFolder     XDG_DOCUMENTS_DIR of user-dirs.dirs, else $HOME
//   PicturesFolder      XDG_PICTURES_DIR, else DocumentsFolder
//   AppDataFolder       $XDG_DATA_HOME (~/.local/share/)
//   TempFolder          $TMPDIR, else /tmp
//   ProgramFilesFolder  the installation prefix: the folder above the one holding the program
//   SharedDataFolder    the resources shipped with the program (language files, style sheet...):
//                       $TESSALINE_DATA, else share/tessaline/ beside the program when there
//                       is one (a program run from its build tree), else under the prefix
//
// They are computed once, before any window exists, by ComputeFolders(); the accessors compute
// them on first use when nobody did. Tests that change the environment call ComputeFolders()
// again.
#pragma once

#include <string>

namespace tess {

void ComputeFolders();

const std::string& AppFolder();
const std::string& DocumentsFolder();
const std::string& PicturesFolder();
const std::string& AppDataFolder();
const std::string& TempFolder();
const std::string& ProgramFilesFolder();
const std::string& SharedDataFolder();

// The user's home folder ($HOME, else the password database), ending with "/".
std::string HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config/, ending with "/".
std::string ConfigFolder();

}  // namespace tess
