/*
 * Shows the program's open and save dialogs for one file kind, then records the first chosen file
 * in the workspace settings. Each real dialog starts where OpenDialogStart or SaveDialogStart say
 * and takes its filter from the workspace's FileFilters table. A hook set through
 * SetFileDialogHook replaces the dialog entirely. Even then, the confirm step still runs on its
 * answer, so tests exercise the same bookkeeping as real dialogs.
 */
#include "gui/file_dialogs.h"

#include <QFileDialog>

#include "app/workspace.h"

namespace tess::gui {

namespace {

// A single function-local hook shared by every dialog here. It is empty until SetFileDialogHook
// sets it.
FileDialogHook& Hook() {
  static FileDialogHook hook;
  return hook;
}

QFileDialog* MakeDialog(QWidget* parent, Workspace& ws, FileKind kind,
                        const FileDialogStart& start) {
  auto* dialog = new QFileDialog(parent);
  // FileFilters is indexed by the kind's integer value.
  dialog->setNameFilters(NameFilters(ws.FileFilters()[static_cast<int>(kind)]));
  dialog->setDirectory(QString::fromStdString(start.folder));
  dialog->selectFile(QString::fromStdString(start.file_name));
  return dialog;
}

}  // namespace

QStringList NameFilters(const std::string& filter) {
  // "Projects (*.mlg)|*.mlg|All files (*.*)|*.*|": every other piece is a name with its
  // patterns in brackets, which is what Qt shows; ";" between patterns becomes a space.
  QStringList filters;
  const QStringList pieces = QString::fromStdString(filter).split('|');
  // Names and patterns come in pairs, so the loop steps by two. A last piece with no partner is
  // skipped: the trailing '|' gives 5 pieces, and i stops after 2 because 5 < 5 is false.
  for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
    QString name = pieces[i];
    name.replace(';', ' ');
    if (!name.isEmpty()) filters << name;
  }
  return filters;
}

QStringList OpenFileOfKind(QWidget* parent, Workspace& ws, FileKind kind,
                           const QString& currentFile, bool multiSelect) {
  QStringList files;
  if (Hook()) {
    // false marks an open dialog. The hook is not told about currentFile or multiSelect.
    files = Hook()(kind, false);
  } else {
    const FileDialogStart start = OpenDialogStart(ws.settings(), kind, currentFile.toStdString());
    QFileDialog* dialog = MakeDialog(parent, ws, kind, start);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog->exec() == QDialog::Accepted) files = dialog->selectedFiles();
    // The dialog is built without a parent-owned lifetime here and is deleted as soon as exec
    // returns.
    delete dialog;
  }
  // Only the first file is remembered, even when several were chosen, and hook answers are
  // remembered too.
  if (!files.isEmpty()) ConfirmOpenedFile(ws.settings(), kind, files.first().toStdString());
  return files;
}

QString SaveFileOfKind(QWidget* parent, Workspace& ws, FileKind kind, const QString& currentFile) {
  QString file;
  if (Hook()) {
    const QStringList files = Hook()(kind, true);
    if (!files.isEmpty()) file = files.first();
  } else {
    const FileDialogStart start = SaveDialogStart(ws.settings(), kind, currentFile.toStdString());
    QFileDialog* dialog = MakeDialog(parent, ws, kind, start);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Accepted with no selection leaves the result empty, so nothing is confirmed.
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
      file = dialog->selectedFiles().first();
    }
    delete dialog;
  }
  if (!file.isEmpty()) ConfirmSavedFile(ws.settings(), kind, file.toStdString());
  return file;
}

void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

}  // namespace tess::gui
