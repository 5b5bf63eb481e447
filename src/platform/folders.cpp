/*
 * Works out the program's well-known folders from environment variables, the XDG user-dirs file,
 * the password database and the running program's own path, and caches them in one file-level
 * FolderSet. ComputeFolders builds a complete new set and then assigns it over the cache, and each
 * accessor calls it first while nothing is cached, so calling it again after the environment
 * changes refreshes every folder together. HomeFolder and ConfigFolder are not cached and read the
 * environment on every call.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/files.h"

namespace tess {

namespace {

struct FolderSet {
  // Only ComputeFolders sets this, so the default-constructed set makes the first accessor call
  // compute.
  bool computed = false;
  std::string app, documents, pictures, app_data, temp, program_files, shared_data;
};

FolderSet folder_set;

// The accessors hand out references into folder_set; ComputeFolders assigns new values to those
// same strings, so a reference kept by a caller sees the refreshed folder.
const FolderSet& Folders() {
  if (!folder_set.computed) ComputeFolders();
  return folder_set;
}

// Collapses a run of trailing slashes to one and adds one when missing: "/tmp//" becomes "/tmp/",
// "docs" becomes "docs/", "" becomes "/".
std::string EndWithSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/') {
    folder.pop_back();
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string DataHome() {
  std::string data = Environment("XDG_DATA_HOME");
  // An unset, empty or relative XDG_DATA_HOME is ignored in favour of the home-based default.
  return IsAbsolutePath(data) ? EndWithSlash(data) : HomeFolder() + ".local/share/";
}

// Reads one entry of user-dirs.dirs: a line such as XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string UserDir(const std::string& name) {
  // A missing file makes the first getline fail, so the loop is skipped and "" comes back.
  std::ifstream dirs(ConfigFolder() + "user-dirs.dirs");
  std::string line;
  const std::string wanted = name + "=";
  while (std::getline(dirs, line)) {
    // The match includes the "=", so a longer variable name sharing the prefix, a comment line or
    // an indented line is skipped.
    if (line.compare(0, wanted.size(), wanted) != 0) continue;
    std::string value = line.substr(wanted.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.compare(0, 5, "$HOME") == 0) {
      // "$HOME/Documents" with home "/home/u/" gives "/home/u/Documents"; the "/" after $HOME is
      // dropped because HomeFolder already ends with one.
      value = HomeFolder() + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
    }
    // user-dirs.dirs holds only absolute paths or $HOME-relative ones; a folder
    // that does not exist is no use as a default for file dialogs.
    if (IsAbsolutePath(value) && FolderExists(value)) return EndWithSlash(value);
  }
  // No usable entry: the caller picks its own fallback.
  return {};
}

// The folder holding the running program, ending with "/"; "" when the system cannot tell.
std::string ProgramFolder() {
  char program[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the returned length;
  // "/usr/bin/tessaline" gives "/usr/bin/".
  ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return {};
  return FolderOf(std::string(program, static_cast<size_t>(length)));
}

std::string InstallationPrefix() {
  std::string bin_folder = ProgramFolder();
  // "/usr/bin/" loses its last "/" and FolderOf of "/usr/bin" gives "/usr/"; "" or "/" has no
  // parent folder, so "" is returned.
  if (bin_folder.size() <= 1) return {};
  return FolderOf(bin_folder.substr(0, bin_folder.size() - 1));
}

// An installed program finds its data under its prefix; one run from the build tree finds
// them beside it, where the build puts them.
std::string SharedData(const std::string& programFiles) {
  std::string data_override = Environment("TESSALINE_DATA");
  // The override counts only when absolute, like the other environment variables here.
  if (IsAbsolutePath(data_override)) return EndWithSlash(data_override);
  std::string beside = ProgramFolder() + "share/tessaline/";
  if (FolderExists(beside)) return beside;
  return programFiles + "share/tessaline/";
}

}  // namespace

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty()) {
    // The password database is consulted only when HOME is unset or empty.
    if (const passwd* entry = ::getpwuid(::getuid())) home = entry->pw_dir;
  }
  // With no home found anywhere, "/" is used so callers still get a folder ending with "/".
  return EndWithSlash(home.empty() ? "/" : home);
}

std::string ConfigFolder() {
  std::string config = Environment("XDG_CONFIG_HOME");
  return IsAbsolutePath(config) ? EndWithSlash(config) : HomeFolder() + ".config/";
}

void ComputeFolders() {
  FolderSet folders;
  folders.computed = true;
  std::string home_override = Environment("TESSALINE_HOME");
  folders.app =
      EndWithSlash(IsAbsolutePath(home_override) ? home_override : DataHome() + "tessaline/");
  folders.program_files = InstallationPrefix();
  // Without a known prefix, resources are looked for under the application folder.
  if (folders.program_files.empty()) folders.program_files = folders.app;
  // Reads program_files, so it must come after the prefix and its fallback are settled.
  folders.shared_data = SharedData(folders.program_files);
  std::string documents = UserDir("XDG_DOCUMENTS_DIR");
  folders.documents = documents.empty() ? HomeFolder() : documents;
  std::string pictures = UserDir("XDG_PICTURES_DIR");
  // Falls back on documents, which is why documents is resolved first.
  folders.pictures = pictures.empty() ? folders.documents : pictures;
  folders.app_data = DataHome();
  std::string temp = Environment("TMPDIR");
  folders.temp = EndWithSlash(IsAbsolutePath(temp) ? temp : "/tmp");
  // The cache changes in one assignment, with computed already true.
  folder_set = folders;
}

const std::string& AppFolder() { return Folders().app; }
const std::string& DocumentsFolder() { return Folders().documents; }
const std::string& PicturesFolder() { return Folders().pictures; }
const std::string& AppDataFolder() { return Folders().app_data; }
const std::string& TempFolder() { return Folders().temp; }
const std::string& ProgramFilesFolder() { return Folders().program_files; }
const std::string& SharedDataFolder() { return Folders().shared_data; }

}  // namespace tess
