/*
 * Binds each header line edit to a string member of the workspace's header. Typing writes the
 * member and reports ContentEdited to the form. ShowProject writes the members back into the edits
 * with signals blocked, so loading a project is not taken for an edit. The importance combo stores
 * its current text in the same way. Focus changes seen by the event filter decide which edit
 * receives a personalisation field from the shared field menu.
 */
#include "gui/header_page.h"

#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

#include "gui/field_menus.h"
#include "gui/main_form.h"
#include "ui_HeaderSheet.h"

namespace tess::gui {

namespace {

// The header fields as the page shows them, each with the value it edits.
struct Binding {
  QLineEdit* edit;
  std::string* value;
};

// The bindings hold addresses inside the header. Bind's lambdas keep them, so the header must stay
// at the same address for the page's life.
std::vector<Binding> BindingsOf(Ui::HeaderSheet& ui, HeaderFields& header) {
  return {{ui.SenderNameEdit, &header.SenderName},
          {ui.SenderEmailEdit, &header.SenderEmail},
          {ui.ReplyToNameEdit, &header.ReplyToName},
          {ui.ReplyToEmailEdit, &header.ReplyToEmail},
          {ui.RecipientNameEdit, &header.RecipientName},
          {ui.RecipientEmailEdit, &header.RecipientEmail},
          {ui.SubjectEdit, &header.Subject},
          {ui.DateEdit, &header.Date},
          {ui.MailerEdit, &header.Mailer},
          {ui.UnsubscribeMailEdit, &header.UnsubscribeMail},
          {ui.UnsubscribeWebEdit, &header.UnsubscribeWeb}};
}

}  // namespace

HeaderPage::HeaderPage(MainForm& form, QWidget* sheet)
    : form_(form), ui_(std::make_unique<Ui::HeaderSheet>()) {
  ui_->setupUi(sheet);
  for (const Binding& binding : BindingsOf(*ui_, form_.ws().header())) {
    Bind(binding.edit, *binding.value);
  }
  connect(ui_->ImportanceCb, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    form_.ws().header().Importance = text.toStdString();
    form_.ContentEdited();
  });
  // The subject is the target until another bound edit gets the focus.
  field_target_ = ui_->SubjectEdit;
  auto* menu = new QMenu(ui_->HeaderFieldBut);
  menu->setObjectName("HeaderFieldMenu");
  ui_->HeaderFieldBut->setMenu(menu);
  // Each field chosen from the menu goes to InsertField.
  form_.fieldMenus().Register(menu, [this](const QString& field) { InsertField(field); });
}

HeaderPage::~HeaderPage() = default;

void HeaderPage::Bind(QLineEdit* edit, std::string& value) {
  // The filter lets the page see this edit's focus changes.
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textChanged, this, [this, &value](const QString& text) {
    value = text.toStdString();
    form_.ContentEdited();
  });
}

bool HeaderPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Only line edits carrying this filter, the bound ones, can become the target.
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) field_target_ = edit;
  }
  return QObject::eventFilter(watched, event);
}

void HeaderPage::ShowProject() {
  for (const Binding& binding : BindingsOf(*ui_, form_.ws().header())) {
    // Blocking keeps setText from writing the value back and from reporting an edit.
    const QSignalBlocker blocker(binding.edit);
    binding.edit->setText(QString::fromStdString(*binding.value));
  }
  const QSignalBlocker blocker(ui_->ImportanceCb);
  const int importance =
      ui_->ImportanceCb->findText(QString::fromStdString(form_.ws().header().Importance));
  // An importance text the combo does not list falls back to index 1.
  ui_->ImportanceCb->setCurrentIndex(importance >= 0 ? importance : 1);
}

void HeaderPage::InsertField(const QString& field) {
  // The QPointer turns null if the edit is destroyed, and the subject is used then.
  QLineEdit* target = field_target_ ? field_target_.data() : ui_->SubjectEdit;
  target->insert(field);
  target->setFocus();
}

}  // namespace tess::gui
