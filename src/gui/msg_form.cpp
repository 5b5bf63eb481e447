#include "gui/msg_form.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "platform/host.h"
#include "texts/language_store.h"
#include "texts/message_dialogs.h"
#include "ui_msgform.h"

namespace tess::gui {

namespace {

constexpr int kAllButtons = mbYes | mbNo | mbOK | mbCancel | mbAbort;
constexpr int kWrapAllowance = 10;  // the text wraps a little inside the label's width
constexpr int kLabelPadding = 40;   // room above and below the text

struct ButtonSlot {
  int flag;
  int result;
  QPushButton* Ui::msgform::*button;
};

constexpr ButtonSlot kButtonSlots[] = {
    {mbYes, mrYes, &Ui::msgform::YesBut},       {mbNo, mrNo, &Ui::msgform::NoBut},
    {mbOK, mrOk, &Ui::msgform::OkBut},          {mbCancel, mrCancel, &Ui::msgform::CancelBut},
    {mbAbort, mrAbort, &Ui::msgform::AbortBut},
};

// DialogText gives CR LF line breaks; a QLabel wants bare LF.
QString ShownText(const std::string& text) {
  return QString::fromStdString(DialogText(text)).replace("\r\n", "\n");
}

}  // namespace

MsgForm::MsgForm(QWidget* owner, TLanguageStore* store)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      owner_(owner),
      ui_(std::make_unique<Ui::msgform>()) {
  ui_->setupUi(this);
  ui_->NoMorePanel->hide();
  ui_->StatusLabel->hide();
  if (store) SetCaptions(*store);
  ConnectButtons();
}

MsgForm::~MsgForm() = default;

void MsgForm::SetCaptions(TLanguageStore& store) {
  for (const DialogButton& button : DialogButtons(store, kAllButtons)) {
    for (const ButtonSlot& slot : kButtonSlots) {
      if (slot.flag == button.flag) {
        (ui_.get()->*slot.button)->setText(QString::fromStdString(button.caption));
      }
    }
  }
}

void MsgForm::ConnectButtons() {
  for (const ButtonSlot& slot : kButtonSlots) {
    const int result = slot.result;
    connect(ui_.get()->*slot.button, &QPushButton::clicked, this, [this, result] {
      if (executing_) done(result);
    });
  }
}

int MsgForm::ResultWithoutButton(int buttons) {
  for (int flag : {mbCancel, mbNo, mbOK, mbAbort}) {
    for (const ButtonSlot& slot : kButtonSlots) {
      if (slot.flag == flag && (buttons & flag)) return slot.result;
    }
  }
  return mrCancel;
}

int MsgForm::Execute(const std::string& text, const std::string& title, int buttons, bool* noMore) {
  // A notice is shown non-modally; the message takes the window over and hands it back.
  hide();
  ui_->StatusLabel->hide();
  ui_->NoMoreCb->setChecked(false);
  ui_->NoMorePanel->setVisible(noMore != nullptr);
  Prepare(text, title, buttons);
  executing_ = true;
  const int result = exec();
  executing_ = false;
  if (noMore) *noMore = ui_->NoMoreCb->isChecked();
  ui_->NoMorePanel->hide();
  if (notice_) ShowNoticeWindow();
  return result;
}

void MsgForm::ShowNotice(const std::string& text, const std::string& title) {
  notice_ = Notice{text, title};
  if (!executing_) ShowNoticeWindow();
}

void MsgForm::HideNotice() {
  notice_.reset();
  // A question on screen is the user's to answer; only the notice goes away.
  if (!executing_) {
    ui_->StatusLabel->hide();
    hide();
  }
}

void MsgForm::SetStatus(const QString& status) {
  if (!notice_ || executing_) return;
  ui_->StatusLabel->setText(status);
  ui_->StatusLabel->setVisible(!status.isEmpty());
  layout()->activate();
}

void MsgForm::reject() {
  // A notice stays until the work that showed it is done.
  if (executing_) done(ResultWithoutButton(buttons_));
}

void MsgForm::ShowNoticeWindow() {
  Prepare(notice_->text, notice_->title, 0);
  show();
  raise();
  // Long work follows at once: paint now, before it blocks the event loop.
  QCoreApplication::processEvents();
}

void MsgForm::Prepare(const std::string& text, const std::string& title, int buttons) {
  buttons_ = buttons;
  setWindowTitle(QString::fromStdString(title));
  ShowButtons(buttons);
  FitLabelTo(ShownText(text));
  layout()->activate();
  adjustSize();
  CentreOnOwner();
}

void MsgForm::ShowButtons(int buttons) {
  QPushButton* first = nullptr;
  for (const ButtonSlot& slot : kButtonSlots) {
    QPushButton* button = ui_.get()->*slot.button;
    const bool shown = (buttons & slot.flag) != 0;
    button->setVisible(shown);
    button->setDefault(false);
    if (shown && !first) first = button;
  }
  ui_->ButtonPanel->setVisible(first != nullptr);
  if (first) {
    first->setDefault(true);
    first->setFocus();
  }
}

void MsgForm::FitLabelTo(const QString& text) {
  QLabel* label = ui_->MsgLabel;
  const int wrapWidth = label->maximumWidth() - kWrapAllowance;
  const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, wrapWidth, QWIDGETSIZE_MAX),
                                                         Qt::TextWordWrap | Qt::AlignHCenter, text);
  label->setFixedHeight(needed.height() + kLabelPadding);
  label->setText(text);
}

void MsgForm::CentreOnOwner() {
  QRect area;
  if (owner_ && owner_->isVisible()) {
    area = owner_->frameGeometry();
    winId();  // the native window exists, so it can be made transient for the owner's
    if (owner_->windowHandle()) windowHandle()->setTransientParent(owner_->windowHandle());
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isValid()) move(area.center() - rect().center());
}

}  // namespace tess::gui
