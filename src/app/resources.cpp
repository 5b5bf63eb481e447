/*
 * Walks the shipped folder recursively and copies each regular file whose copy under the target
 * folder is missing or has an older modification time. Each copy goes through a temporary file
 * that is then renamed into place. Returns how many files arrived. An error on one file skips only
 * that file, while an error from the walk itself ends it.
 */
#include "app/resources.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"

namespace tess {

namespace {

// True when the target is absent, and an error while checking it counts as absent. False when
// either time cannot be read, or when the two times are equal.
bool NeedsCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code error;
  if (!std::filesystem::exists(target, error)) return true;
  const auto shipped = std::filesystem::last_write_time(source, error);
  if (error) return false;
  const auto present = std::filesystem::last_write_time(target, error);
  return !error && present < shipped;
}

}  // namespace

int InstallSharedResources(const std::string& sourceFolder, const std::string& targetFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(sourceFolder, error)) return 0;
  int copied = 0;
  for (auto it = fs::recursive_directory_iterator(sourceFolder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const fs::path target = fs::path(targetFolder) / fs::relative(it->path(), sourceFolder, error);
    if (error || !NeedsCopy(it->path(), target)) continue;
    if (!CreateFolders(target.parent_path().string() + "/")) continue;
    // A copy under a temporary name, renamed into place, so that a program reading the
    // file meanwhile never sees half of it.
    const std::string temporary = target.string() + ".new";
    if (CopyFile(it->path().string(), temporary) && MoveFile(temporary, target.string())) {
      ++copied;
    } else {
      RemoveFile(temporary);
    }
  }
  return copied;
}

int InstallSharedResources() { return InstallSharedResources(SharedDataFolder(), AppFolder()); }

}  // namespace tess
