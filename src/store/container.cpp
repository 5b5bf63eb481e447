/*
 * Reads and writes the container file section by section. ContainerReader walks the file from
 * offset zero and checks each marker and length against the bytes left before it copies a section
 * into a working file. UnpackContainer drives it in file order and then maps the index file.
 * PackContainer writes the same layout from the data file and the index file. A password gives a
 * check digest, stored in the header, and a key whose keystream is applied to each copy buffer, so
 * both directions must size their buffers alike.
 */
#include "store/container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/files.h"
#include "store/file_io.h"
#include "store/qdb_cipher.h"
#include "store/qdb_error.h"

namespace tess {

namespace {

constexpr char kDataMarker[4] = {'Q', 'D', 'B', '\0'};
constexpr char kPasswordMarker[4] = {'Q', 'P', 'W', '\0'};
constexpr char kIndexMarker[4] = {'Q', 'I', 'X', '\0'};
constexpr size_t kMinCopyBuffer = 1024;
constexpr size_t kMaxCopyBuffer = 512 * 1024;

// The copy buffer of a section: the section's length, within 1 KB and 512 KB. The keystream
// restarts at each buffer, so reader and writer must agree on this size.
size_t CopyBufferSize(uint64_t section_length) {
  // For example, a 200-byte section uses a 1,024-byte buffer, a 3,000-byte one a 3,000-byte
  // buffer, and a 2 MB one four 512 KB buffers.
  return static_cast<size_t>(std::clamp<uint64_t>(section_length, kMinCopyBuffer, kMaxCopyBuffer));
}

// A data section this long would put "QPW" 0 where a reader looks for the password marker.
constexpr int32_t kAmbiguousDataLength = 0x00575051;

[[noreturn]] void ThrowNotValid(const std::string& name) {
  throw EQDBFileError(FormatQdbText(qdb_text::kInvalidFile, name));
}

[[noreturn]] void ThrowFileError(const std::string& name) {
  throw EQDBFileError(FileErrorText(errno, name));
}

class ContainerReader {
 public:
  ContainerReader(int fd, uint64_t size, const std::string& name)
      : fd_(fd), size_(size), name_(name) {}

  uint64_t remaining() const { return size_ - position_; }

  void Read(void* out, size_t length) {
    if (length > remaining()) ThrowNotValid(name_);
    // Reads at position_, not at the descriptor's offset. A failure that leaves errno at zero is
    // reported as an invalid container, and any other failure as a file error.
    if (!PreadExact(fd_, out, length, position_)) {
      if (errno == 0) ThrowNotValid(name_);
      ThrowFileError(name_);
    }
    position_ += length;
  }

  bool ReadMarker(const char (&marker)[4]) {
    char bytes[4];
    Read(bytes, 4);
    return std::memcmp(bytes, marker, 4) == 0;
  }

  // Copies the next length bytes to the end of out_fd (deciphered with key when given).
  void CopySection(uint64_t length, int out_fd, const Sha1Digest* key) {
    if (length > remaining()) ThrowNotValid(name_);
    uint64_t done = 0;
    // copy_file_range writes at out_fd's own file offset and advances it. A copy that stops early
    // leaves the rest to the buffered loop below, which resumes from done.
    if (key == nullptr) {
      // Within the kernel when it can: no bytes need to pass through this process.
      loff_t from = static_cast<loff_t>(position_);
      while (done < length) {
        ssize_t copied = ::copy_file_range(fd_, &from, out_fd, nullptr, length - done, 0);
        if (copied <= 0) break;
        done += static_cast<uint64_t>(copied);
      }
      position_ += done;
    }
    std::vector<char> buffer(CopyBufferSize(length));
    while (done < length) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
      Read(buffer.data(), chunk);
      if (key) ApplyKeystream(*key, reinterpret_cast<unsigned char*>(buffer.data()), chunk);
      if (!WriteAll(out_fd, buffer.data(), chunk)) ThrowFileError(name_);
      done += chunk;
    }
  }

  uint64_t ReadSectionLength() {
    char bytes[4];
    Read(bytes, 4);
    int32_t length = GetInt32(bytes);
    // Checked against the file before anything is allocated or copied for it.
    if (length < 0 || static_cast<uint64_t>(length) > remaining()) ThrowNotValid(name_);
    return static_cast<uint64_t>(length);
  }

 private:
  int fd_;
  uint64_t size_;
  uint64_t position_ = 0;
  // A reference: the reader must not outlive the name it was given.
  const std::string& name_;
};

// Closes the container on every exit from UnpackContainer, thrown errors included.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string EmptyContainer() {
  std::string bytes;
  bytes.append(kDataMarker, 4);
  bytes.append(4, '\0');
  bytes.append(kIndexMarker, 4);
  char length[4];
  PutInt32(length, 5);
  bytes.append(length, 4);
  // An entry count of zero and the spare zero byte that new containers have always carried.
  bytes.append(5, '\0');
  return bytes;
}

