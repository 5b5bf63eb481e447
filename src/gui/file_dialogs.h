// The program's file dialogs by kind of file: each starts at the kind's remembered path, shows
// the kind's filter and remembers the file chosen (OpenDialogStart and ConfirmOpenedFile of the
// settings).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/settings.h"

class QWidget;

namespace tess {
class Workspace;
}

namespace tess::gui {

// The open dialog of kind; an existing currentFile may be the start. The chosen files (one
// unless multiSelect), empty when cancelled.
QStringList OpenFileOfKind(QWidget* parent, Workspace& ws, FileKind kind,
                           const QString& currentFile = {}, bool multiSelect = false);
// The save dialog of kind: the chosen file, empty when cancelled.
QString SaveFileOfKind(QWidget* parent, Workspace& ws, FileKind kind,
                       const QString& currentFile = {});

// Qt's name filters of one of the Workspace's "Name (ext)|ext|..." filters.
QStringList NameFilters(const std::string& filter);

// Tests answer the dialogs: the hook receives the kind and whether it is a save dialog and
// returns the files chosen (empty: cancelled). Unset, the real dialogs show.
using FileDialogHook = std::function<QStringList(FileKind kind, bool save)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace tess::gui
