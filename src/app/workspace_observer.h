// What a front end hears from the Workspace, and the few questions it answers for it. The
// window, its pages and the command line each keep an observer; it starts with Observe and
// stops when it is destroyed, so nobody unhooks anything by hand. Several observers may watch
// one Workspace: each hears every event, and a question goes to them in the order they began,
// the first answer deciding.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tess {

class ChecklistPage;
class SessionTimer;
class Workspace;

class WorkspaceObserver {
 public:
  WorkspaceObserver() = default;
  virtual ~WorkspaceObserver();
  WorkspaceObserver(const WorkspaceObserver&) = delete;
  WorkspaceObserver& operator=(const WorkspaceObserver&) = delete;

  // Starts watching workspace (a second call moves to another one).
  void Observe(Workspace& workspace);
  // The Workspace this observer watches; nullptr before Observe or once that Workspace is gone.
  Workspace* observed() const { return workspace_; }
  // Called by the Workspace as it ends: it is not watched any more.
  void WorkspaceGone() { workspace_ = nullptr; }

  // --- Events --------------------------------------------------------------------------------
  // A value of the session page changed.
  virtual void SessionChanged() {}
  // The caption, the record count or the message size changed.
  virtual void DisplayChanged() {}
  // A project was created or opened: every page shows its values afresh.
  virtual void ProjectShown() {}
  // The recipients file was set (chosen, changed on disk, imported, loaded with a project).
  virtual void RecipientsChanged() {}
  // A batch's quit action asks the main window to close.
  virtual void CloseRequested() {}
  // The list of recent projects changed.
  virtual void RecentListChanged() {}

  // --- Questions: an empty answer leaves them to the next observer, then to the default -------
  // The save-as dialog for an untitled project: the chosen file, "" when cancelled.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& /*current*/) {
    return std::nullopt;
  }
  // The open dialog for a project: the chosen file, "" when cancelled.
  virtual std::optional<std::string> ChooseOpenFile() { return std::nullopt; }
  // Shows the checklist page modally: mrOk or mrCancel; hideNextTime receives the "do not
  // show again" box. Default: mrOk unseen.
  virtual std::optional<int> ShowChecklist(const ChecklistPage& /*page*/, bool& /*hideNextTime*/) {
    return std::nullopt;
  }
  // A timer for the session's pauses and progress. Default: one fired by ProcessEvents.
  virtual std::unique_ptr<SessionTimer> MakeTimer() { return nullptr; }
  // Runs a batch file given on the command line; false leaves it to Workspace::RunBatch.
  virtual bool RunBatchFile(const std::string& /*batchFile*/) { return false; }

 private:
  Workspace* workspace_ = nullptr;
};

// An observer made of functions, for a caller that needs one or two of them for a while (a
// command of the command line, a test). A function left unset hears nothing and answers nothing.
class FunctionObserver : public WorkspaceObserver {
 public:
  std::function<void()> onSessionChanged, onDisplayChanged, onProjectShown, onRecipientsChanged,
      onCloseRequested;
  std::function<bool(const std::string& batchFile)> runBatchFile;
  std::function<int(const ChecklistPage& page, bool& hideNextTime)> showChecklist;
  std::function<std::unique_ptr<SessionTimer>()> makeTimer;

  void SessionChanged() override { Call(onSessionChanged); }
  void DisplayChanged() override { Call(onDisplayChanged); }
  void ProjectShown() override { Call(onProjectShown); }
  void RecipientsChanged() override { Call(onRecipientsChanged); }
  void CloseRequested() override { Call(onCloseRequested); }
  bool RunBatchFile(const std::string& batchFile) override {
    return runBatchFile && runBatchFile(batchFile);
  }
  std::optional<int> ShowChecklist(const ChecklistPage& page, bool& hideNextTime) override {
    if (!showChecklist) return std::nullopt;
    return showChecklist(page, hideNextTime);
  }
  std::unique_ptr<SessionTimer> MakeTimer() override { return makeTimer ? makeTimer() : nullptr; }

 private:
  static void Call(const std::function<void()>& function) {
    if (function) function();
  }
};

}  // namespace tess
