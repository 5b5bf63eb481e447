// The record store's exceptions. Messages are fixed English texts; "%s" in a text is filled with
// the store's file name (or the key, for EQDBBadKey) when the error is raised.
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace tess
