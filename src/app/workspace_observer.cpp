/*
 * Keeps each observer registered with at most one Workspace: Observe unhooks it from the previous
 * one first, and destruction unhooks it from the current one.
 */
#include "app/workspace_observer.h"

#include "app/workspace.h"

namespace tess {

WorkspaceObserver::~WorkspaceObserver() {
  if (workspace_ != nullptr) workspace_->RemoveObserver(*this);
}

void WorkspaceObserver::Observe(Workspace& workspace) {
  if (workspace_ != nullptr) workspace_->RemoveObserver(*this);
  workspace_ = &workspace;
  workspace.AddObserver(*this);
}

}  // namespace tess
