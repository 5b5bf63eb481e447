/*
 * Runs the HTML preview tab and the source tab over the workspace project's HtmlSource. Edits in
 * the source editor write HtmlSource with CR LF line ends and report ContentEdited. ShowProject
 * reloads the source with signals blocked, sets up the external-editor button and refreshes the
 * preview. The preview is an HtmlView that takes its images from the project's objects by name.
 * The commands import a page, export or clear the source, convert it to the text version, or hand
 * it to an external editor.
 */
#include "gui/html_page.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "app/web_import.h"
#include "content/html_editor.h"
#include "content/html_to_text.h"
#include "content/references.h"
#include "gui/field_menus.h"
#include "gui/file_dialogs.h"
#include "gui/html_view.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "ui_HtmlSheet.h"
#include "ui_MainForm.h"
#include "ui_SrcSheet.h"
#include "util/text_tools.h"

namespace tess::gui {

namespace {

// The project keeps its texts with CR LF line ends; the editors have plain line feeds.
QString ForEditor(const std::string& text) { return Q(text).replace("\r\n", "\n"); }

// Any byte above a space counts, including bytes of 0x80 and above, because of the unsigned cast.
bool HasNonBlank(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

// The bytes of the project's object of that name (ASCII case ignored); none for an object that
// could not be loaded.
std::optional<QByteArray> ObjectBytes(const Project& project, const QString& name) {
  const std::string wanted = name.toStdString();
  for (const ProjectObject& object : project.Objects) {
    // The first object whose name matches and that has bytes wins. A match with no bytes does not
    // end the search.
    if (SameTextNoCase(object.name, wanted) && !object.bytes.empty()) {
      return QByteArray(object.bytes.data(), static_cast<qsizetype>(object.bytes.size()));
    }
  }
  return std::nullopt;
}

}  // namespace

HtmlPage::HtmlPage(MainForm& form, QWidget* htmlSheet, QWidget* srcSheet)
    : form_(form),
      html_ui_(std::make_unique<Ui::HtmlSheet>()),
      src_ui_(std::make_unique<Ui::SrcSheet>()) {
  html_ui_->setupUi(htmlSheet);
  src_ui_->setupUi(srcSheet);
  // No margins, so the preview fills its panel.
  auto* layout = new QVBoxLayout(html_ui_->HtmlPreviewPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  preview_ = new HtmlView(html_ui_->HtmlPreviewPanel);
  preview_->setObjectName("HtmlBrowser");
  layout->addWidget(preview_);
  // The project is looked up at each request, so images follow whichever project is open.
  preview_->SetImageSource(
      [this](const QString& name) { return ObjectBytes(form_.ws().project(), name); });
  connect(preview_, &HtmlView::linkHovered, &form_, &MainForm::ShowLinkUnderPointer);

  connect(src_ui_->SrcMemo, &QPlainTextEdit::textChanged, this, [this] {
    // The editor's line feeds go back to CR LF before being stored.
    form_.ws().project().HtmlSource = WithCrLf(src_ui_->SrcMemo->toPlainText().toStdString());
    form_.ContentEdited();
  });
  ConnectButtons();
  RegisterFieldMenus();
}

HtmlPage::~HtmlPage() = default;

void HtmlPage::ConnectButtons() {
  connect(html_ui_->HtmlToTextBut, &QPushButton::clicked, this, &HtmlPage::HtmlToText);
  connect(html_ui_->HtmlImportBut, &QPushButton::clicked, this, &HtmlPage::ImportHtml);
  connect(html_ui_->HtmlClearBut, &QPushButton::clicked, this, &HtmlPage::ClearHtml);
  connect(src_ui_->SrcImportBut, &QPushButton::clicked, this, &HtmlPage::ImportHtml);
  connect(src_ui_->SrcClearBut, &QPushButton::clicked, this, &HtmlPage::ClearHtml);
  connect(src_ui_->SrcExportBut, &QPushButton::clicked, this, &HtmlPage::ExportSource);
  connect(src_ui_->HtmlEditBut, &QPushButton::clicked, this, &HtmlPage::EditInExternalEditor);
}

void HtmlPage::RegisterFieldMenus() {
  // Both pages' fields go into the source at its cursor: the preview has no caret of its own
  // in the source yet.
  for (QToolButton* button : {html_ui_->HtmlFieldBut, src_ui_->SrcFieldBut}) {
    auto* menu = new QMenu(button);
    // "HtmlFieldBut" names its menu "HtmlFieldMenu".
    menu->setObjectName(button->objectName().replace("But", "Menu"));
    button->setMenu(menu);
    form_.fieldMenus().Register(menu, [this](const QString& field) { InsertInSource(field); });
  }
}

void HtmlPage::InsertInSource(const QString& field) {
  src_ui_->SrcMemo->insertPlainText(field);  // writes the source through textChanged
}

void HtmlPage::ShowProject() {
  ShowSource();
  const std::string caption = HtmlEditorCaption(
      form_.ws().settings(), [this](std::string_view key) { return form_.ws().Lookup(key); });
  // An empty caption hides the button.
  src_ui_->HtmlEditBut->setVisible(!caption.empty());
  if (!caption.empty()) src_ui_->HtmlEditBut->setText(Q(caption));
  RefreshPreview();
}

void HtmlPage::ShowSource() {
  const QSignalBlocker blocker(src_ui_->SrcMemo);
  src_ui_->SrcMemo->setPlainText(ForEditor(form_.ws().project().HtmlSource));
}

void HtmlPage::RefreshPreview() {
  const Project& project = form_.ws().project();
  // A source that is only whitespace clears the preview instead of loading it.
  if (Trim(project.HtmlSource).empty()) {
    preview_->Clear();
    return;
  }
  preview_->SetHtml(Q(project.HtmlSource), Q(project.Base));
}

bool HtmlPage::PreviewShowing() const {
  // True only when the content tab is shown and, inside it, the HTML tab.
  return form_.ui().MainPc->currentIndex() == kContentPage &&
         form_.ui().ContentPc->currentIndex() == kHtmlPage;
}

void HtmlPage::ImportHtml() {
  Workspace& ws = form_.ws();
  // Only a local Url is offered as the dialog's start.
  const QString current = IsLocalPath(ws.project().Url) ? Q(ws.project().Url) : QString();
  const QStringList files = OpenFileOfKind(&form_, ws, FileKind::Html, current);
  if (files.isEmpty()) return;
  // The page replaces the HTML version and its objects, and the text version follows it.
  ImportWebPage(ws, files.first().toStdString());
  form_.ShowProject();
  form_.ShowMainPage(kContentPage, kHtmlPage);
  form_.ContentEdited(50);
}

void HtmlPage::ExportSource() {
  Workspace& ws = form_.ws();
  const QString file = SaveFileOfKind(&form_, ws, FileKind::Html, Q(ws.project().Url));
  if (file.isEmpty()) return;
  // On a failed write the error dialog shows the file name.
  if (!WriteFileAtomically(file.toStdString(), ws.project().HtmlSource)) {
    ws.ErrorDialog(file.toStdString());
  }
}

void HtmlPage::EditInExternalEditor() {
  Workspace& ws = form_.ws();
  const std::string& command = ws.settings().html_editor_command;
  // No editor command set: nothing is written or started.
  if (command.empty()) return;
  const std::string& project_file = ws.project().FileName;
  // Lives in the folder of the local-files path, named after the project file or the new-project
  // caption. FileExists is passed in so ExternalEditorFile can check names.
  const std::string file = ExternalEditorFile(
      FolderOf(ws.settings().path(FileKind::LocalFiles)),
      project_file.empty() ? ws.Lookup("qsNewprojectName") : FileNameOf(project_file),
      [](const std::string& name) { return FileExists(name); });
  // The source is written before the launch so that the editor opens the current text.
  if (!WriteFileAtomically(file, ws.project().HtmlSource)) {
    ws.ErrorDialog(file);
    return;
  }
  // splitCommand honours quotes. The first word is the program and the rest are its arguments.
  QStringList words = QProcess::splitCommand(Q(ExternalEditorCommandLine(command, file)));
  if (words.isEmpty()) return;
  const QString program = words.takeFirst();
  // A failed start shows the configured command in the error dialog.
  if (!QProcess::startDetached(program, words)) ws.ErrorDialog(command);
}

void HtmlPage::ClearHtml() {
  Workspace& ws = form_.ws();
  // Any answer other than Yes leaves the HTML unchanged.
  if (ws.MessageDialog(ws.Lookup("qsClearHtml"), ws.Lookup("qsClearMsgCaption"), mbYes | mbNo) !=
      mrYes) {
    return;
  }
  ws.content().ClearHtml();
  form_.ShowProject();  // the source, the preview and the objects list
  form_.ContentEdited();
}

void HtmlPage::HtmlToText() {
  Workspace& ws = form_.ws();
  // The user is asked only when the text body already holds non-blank text.
  if (HasNonBlank(ws.project().TextBody) &&
      ws.MessageDialog(ws.Lookup("qsOverwriteText"), html_ui_->HtmlToTextBut->text().toStdString(),
                       mbYes | mbNo) != mrYes) {
    return;
  }
  // The text editor writes the project's text body and restarts the build timer.
  auto* text_editor = form_.findChild<QPlainTextEdit*>("TextMemo");
  const std::string text = tess::HtmlToText(ws.project().HtmlSource);
  if (text_editor) {
    text_editor->setPlainText(ForEditor(text));
  } else {
    ws.project().TextBody = text;
    form_.ContentEdited();
  }
  form_.ShowMainPage(kContentPage, kTextPage);
}

}  // namespace tess::gui
