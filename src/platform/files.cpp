/*
 * Thin POSIX wrappers for the program's file work. They include loops that finish partial reads
 * and writes and retry on EINTR, and stat queries that answer -1, false or nothing for a missing
 * path. There are path helpers that split at the last slash, and a replace that writes a temporary
 * file in the same folder, syncs it and renames it over the target.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tess {

namespace {

bool StatPath(const std::string& path, struct stat* info) {
  // An empty path is refused before stat, so every query below treats it as missing.
  return !path.empty() && ::stat(path.c_str(), info) == 0;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, p, size);
    if (written < 0) {
      // An interrupted call is repeated; a short write advances the pointer and loops for the
      // rest.
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool PwriteAll(int fd, const void* data, size_t size, uint64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    size -= static_cast<size_t>(written);
    offset += static_cast<uint64_t>(written);
  }
  return true;
}

bool PreadExact(int fd, void* data, size_t size, uint64_t offset) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // End of file came before size bytes arrived; errno is cleared so a caller can tell a short
    // file from a read error.
    if (got == 0) {
      errno = 0;
      return false;
    }
    p += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return StatPath(path, &info) && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat info;
  return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

int64_t FileSize(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info) || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

int32_t FileStamp(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info) || !S_ISREG(info.st_mode)) return -1;
  // Milliseconds since the epoch cut to their low 32 bits: the stamp wraps about every 49.7 days,
  // so it shows that a file changed, not when.
  int64_t ms = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  auto stamp = static_cast<int32_t>(static_cast<uint32_t>(ms));
  // -1 means no file, so a real stamp that happens to equal -1 is moved to -2.
  return stamp == -1 ? -2 : stamp;
}

std::optional<int64_t> ModificationTimeNs(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info)) return std::nullopt;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info)) return std::nullopt;
  return FileIdentity{static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                      static_cast<int64_t>(info.st_size), static_cast<uint64_t>(info.st_ino)};
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info)) return false;
  // Read-only when the owner's write bit is clear or when this process may not write the file, for
  // example a file of another user.
  return (info.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool RemoveFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code error;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                    error);
}

bool MoveFile(const std::string& from, const std::string& to) {
  // rename cannot cross file systems (EXDEV); only then is the file copied and the source removed,
  // and those two steps are not atomic.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  return CopyFile(from, to) && RemoveFile(from);
}

bool CreateFolders(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories reports an existing folder as nothing created, so success is judged by the
  // folder being there afterwards.
  return FolderExists(folder);
}

std::string CreateTempFile(const std::string& folder, const std::string& prefix) {
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string folder = FolderOf(path);
  // The temporary file sits in the target's folder, so the rename stays on one file system. For
  // "a/b.txt" its name starts with "a/.b.txt."; a path without a slash uses the current folder.
  std::string temp = CreateTempFile(folder.empty() ? "./" : folder, "." + FileNameOf(path) + ".");
  if (temp.empty()) return false;
  int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  // The data is synced before the rename, so the target's name never points at content that is not
  // yet on disk.
  bool ok = fd >= 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  // Keep the permissions of the file being replaced, or the usual ones for a new file.
  struct stat info;
  mode_t mode = StatPath(path, &info) ? (info.st_mode & 07777) : 0644;
  ok = ok && ::chmod(temp.c_str(), mode) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // errno is kept across unlink, so the caller sees the cause of the failure rather than the
    // result of removing the temporary file.
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
  }
  return ok;
}

bool SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

std::string CurrentFolder() {
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // The folder keeps its trailing slash: "a/b.txt" gives "a/" here and "b.txt" from FileNameOf; a
  // bare name gives the empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tess