UnpackedContainer UnpackContainer(const std::string& container_path, int data_fd, int index_fd,
                                  const std::function<std::string()>& ask_password,
                                  const std::string& name) {
  int fd = ::open(container_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileError(name);
  FileCloser closer(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) ThrowFileError(name);
  // A directory or a device is refused before its size is used as the bound for every length.
  if (!S_ISREG(info.st_mode)) ThrowNotValid(name);
  ContainerReader in(fd, static_cast<uint64_t>(info.st_size), name);

  UnpackedContainer result;
  if (!in.ReadMarker(kDataMarker)) ThrowNotValid(name);
  std::optional<Sha1Digest> key;
  char next[4];
  // These four bytes are either the password marker or, in an unprotected container, the data
  // length; PackContainer pads that length so the two cannot be mistaken for each other.
  in.Read(next, 4);
  uint64_t data_length;
  if (std::memcmp(next, kPasswordMarker, 4) == 0) {
    Sha1Digest stored;
    in.Read(stored.data(), stored.size());
    // Without a callback, the empty text is checked against the stored digest.
    std::string password = ask_password ? ask_password() : std::string();
    if (PasswordCheck(password) != stored) {
      throw EQDBInvalidPW(std::string(qdb_text::kInvalidPassword));
    }
    key = PasswordKey(password);
    result.protected_by_password = true;
    result.password = std::move(password);
    data_length = in.ReadSectionLength();
  } else {
    int32_t length = GetInt32(next);
    // Same bound as ReadSectionLength, done inline because the four bytes have already been read.
    if (length < 0 || static_cast<uint64_t>(length) > in.remaining()) ThrowNotValid(name);
    data_length = static_cast<uint64_t>(length);
  }
  in.CopySection(data_length, data_fd, key ? &*key : nullptr);
  // Includes the pad byte when PackContainer added one.
  result.data_size = data_length;

  if (!in.ReadMarker(kIndexMarker)) ThrowNotValid(name);
  uint64_t index_length = in.ReadSectionLength();
  in.CopySection(index_length, index_fd, key ? &*key : nullptr);
  // Mapped after the copy, so the mapping sees the deciphered index. ENOMEM is reported as an
  // index error and any other failure as a file error.
  if (!LargeBuffer::MapFile(index_fd, static_cast<size_t>(index_length), &result.index)) {
    if (errno == ENOMEM) throw EQDBIndexError(FormatQdbText(qdb_text::kInvalidFile, name));
    ThrowFileError(name);
  }
  return result;
}

void PackContainer(int out_fd, DataFile& data, int index_fd, const std::string& password,
                   const std::string& name) {
  // After the flush, pending_ is empty, so every ReadAt below is served from the file.
  if (!data.Flush()) ThrowFileError(name);
  struct stat index_info;
  if (::fstat(index_fd, &index_info) != 0) ThrowFileError(name);
  auto index_length = static_cast<uint64_t>(index_info.st_size);
  uint64_t data_length = data.size();
  std::optional<Sha1Digest> key;
  std::string header(kDataMarker, 4);
  if (!password.empty()) {
    key = PasswordKey(password);
    Sha1Digest check = PasswordCheck(password);
    header.append(kPasswordMarker, 4);
    header.append(reinterpret_cast<const char*>(check.data()), check.size());
  }
  // One spare byte of dead space keeps the length from reading as a password marker.
  bool pad = !key && data_length == static_cast<uint64_t>(kAmbiguousDataLength);
  uint64_t written_length = data_length + (pad ? 1 : 0);
  // Both lengths are stored as signed 32-bit values, which the reader rejects when negative. The
  // check comes before any byte reaches out_fd.
  if (written_length > INT32_MAX || index_length > INT32_MAX) {
    throw EQDBIndexError(FormatQdbText(qdb_text::kCannotExtend, name));
  }
  char length[4];
  PutInt32(length, static_cast<int32_t>(written_length));
  header.append(length, 4);
  if (!WriteAll(out_fd, header.data(), header.size())) ThrowFileError(name);

  std::vector<char> buffer(CopyBufferSize(written_length));
  for (uint64_t done = 0; done < written_length;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), written_length - done));
    size_t from_file =
        static_cast<size_t>(std::min<uint64_t>(chunk, data_length - std::min(done, data_length)));
    if (!data.ReadAt(done, from_file, buffer.data())) {
      if (errno == 0) ThrowNotValid(name);
      ThrowFileError(name);
    }
    std::fill(buffer.begin() + static_cast<ptrdiff_t>(from_file),
              buffer.begin() + static_cast<ptrdiff_t>(chunk), '\0');
    if (key) ApplyKeystream(*key, reinterpret_cast<unsigned char*>(buffer.data()), chunk);
    if (!WriteAll(out_fd, buffer.data(), chunk)) ThrowFileError(name);
    done += chunk;
  }

  std::string middle(kIndexMarker, 4);
  PutInt32(length, static_cast<int32_t>(index_length));
  middle.append(length, 4);
  if (!WriteAll(out_fd, middle.data(), middle.size())) ThrowFileError(name);
  buffer.resize(CopyBufferSize(index_length));
  for (uint64_t done = 0; done < index_length;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), index_length - done));
    // Reads at explicit offsets from zero, so index_fd's file position does not matter.
    if (!PreadExact(index_fd, buffer.data(), chunk, done)) {
      if (errno == 0) ThrowNotValid(name);
      ThrowFileError(name);
    }
    // Each buffer starts a fresh keystream, matching the buffers CopySection uses when unpacking.
    if (key) ApplyKeystream(*key, reinterpret_cast<unsigned char*>(buffer.data()), chunk);
    if (!WriteAll(out_fd, buffer.data(), chunk)) ThrowFileError(name);
    done += chunk;
  }
}

}  // namespace tess
