// The list tools of the "Filtres" page and the "Dédupliquer" window, without their widgets:
// the program's blacklist and its progress window, and the deduplication of the recipients file.
#include "app/list_tools.h"

#include <exception>
#include <string>

#include "app/workspace.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recipients/blacklist.h"
#include "recipients/deduplication.h"
#include "util/format.h"
#include "util/paths.h"

namespace tess {

ListTools::ListTools(Workspace& workspace) : ws_(workspace) {}

ListTools::~ListTools() = default;

namespace {

// Opens the progress window's report with its caption line and ties the operation to the
// window: the bar, the events between lines, the abort button.
BlacklistProgress StartProgress(Workspace& workspace, ListTools& lists,
                                const std::string& caption) {
  // Clears any abort left from an earlier operation, so it cannot stop this one at once.
  lists.ClearOperationAbort();
  workspace.host().ProgressPercent(0);
  workspace.host().ProgressLine(caption);
  // Lets the window show the caption and the zeroed bar before the work begins.
  workspace.ProcessEvents();
  BlacklistProgress progress;
  // The callbacks hold references to workspace and lists. The returned progress is only usable
  // while both live, and each caller uses it only inside its own call.
  progress.percent = [&workspace](int percent) { workspace.host().ProgressPercent(percent); };
  progress.keepGoing = [&workspace, &lists] {
    // Events are handled at each check, so a click on the abort button is seen and turns the
    // answer to false.
    workspace.ProcessEvents();
    return !lists.OperationAborted();
  };
  return progress;
}

}  // namespace

TBlacklist& ListTools::Blacklist() {
  // Opened at its first use: a command that never asks about an address leaves the file alone.
  if (!blacklist_) {
    blacklist_ = std::make_unique<TBlacklist>();
    OpenBlacklist();
  }
  return *blacklist_;
}

bool ListTools::Blacklisted(std::string_view address) {
  // When blacklist_check_ is set it replaces the file lookup, and the blacklist file is then never
  // opened.
  return blacklist_check_ ? blacklist_check_(address) : Blacklist().IsBlacklisted(address);
}

void ListTools::OpenBlacklist() {
  try {
    blacklist_->Open(AppFolder() + kBlacklistFileName);
  } catch (const std::exception& error) {
    // The program goes on without a blacklist rather than not starting.
    ws_.ErrorDialog(error.what());
  }
}

void ListTools::CloseBlacklist() {
  // A blacklist that was never used, or failed to open, has nothing to save or close.
  if (!blacklist_ || !blacklist_->IsOpen()) return;
  try {
    if (blacklist_->Modified()) {
      ws_.host().ShowNotice(ws_.Lookup("qsSaveBlackList"), ws_.Lookup("qsBlackList"));
      try {
        blacklist_->Save();
      } catch (...) {
        // Hides the notice before rethrowing, so the error dialog is not shown under a notice that
        // stays up.
        ws_.host().HideNotice();
        throw;
      }
      ws_.host().HideNotice();
    }
    // Close is reached only when there was nothing to save or the save succeeded. A failed save
    // skips it and goes to the error dialog.
    blacklist_->Close();
  } catch (const std::exception& error) {
    try {
      ws_.ErrorDialog(error.what());
    } catch (...) {
      // Nothing may leave the destructor that calls this.
    }
  }
}

int ListTools::AddTypedBlacklistAddresses(const std::string& text, int* lastRow) {
  // Set before the attempt, so that on an exception the caller sees -1 along with the 0 returned.
  if (lastRow) *lastRow = -1;
  try {
    const BlacklistTypedResult result = Blacklist().AddTypedAddresses(text);
    if (lastRow) *lastRow = result.lastPosition;
    return result.added;
  } catch (const std::exception& error) {
    ws_.ErrorDialog(error.what());
    return 0;
  }
}

bool ListTools::ImportBlacklist(const std::string& file) {
  const BlacklistProgress progress = StartProgress(ws_, *this, ws_.Lookup("qsBlackImportCaption"));
  try {
    const BlacklistImportResult result = Blacklist().Import(file, progress);
    // An import file that cannot be opened comes back as result.error rather than as an exception.
    if (!result.opened) {
      ws_.ErrorDialog(result.error);
      return false;
    }
    ws_.host().ProgressLine("Importation terminée.");
    ws_.host().ProgressLine(Format(ws_.Lookup("qsImportCount"), {result.imported}));
    ws_.host().ProgressLine(Format(ws_.Lookup("qsBlackListCount"), {Blacklist().BlacklistCount()}));
    return true;
  } catch (const std::exception& error) {
    ws_.ErrorDialog(error.what());
    return false;
  }
}

bool ListTools::ExportBlacklist(const std::string& file) {
  const BlacklistProgress progress = StartProgress(ws_, *this, ws_.Lookup("qsBlackExportCaption"));
  try {
    const BlacklistExportResult result = Blacklist().Export(file, progress);
    if (!result.written) {
      ws_.ErrorDialog(result.error);
      return false;
    }
    ws_.host().ProgressLine(ws_.Lookup("qsExportFinished"));
    ws_.host().ProgressLine(Format(ws_.Lookup("qsExportCount"), {result.exported}));
    return true;
  } catch (const std::exception& error) {
    ws_.ErrorDialog(error.what());
    return false;
  }
}

bool ListTools::ClearBlacklist() {
  // Any answer but Yes returns false and leaves the blacklist untouched.
  if (ws_.MessageDialog(ws_.Lookup("qsDeleteBlackListConfirm"),
                        ws_.Lookup("qsDeleteBlackListCaption"), mbYes | mbNo) != mrYes) {
    return false;
  }
  try {
    Blacklist().ClearAll();
    return true;
  } catch (const std::exception& error) {
    ws_.ErrorDialog(error.what());
    return false;
  }
}

Deduplication& ListTools::Dedup() {
  if (!dedup_) dedup_ = std::make_shared<Deduplication>();
  return *dedup_;
}

const Deduplication& ListTools::DedupResult() const {
  // With no Deduplication made yet, a static empty one is returned, so a const caller can ask
  // HasResult without creating one.
  static const Deduplication kNone;
  return dedup_ ? *dedup_ : kNone;
}

void ListTools::DedupReset() { Dedup().Reset(); }

bool ListTools::DedupRun() {
  const std::string source = ws_.recipients().FileName();
  // Returns false before touching the progress window when there is no file, the file is empty, or
  // it has no email field.
  if (source.empty() || FileSizeOf(source) == 0 || !ws_.recipients().HasEmailField()) return false;
  Deduplication& dedup = Dedup();
  ClearOperationAbort();
  ws_.host().ProgressPercent(0);
  ws_.host().ProgressLine(Format(ws_.Lookup("qsDedupCaption"), {FileNameOf(source)}));
  DedupProgress progress;
  progress.events = [this] { ws_.ProcessEvents(); };
  progress.aborted = [this] { return OperationAborted(); };
  progress.bar = [this](int percent) { ws_.host().ProgressPercent(percent); };
  // Goes through Blacklisted, so a check set in blacklist_check_ also applies during
  // deduplication.
  const BlacklistCheck blacklisted = [this](std::string_view address) {
    return Blacklisted(address);
  };
  // Only the low eight bits of the setting reach Run.
  const auto options = static_cast<uint8_t>(ws_.settings().dedup_flags);
  switch (dedup.Run(ws_.recipients(), options, blacklisted, progress)) {
    case Deduplication::Outcome::kFinished:
      for (const std::string& line :
           dedup.ResultLines([this](auto key) { return ws_.Lookup(key); })) {
        ws_.host().ProgressLine(line);
      }
      return true;
    case Deduplication::Outcome::kAborted:
      ws_.host().ProgressLine(ws_.Lookup("qsDedupAborted"));
      return false;
    case Deduplication::Outcome::kFailed:
      ws_.host().ProgressLine(ws_.Lookup("qsDedupError"));
      return false;
  }
  // Reached only if Run returns a value outside the three handled above.
  return false;
}

ListTools::DedupApplied ListTools::DedupApply(bool newFile) {
  Deduplication& dedup = Dedup();
  if (!dedup.HasResult()) return DedupApplied::kNoResult;
  // The confirmation window's choice is the option's new value.
  ws_.settings().dedup_flags = newFile ? (ws_.settings().dedup_flags | kDedupNewFile)
                                       : (ws_.settings().dedup_flags & ~kDedupNewFile);
  const int64_t kept = dedup.KeptCount();
  DedupApplied applied = DedupApplied::kUnchanged;
  // Nothing kept: the recipients file is detached, its count set to 0, and the project is marked
  // deduplicated and dirty.
  if (kept == 0) {
    ws_.MessageDialog(ws_.Lookup("qsEmtyFile"), "Attention", mbOK);
    ws_.recipients().SetRecipientsFile("", false, -1, -1);
    ws_.recipients().SetRecordCount(0);
    ws_.project().Flags |= kFlagDeduplicated;
    ws_.SetDirtyProject();
    applied = DedupApplied::kEmptied;
  } else if (kept < dedup.Counters().read) {
    dedup_target_ =
        DedupTargetFile(newFile, ws_.project().FileName,
                        FolderOf(ws_.settings().path(FileKind::LocalFiles)), dedup.SourceFile());
    ws_.host().ProgressLine(Format(ws_.Lookup("qsNewFileCreate"), {FileNameOf(dedup_target_)}));
    std::string error;
    if (dedup.WriteResult(
            dedup_target_, [this](int p) { ws_.host().ProgressPercent(p); }, error)) {
      // The written file is attached with the source's header-line setting, and the record count
      // is set to kept directly.
      ws_.recipients().SetRecipientsFile(dedup_target_, dedup.HasHeaderLine(), -1, -1);
      ws_.recipients().SetRecordCount(kept);
      ws_.project().Flags |= kFlagDeduplicated;
      ws_.SetDirtyProject();
      applied = DedupApplied::kWritten;
    } else {
      // The file that was read is still whole and attached: the user may try again.
      ws_.ErrorDialog(error);
      applied = DedupApplied::kFailed;
    }
  }
  // Reset runs on every path past the HasResult check, including a failed write, so a new DedupRun
  // is needed before the next apply.
  dedup.Reset();
  return applied;
}

std::string ListTools::DedupReport(bool open) {
  const Deduplication& dedup = DedupResult();
  // DedupResult is used so that asking for a report without a run creates nothing and returns an
  // empty path.
  if (!dedup.HasResult()) return "";
  ws_.host().ProgressLine(ws_.Lookup("qsDedupMakeHtml") + "...");
  if (dedup.Options() & kDedupDisplayReject) ws_.host().ProgressLine(ws_.Lookup("qsBuildReject"));
  const std::string html =
      dedup.ReportHtml([this](auto key) { return ws_.Lookup(key); }, AppFolder());
  // The report goes in the temporary folder under a name derived from the project's file name. The
  // path is returned only if the write succeeded.
  const std::string file = DedupReportFileName(ws_.project().FileName, TempFolder());
  // The report is a convenience: a failure to write or open it is not reported.
  if (!WriteFileAtomically(file, html)) return "";
  if (open) OpenWithDesktop(file);
  return file;
}

}  // namespace tess
