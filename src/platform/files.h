// Files and folders as the rest of the program sees them: "/" paths, UTF-8 names.
// None of these functions throws; failures come back as false, -1 or an empty result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tess {

bool FileExists(const std::string& path);    // a regular file (or a link to one)
bool FolderExists(const std::string& path);  // a directory
// Size in bytes, -1 when the file does not exist.
int64_t FileSize(const std::string& path);

// A 32-bit stamp derived from the file's modification time (milliseconds since the epoch,
// low 32 bits), -1 when the file does not exist. Stamps are only ever compared for equality;
// an existing file never gets -1.
int32_t FileStamp(const std::string& path);

// Modification time in nanoseconds since the epoch, nullopt when the file does not exist.
std::optional<int64_t> ModificationTimeNs(const std::string& path);

// What tells one version of a file from the next: file timestamps are coarser than the time
// between two writes, but an atomic replacement always brings a new inode.
struct FileIdentity {
  int64_t modification_ns = 0;
  int64_t size = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// True when the file exists and may not be written: no write permission for its owner (the
// read-only attribute of other systems), or this process may not write it.
bool IsReadOnlyFile(const std::string& path);

bool RemoveFile(const std::string& path);
// Renames, or copies and removes when the two names lie on different file systems.
bool MoveFile(const std::string& from, const std::string& to);
bool CopyFile(const std::string& from, const std::string& to);
// Creates the folder and its parents; true when the folder exists afterwards.
bool CreateFolders(const std::string& folder);

// Creates a new empty file named folder + prefix + six random characters and returns its name,
// or the empty text when no such file could be created (folder missing or not writable).
std::string CreateTempFile(const std::string& folder, const std::string& prefix);

// Whole-file reads and writes. ReadWholeFile gives nullopt when the file cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes a temporary file beside path, flushes it to disk and renames it over path, so that a
// failure leaves the previous file untouched. Returns false on failure (errno is kept).
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// Flushes the folder holding path to the disk, so that a file just created or renamed there
// keeps its name after a power cut. False when the folder could not be synced.
bool SyncFolderOf(const std::string& path);

// Descriptor-level transfers that retry after interruptions and short counts; false with errno
// set on failure.
bool WriteAll(int fd, const void* data, size_t size);
bool PwriteAll(int fd, const void* data, size_t size, uint64_t offset);
// Reads exactly size bytes at offset; false (errno 0) when the file ends first.
bool PreadExact(int fd, void* data, size_t size, uint64_t offset);

std::string CurrentFolder();  // ends with "/"
bool IsAbsolutePath(const std::string& path);
// The folder part of a path, with its trailing "/" ("" when the path has no "/").
std::string FolderOf(const std::string& path);
// The part after the last "/".
std::string FileNameOf(const std::string& path);

}  // namespace tess
