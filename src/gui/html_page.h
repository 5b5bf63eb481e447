// The HTML version of the message: the preview (HtmlSheet) and the editable source (SrcSheet).
#pragma once

#include <QObject>
#include <memory>

namespace Ui {
class HtmlSheet;
class SrcSheet;
}  // namespace Ui

namespace tess::gui {

class HtmlView;
class MainForm;

class HtmlPage : public QObject {
  Q_OBJECT

 public:
  HtmlPage(MainForm& form, QWidget* htmlSheet, QWidget* srcSheet);
  ~HtmlPage() override;

  // Shows the open project's values.
  void ShowProject();
  // The build timer fired: the preview shows the source again.
  void RefreshPreview();
  // The preview is the page shown: the Edit menu acts on the HTML, not on a control.
  bool PreviewShowing() const;

  void ImportHtml();    // tag 221
  void ExportSource();  // tag 222
  void ClearHtml();     // tag 223
  void HtmlToText();    // tag 224
  // "Editer": the source goes to a file of the local-files folder and the external editor
  // starts on it.
  void EditInExternalEditor();

  HtmlView& preview() { return *preview_; }

 private:
  void ConnectButtons();
  void RegisterFieldMenus();
  void ShowSource();
  void InsertInSource(const QString& field);

  MainForm& form_;
  std::unique_ptr<Ui::HtmlSheet> html_ui_;
  std::unique_ptr<Ui::SrcSheet> src_ui_;
  HtmlView* preview_ = nullptr;
};

}  // namespace tess::gui
