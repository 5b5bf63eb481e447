// The Workspace's deduplication commands: the "Dédupliquer" window without its widgets.
#include <string>

#include "app/workspace.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recipients/deduplication.h"
#include "util/format.h"
#include "util/paths.h"

namespace tess {

// Created at first use and kept afterwards, so a run's result stays available until DedupApply or
// DedupReset clears it.
Deduplication& Workspace::Dedup() {
  if (!dedup_) dedup_ = std::make_shared<Deduplication>();
  return *dedup_;
}

// A read-only view: before any run it returns one shared empty object instead of creating one, so
// DedupReport finds no result.
const Deduplication& Workspace::DedupResult() const {
  static const Deduplication kNone;
  return dedup_ ? *dedup_ : kNone;
}

void Workspace::DedupReset() { Dedup().Reset(); }

bool Workspace::DedupRun() {
  const std::string source = recipients_.FileName();
  // Refused without touching the progress window when no recipients file is set, the file is empty
  // or it has no email field.
  if (source.empty() || FileSizeOf(source) == 0 || !recipients_.HasEmailField()) return false;
  Deduplication& dedup = Dedup();
  ClearOperationAbort();
  host_.ProgressPercent(0);
  host_.ProgressLine(Format(Lookup("qsDedupCaption"), {FileNameOf(source)}));
  DedupProgress progress;
  progress.events = [this] { ProcessEvents(); };
  progress.aborted = [this] { return OperationAborted(); };
  progress.bar = [this](int percent) { host_.ProgressPercent(percent); };
  // Goes through Blacklisted, so a set blacklist_check_ replaces the lookup in the blacklist file.
  const BlacklistCheck blacklisted = [this](std::string_view address) {
    return Blacklisted(address);
  };
  // Only the low eight bits of dedup_flags reach the run.
  const auto options = static_cast<uint8_t>(settings_.dedup_flags);
  switch (dedup.Run(recipients_, options, blacklisted, progress)) {
    case Deduplication::Outcome::kFinished:
      for (const std::string& line : dedup.ResultLines([this](auto key) { return Lookup(key); })) {
        host_.ProgressLine(line);
      }
      return true;
    case Deduplication::Outcome::kAborted:
      host_.ProgressLine(Lookup("qsDedupAborted"));
      return false;
    case Deduplication::Outcome::kFailed:
      host_.ProgressLine(Lookup("qsDedupError"));
      return false;
  }
  // Reached only when Run returns a value outside the three handled above.
  return false;
}

Workspace::DedupApplied Workspace::DedupApply(bool newFile) {
  Deduplication& dedup = Dedup();
  if (!dedup.HasResult()) return DedupApplied::kNoResult;
  // The confirmation window's choice is the option's new value.
  settings_.dedup_flags =
      newFile ? (settings_.dedup_flags | kDedupNewFile) : (settings_.dedup_flags & ~kDedupNewFile);
  const int64_t kept = dedup.KeptCount();
  DedupApplied applied = DedupApplied::kUnchanged;
  // Nothing was kept: the recipients file is detached with a count of 0, yet the project still
  // counts as deduplicated.
  if (kept == 0) {
    MessageDialog(Lookup("qsEmtyFile"), "Attention", mbOK);
    recipients_.SetRecipientsFile("", false, -1, -1);
    recipients_.SetRecordCount(0);
    project_.Flags |= kFlagDeduplicated;
    SetDirtyProject();
    applied = DedupApplied::kEmptied;
  } else if (kept < dedup.Counters().read) {
    // The target depends on newFile, the project's file name, the local-files folder and the file
    // that was read.
    dedup_target_ =
        DedupTargetFile(newFile, project_.FileName, FolderOf(settings_.path(FileKind::LocalFiles)),
                        dedup.SourceFile());
    host_.ProgressLine(Format(Lookup("qsNewFileCreate"), {FileNameOf(dedup_target_)}));
    std::string error;
    if (dedup.WriteResult(
            dedup_target_, [this](int p) { host_.ProgressPercent(p); }, error)) {
      recipients_.SetRecipientsFile(dedup_target_, dedup.HasHeaderLine(), -1, -1);
      recipients_.SetRecordCount(kept);
      project_.Flags |= kFlagDeduplicated;
      SetDirtyProject();
      applied = DedupApplied::kWritten;
    } else {
      // The file that was read is still whole and attached: the user may try again.
      ErrorDialog(error);
      applied = DedupApplied::kFailed;
    }
  }
  // The result is dropped on every path past the no-result check, so applying again needs a new
  // run.
  dedup.Reset();
  return applied;
}

std::string Workspace::DedupReport(bool open) {
  const Deduplication& dedup = DedupResult();
  if (!dedup.HasResult()) return "";
  host_.ProgressLine(Lookup("qsDedupMakeHtml") + "...");
  if (dedup.Options() & kDedupDisplayReject) host_.ProgressLine(Lookup("qsBuildReject"));
  const std::string html = dedup.ReportHtml([this](auto key) { return Lookup(key); }, AppFolder());
  // The report is named after the project's file and placed in the temporary folder.
  const std::string file = DedupReportFileName(project_.FileName, TempFolder());
  // The report is a convenience: a failure to write or open it is not reported.
  if (!WriteFileAtomically(file, html)) return "";
  if (open) OpenWithDesktop(file);
  return file;
}

}  // namespace tess
