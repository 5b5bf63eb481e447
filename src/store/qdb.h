// TQDB: the keyed record store kept in one container file (format: docs/formats/qdb.md).
//
// Assigning a file name unpacks the container into two working files in the temporary folder
// and loads the whole index into memory; every read and write then goes to the working files;
// assigning another name, the empty name, or destroying the store writes the container back.
// Records (key -> body bytes) and settings (key -> small typed value) are separate key spaces.
//
// All failures are exceptions of the EQDBError family (qdb_error.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/qdb_error.h"

namespace tess {

class TQDB {
 public:
  TQDB();
  // Closes the store like SetFileName(""); an error while closing is swallowed here, so callers
  // that must know call Close() first.
  ~TQDB();
  TQDB(const TQDB&) = delete;
  TQDB& operator=(const TQDB&) = delete;

  // --- Opening and closing -------------------------------------------------------------------
  const std::string& FileName() const;
  // Opens name (creating an empty container when it does not exist), after closing the open
  // one; the same name again does nothing; the empty name closes. When opening fails the store
  // is left closed and the error is passed on. Closing may change FileName(): see the "1."
  // diversion in the format description. When the container cannot be written at close, the
  // store stays open with everything it holds and the error is passed on.
  void SetFileName(const std::string& name);
  void Close();  // SetFileName("")
  bool IsOpen() const;
  // The name the last close wrote the container to: FileName() as it was, or the "1."-prefixed
  // name when another process had changed the container meanwhile. Empty before any write.
  const std::string& WrittenFileName() const;

  // Writes the index to the working index file now when the store is modified and not read-only.
  void SaveIndex();
  // Rewrites the working data file with only the live bodies: settings first, then records.
  void Compact();

  // --- Properties (set before assigning the file name where it matters) ----------------------
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  bool SaveOnClose() const;
  void SetSaveOnClose(bool value);
  bool ExpandedFileNames() const;
  void SetExpandedFileNames(bool value);
  int CacheSize() const;
  void SetCacheSize(int bytes);
  bool Compression() const;
  void SetCompression(bool value);
  // The permission bits the container is written with: those of the file when it was opened,
  // 0644 for a new one. A store holding secrets sets 0600 before it is closed.
  void SetFileMode(unsigned mode);
  // The password the container is written with at close; the empty text writes an unprotected
  // container. Opening sets it to the container's own: the password OnDemandPassword gave for a
  // protected container, the empty text otherwise; so call it after assigning the file name.
  void SetPassword(const std::string& password);

  std::function<std::string()> OnDemandPassword;
  // When set, called instead of raising EQDBNoData, EQDBOutOfBounds or EQDBReadOnly; the
  // operation then returns without effect.
  std::function<void()> WarnNoData;
  std::function<void()> WarnOutOfBounds;
  std::function<void()> WarnReadOnly;

  // --- Position ------------------------------------------------------------------------------
  int ItemIndex() const;
  const std::string& ItemKey() const;
  int RecordCount() const;
  bool Eof() const;  // set by MoveNext at the last record
  bool Bof() const;  // set by MovePrior at the first record

  bool HasKey(std::string_view key) const;
  bool SeekKey(std::string_view key);
  void MoveTo(int index);
  void MoveFirst();
  void MoveNext();
  void MovePrior();
  void MoveLast();
  bool SearchFrom(std::string_view pattern);

  // --- Records -------------------------------------------------------------------------------
  void AddRecord(std::string_view key, std::string_view body);
  void ReplaceRecord(std::string_view body);
  std::string ReadRecord();  // the current record's body (ReadRecordText is the same bytes)
  std::string ReadRecordText() { return ReadRecord(); }
  // Length of the current record's body as ReadRecord gives it.
  int64_t RecordSize();
  std::string ReadText(std::string_view key);
  void WriteText(std::string_view key, std::string_view text);
  void DeleteRecord();

  bool CaseSensitive() const;
  void SetCaseSensitive(bool value);

  // --- Settings ------------------------------------------------------------------------------
  bool HasSetting(std::string_view key) const;
  bool ReadSettingBool(std::string_view key) const;
  int32_t ReadSettingInt(std::string_view key) const;
  std::string ReadSettingText(std::string_view key) const;
  void WriteSettingBool(std::string_view key, bool value);
  void WriteSettingInt(std::string_view key, int32_t value);
  void WriteSettingText(std::string_view key, std::string_view text);
  // The setting keys in ascending order, and a setting's stored bytes as they are.
  std::vector<std::string> SettingKeys() const;
  std::string ReadSettingBody(std::string_view key) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tess
