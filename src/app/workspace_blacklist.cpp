// The Workspace's blacklist commands: the "Filtres" page and its progress window.
#include <exception>

#include "app/workspace.h"
#include "platform/folders.h"
#include "recipients/blacklist.h"
#include "util/format.h"

namespace tess {

namespace {

// Opens the progress window's report with its caption line and ties the operation to the
// window: the bar, the events between lines, the abort button.
BlacklistProgress StartProgress(Workspace& workspace, const std::string& caption) {
  workspace.ClearOperationAbort();
  workspace.host().ProgressPercent(0);
  workspace.host().ProgressLine(caption);
  workspace.ProcessEvents();
  BlacklistProgress progress;
  progress.percent = [&workspace](int percent) { workspace.host().ProgressPercent(percent); };
  progress.keepGoing = [&workspace] {
    workspace.ProcessEvents();
    return !workspace.OperationAborted();
  };
  return progress;
}

}  // namespace

TBlacklist& Workspace::Blacklist() {
  // Opened at its first use: a command that never asks about an address leaves the file alone.
  if (!blacklist_) {
    blacklist_ = std::make_unique<TBlacklist>();
    OpenBlacklist();
  }
  return *blacklist_;
}

bool Workspace::Blacklisted(std::string_view address) {
  return blacklist_check_ ? blacklist_check_(address) : Blacklist().IsBlacklisted(address);
}

void Workspace::OpenBlacklist() {
  try {
    blacklist_->Open(AppFolder() + kBlacklistFileName);
  } catch (const std::exception& error) {
    // The program goes on without a blacklist rather than not starting.
    ErrorDialog(error.what());
  }
}

void Workspace::CloseBlacklist() {
  if (!blacklist_ || !blacklist_->IsOpen()) return;
  try {
    if (blacklist_->Modified()) {
      host_.ShowNotice(Lookup("qsSaveBlackList"), Lookup("qsBlackList"));
      try {
        blacklist_->Save();
      } catch (...) {
        host_.HideNotice();
        throw;
      }
      host_.HideNotice();
    }
    blacklist_->Close();
  } catch (const std::exception& error) {
    try {
      ErrorDialog(error.what());
    } catch (...) {
      // Nothing may leave the destructor that calls this.
    }
  }
}

int Workspace::AddTypedBlacklistAddresses(const std::string& text, int* lastRow) {
  if (lastRow) *lastRow = -1;
  try {
    const BlacklistTypedResult result = Blacklist().AddTypedAddresses(text);
    if (lastRow) *lastRow = result.lastPosition;
    return result.added;
  } catch (const std::exception& error) {
    ErrorDialog(error.what());
    return 0;
  }
}

bool Workspace::ImportBlacklist(const std::string& file) {
  const BlacklistProgress progress = StartProgress(*this, Lookup("qsBlackImportCaption"));
  try {
    const BlacklistImportResult result = Blacklist().Import(file, progress);
    if (!result.opened) {
      ErrorDialog(result.error);
      return false;
    }
    host_.ProgressLine("Importation terminée.");
    host_.ProgressLine(Format(Lookup("qsImportCount"), {result.imported}));
    host_.ProgressLine(Format(Lookup("qsBlackListCount"), {Blacklist().BlacklistCount()}));
    return true;
  } catch (const std::exception& error) {
    ErrorDialog(error.what());
    return false;
  }
}

bool Workspace::ExportBlacklist(const std::string& file) {
  const BlacklistProgress progress = StartProgress(*this, Lookup("qsBlackExportCaption"));
  try {
    const BlacklistExportResult result = Blacklist().Export(file, progress);
    if (!result.written) {
      ErrorDialog(result.error);
      return false;
    }
    host_.ProgressLine(Lookup("qsExportFinished"));
    host_.ProgressLine(Format(Lookup("qsExportCount"), {result.exported}));
    return true;
  } catch (const std::exception& error) {
    ErrorDialog(error.what());
    return false;
  }
}

bool Workspace::ClearBlacklist() {
  if (MessageDialog(Lookup("qsDeleteBlackListConfirm"), Lookup("qsDeleteBlackListCaption"),
                    mbYes | mbNo) != mrYes) {
    return false;
  }
  try {
    Blacklist().ClearAll();
    return true;
  } catch (const std::exception& error) {
    ErrorDialog(error.what());
    return false;
  }
}

}  // namespace tess
