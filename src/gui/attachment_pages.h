// The embedded objects page (ObjSheet) and the attachments page (FileSheet), read-only lists.
#pragma once

#include <QObject>
#include <memory>

namespace Ui {
class ObjSheet;
class FileSheet;
}  // namespace Ui

namespace tess::gui {

class MainForm;

class AttachmentPages : public QObject {
  Q_OBJECT

 public:
  AttachmentPages(MainForm& form, QWidget* objSheet, QWidget* fileSheet);
  ~AttachmentPages() override;

  // Shows the open project's objects and attachments.
  void ShowProject();
  void ShowObjects();
  void ShowAttachments();

 private:
  MainForm& form_;
  std::unique_ptr<Ui::ObjSheet> obj_ui_;
  std::unique_ptr<Ui::FileSheet> file_ui_;
};

}  // namespace tess::gui
