// Path and folder helpers over the platform's file functions.
//
// Paths use "/" and a folder string ends with exactly one "/". Some names still say
// "Backslash": they keep the names the rest of the program calls them by, and work on "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/folders.h"

namespace tess {

// "" gives "/"; a text not ending in "/" gets one; a text ending in "//" loses one "/".
std::string WithTrailingBackslash(std::string folder);

// WithTrailingBackslash(folder), created with its parents when missing (failures ignored).
std::string EnsureFolder(const std::string& folder);

// The file name without its folder and with every occurrence of its extension (from the last
// ".", compared without regard to ASCII case) removed: "/x/a.mlg.MLG" gives "a".
std::string BaseName(const std::string& path);

// path when nothing exists there; else the first free name of folder + name without its
// extension + "-0", "-1", ... + extension: "/x/data.edb" gives "/x/data-0.edb".
std::string FreeNumberedName(const std::string& path);

// Size in bytes, 0 when the file does not exist.
int64_t FileSizeOf(const std::string& path);

// Appends to list the names of the files (not folders) that match mask, a path whose last
// component may hold shell wildcards ("*", "?", "[...]"), hidden files included, sorted by
// name. With withPath each name has the mask's folder in front.
void ListFiles(const std::string& mask, std::vector<std::string>& list, bool withPath);

// The full path that fileName names relative to baseFolder ("." and ".." resolved by the text
// alone; the process's current folder is neither used for that nor changed). An absolute
// fileName is returned as it is; an empty one gives "". baseFolder (a relative one is taken
// from the current folder) and the folder of the result are created when missing, failures
// being ignored.
std::string ResolveInFolder(const std::string& fileName, const std::string& baseFolder);

// A fresh name in folder (created when missing) that no file holds: the platform creates a
// unique file with the prefix "Tazu", which is deleted again. "" when the folder cannot hold
// a new file.
std::string NewTempFileName(const std::string& folder = TempFolder());

}  // namespace tess
