// The record store's exceptions. Messages are fixed English texts; "%s" in a text is filled with
// the store's file name (or the key, for EQDBBadKey) when the error is raised.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tess {

class EQDBError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EQDBIndexError : public EQDBError {
 public:
  using EQDBError::EQDBError;
};
class EQDBNoFile : public EQDBIndexError {
 public:
  using EQDBIndexError::EQDBIndexError;
};
class EQDBNoData : public EQDBIndexError {
 public:
  using EQDBIndexError::EQDBIndexError;
};
class EQDBOutOfBounds : public EQDBIndexError {
 public:
  using EQDBIndexError::EQDBIndexError;
};
class EQDBReadOnly : public EQDBIndexError {
 public:
  using EQDBIndexError::EQDBIndexError;
};

class EQDBFileError : public EQDBError {
 public:
  using EQDBError::EQDBError;
};
class EQDBInvalidPW : public EQDBError {
 public:
  using EQDBError::EQDBError;
};
class EQDBBadKey : public EQDBError {
 public:
  using EQDBError::EQDBError;
};
class EQDBNoCompress : public EQDBError {
 public:
  using EQDBError::EQDBError;
};
class EQDBListError : public EQDBError {
 public:
  using EQDBError::EQDBError;
};

// The fixed texts, each with at most one "%s".
namespace qdb_text {
inline constexpr std::string_view kNoFile = "Illegal operation - no file assigned";
inline constexpr std::string_view kNoData = "File %s is empty";
inline constexpr std::string_view kOutOfBounds = "The list index is out of bounds";
inline constexpr std::string_view kReadOnly = "%s is marked as read-only";
inline constexpr std::string_view kDuplicateKey = "Duplicate keys are not allowed";
inline constexpr std::string_view kNoIndexMemory = "Not enough memory to extend the index to %s";
inline constexpr std::string_view kInvalidFile = "The file %s is not a valid QDB file";
inline constexpr std::string_view kCannotExtend = "Unable to extend the file %s";
inline constexpr std::string_view kNoTempFile = "Could not create a necessary temporary file";
inline constexpr std::string_view kInvalidPassword = "The password you have provided is invalid";
inline constexpr std::string_view kBadKey = "The key \"%s\" does not exist";
inline constexpr std::string_view kNoCompressMemory = "Insufficient memory to compress or expand";
}  // namespace qdb_text

// text with its "%s" replaced by argument (text unchanged when it has none).
std::string FormatQdbText(std::string_view text, std::string_view argument);

// The message of a file that could not be created, opened, read or written, from the errno
// value: the drive is full, the file is in use, no handles are left, the drive is not ready,
// the file is missing; the empty text for 0 and "Unidentified problem -  N" otherwise.
std::string FileErrorText(int error_number, std::string_view file_name);

}  // namespace tess
