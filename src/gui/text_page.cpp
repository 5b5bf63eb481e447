/*
 * The text version page keeps the project's text body in step with its editor. Every change to the
 * editor is written back at once with CR LF line ends and reported to the main form. ShowProject
 * loads the body with the editor's signals blocked. Import and clear only change the editor, so
 * they reach the project through the same write-back.
 */
#include "gui/text_page.h"

#include <QMenu>
#include <QSignalBlocker>

#include "gui/field_menus.h"
#include "gui/file_dialogs.h"
#include "gui/main_form.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "ui_TextSheet.h"
#include "util/text_encoding.h"

namespace tess::gui {

namespace {

// The project keeps its texts with CR LF line ends; the editor has plain line feeds.
QString ForEditor(const std::string& text) {
  return QString::fromStdString(text).replace("\r\n", "\n");
}

}  // namespace

TextPage::TextPage(MainForm& form, QWidget* sheet)
    : form_(form), ui_(std::make_unique<Ui::TextSheet>()) {
  ui_->setupUi(sheet);
  connect(ui_->TextMemo, &QPlainTextEdit::textChanged, this, [this] {
    form_.ws().project().TextBody = WithCrLf(ui_->TextMemo->toPlainText().toStdString());
    form_.ContentEdited();
  });
  connect(ui_->TextImportBut, &QPushButton::clicked, this, &TextPage::ImportText);
  connect(ui_->TextClearBut, &QPushButton::clicked, this, &TextPage::ClearText);
  auto* menu = new QMenu(ui_->TextFieldBut);
  menu->setObjectName("TextFieldMenu");
  ui_->TextFieldBut->setMenu(menu);
  // The main form's field menus fill this menu. Choosing a field inserts its text at the cursor
  // and gives the editor the focus back, so typing can go on where the field was put.
  form_.fieldMenus().Register(menu, [this](const QString& field) {
    ui_->TextMemo->insertPlainText(field);
    ui_->TextMemo->setFocus();
  });
}

TextPage::~TextPage() = default;

void TextPage::ShowProject() {
  // Without the blocker, showing a project would fire textChanged, write the body straight back
  // and report the project as edited.
  const QSignalBlocker blocker(ui_->TextMemo);
  ui_->TextMemo->setPlainText(ForEditor(form_.ws().project().TextBody));
}

void TextPage::ImportText() {
  const QStringList files = OpenFileOfKind(ui_->TextMemo->window(), form_.ws(), FileKind::Text);
  // An empty list means the dialog was closed without a choice, and the editor is left as it was.
  if (files.isEmpty()) return;
  const std::optional<std::string> bytes = ReadWholeFile(files.first().toStdString());
  if (!bytes) {
    form_.ws().ErrorDialog(files.first().toStdString());
    return;
  }
  // Setting the editor's text writes the project's text body and restarts the build timer.
  ui_->TextMemo->setPlainText(ForEditor(TextToUtf8(*bytes)));
}

void TextPage::ClearText() {
  Workspace& ws = form_.ws();
  if (ws.MessageDialog(ws.Lookup("qsClearText"), ws.Lookup("qsClearMsgCaption"), mbYes | mbNo) !=
      mrYes) {
    return;
  }
  ui_->TextMemo->clear();
}

}  // namespace tess::gui
