// The list tools of the Workspace: the program's blacklist (the "Filtres" page and its progress
// window) and the deduplication of the recipients file (the "Dédupliquer" window), without
// their widgets. Long operations report through the Host's progress window and stop at their
// next step once AbortOperation is called.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tess {

class Deduplication;
class TBlacklist;
class Workspace;

class ListTools {
 public:
  explicit ListTools(Workspace& workspace);
  ~ListTools();
  ListTools(const ListTools&) = delete;
  ListTools& operator=(const ListTools&) = delete;

  // The abort button of the progress window: the operation under way stops at its next step.
  void AbortOperation() { operation_aborted_ = true; }
  bool OperationAborted() const { return operation_aborted_; }
  void ClearOperationAbort() { operation_aborted_ = false; }

  // --- Blacklist-------------------------------------------------------------------------
  // The program-wide blacklist, opened from AppFolder() at its first use (the window asks for
  // it at start) and saved by CloseBlacklist when the Workspace ends. When it could not be opened
  // it stays closed and blacklists nothing.
  TBlacklist& Blacklist();
  // Whether a session or a deduplication must drop the address: the check given to
  // SetBlacklistCheck when there is one, else the program's blacklist.
  bool Blacklisted(std::string_view address);
  // Replaces the program's blacklist for sessions and deduplication (tests); nullptr restores it.
  void SetBlacklistCheck(std::function<bool(std::string_view address)> check) {
    blacklist_check_ = std::move(check);
  }
  // "Ajouter" of the addresses tab: the text's addresses (split at ";") are added; returns how
  // many were not blacklisted yet. lastRow, when given, receives the grid row of the last
  // address accepted (-1: none), the row the page selects. A store error is shown and gives 0.
  int AddTypedBlacklistAddresses(const std::string& text, int* lastRow = nullptr);
  // "Importer fichier" and "Exporter fichier", in the progress window: its memo lines go to
  // host().ProgressLine, the bar to host().ProgressPercent, and AbortOperation stops them at the
  // next line. A file that cannot be read or written, or a store error, is shown (false).
  bool ImportBlacklist(const std::string& file);
  bool ExportBlacklist(const std::string& file);
  // Saves a modified blacklist under the notice "qsSaveBlackList" and closes it; errors are
  // shown, never passed on (the Workspace's destructor calls it).
  void CloseBlacklist();
  // "Effacer tous": every address goes, after the user answered Yes ("qsDeleteBlackListConfirm");
  // the domain entries stay. False when not confirmed or when it failed (shown).
  bool ClearBlacklist();

  // --- Deduplication --------------------------------------------------------------------------
  // The recipients file cleaned of repeated addresses (and, by the options byte
  // settings().dedup_flags, of empty, invalid and blacklisted ones), reporting through
  // host().ProgressLine and ProgressPercent; AbortOperation stops it. Nothing runs (false) when
  // the recipients file is not set, is empty or has no "Email" column. True when a result is
  // ready for DedupApply and DedupReport.
  bool DedupRun();
  // The counters, lists and kept records of the last run (empty after a reset).
  const Deduplication& DedupResult() const;
  // How DedupApply ended.
  enum class DedupApplied {
    kNoResult,   // no run result: nothing done
    kUnchanged,  // nothing was dropped: nothing written
    kEmptied,    // nothing remained: "qsEmtyFile", the project left without recipients file
    kWritten,    // the result became the project's recipients file (DedupTarget())
    kFailed,     // the write failed (shown): the recipients file stays attached and intact
  };
  // The confirmation window's choice: newFile writes a new file in the LocalFiles folder,
  // otherwise the file that was read is replaced. The result is forgotten afterwards.
  DedupApplied DedupApply(bool newFile);
  // The file the last DedupApply wrote or tried to write.
  const std::string& DedupTarget() const { return dedup_target_; }
  // Writes the detailed report ("Dedouble Report NAME.html" beside the project, the temporary
  // folder for an untitled one) and, with open, hands it to the desktop. Returns the file; ""
  // without a result or when it cannot be written.
  std::string DedupReport(bool open);
  // Forgets the result (the window's "Abandonner").
  void DedupReset();

 private:
  void OpenBlacklist();
  Deduplication& Dedup();

  Workspace& ws_;
  bool operation_aborted_ = false;
  std::unique_ptr<TBlacklist> blacklist_;
  std::function<bool(std::string_view address)> blacklist_check_;
  // Made at the first run (shared_ptr: its deleter is bound there, where the type is known).
  std::shared_ptr<Deduplication> dedup_;
  std::string dedup_target_;
};

}  // namespace tess
