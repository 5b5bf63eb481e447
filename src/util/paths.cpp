#include "util/paths.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "util/text_tools.h"

namespace tess {

namespace {

bool PathExists(const std::string& path) { return FileExists(path) || FolderExists(path); }

// The extension of a file name: from its last "." on, "" when it has none.
std::string ExtensionOf(const std::string& file_name) {
  size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : file_name.substr(dot);
}

}  // namespace

std::string WithTrailingBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  } else if (folder.size() > 1 && folder[folder.size() - 2] == '/') {
    folder.pop_back();
  }
  return folder;
}

std::string EnsureFolder(const std::string& folder) {
  std::string result = WithTrailingBackslash(folder);
  CreateFolders(result);
  return result;
}

std::string BaseName(const std::string& path) {
  const std::string name = FileNameOf(path);
  const std::string extension = ExtensionOf(name);
  if (extension.empty()) return name;
  // The extension is cut out where it stands, in one pass; pieces that meet after a cut are not
  // searched again ("a.ml.mlgg.mlg" gives "a.mlg"), so the result never depends on repeated
  // rescans of a name that happens to fold into more copies.
  std::string result;
  size_t start = 0;
  for (size_t at; (at = FindNoCase(name, extension, start)) != std::string::npos;
       start = at + extension.size()) {
    result.append(name, start, at - start);
  }
  result.append(name, start);
  return result;
}

std::string FreeNumberedName(const std::string& path) {
  if (!PathExists(path)) return path;
  const std::string folder = FolderOf(path);
  const std::string name = FileNameOf(path);
  const std::string extension = ExtensionOf(name);
  const std::string stem = name.substr(0, name.size() - extension.size());
  for (unsigned number = 0;; ++number) {
    std::string candidate = folder + stem + "-" + std::to_string(number) + extension;
    if (!PathExists(candidate)) return candidate;
  }
}

int64_t FileSizeOf(const std::string& path) {
  int64_t size = FileSize(path);
  return size < 0 ? 0 : size;
}

void ListFiles(const std::string& mask, std::vector<std::string>& list, bool withPath) {
  const std::string folder = FolderOf(mask);
  const std::string pattern = FileNameOf(mask);
  DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!directory) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // No FNM_PERIOD: a wildcard matches a leading "." too, so hidden files are listed.
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
    if (FileExists(folder + name)) names.push_back(name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) list.push_back(withPath ? folder + name : name);
}

std::string ResolveInFolder(const std::string& fileName, const std::string& baseFolder) {
  if (fileName.empty()) return {};
  std::string base = baseFolder.empty() ? CurrentFolder() : WithTrailingBackslash(baseFolder);
  if (!IsAbsolutePath(base)) base = CurrentFolder() + base;
  CreateFolders(base);
  std::string result = IsAbsolutePath(fileName)
                           ? fileName
                           : (std::filesystem::path(base) / fileName).lexically_normal().string();
  const std::string folder = FolderOf(result);
  if (!folder.empty()) CreateFolders(folder);
  return result;
}

std::string NewTempFileName(const std::string& folder) {
  const std::string target = EnsureFolder(folder);
  std::string name = CreateTempFile(target, "Tazu");
  if (!name.empty()) RemoveFile(name);
  return name;
}

}  // namespace tess
