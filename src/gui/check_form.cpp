/*
 * Shows the pre-sending checklist page in an HTML viewer whose three skin icons are drawn from the
 * desktop style, and returns whether the sending goes ahead. Execute points page_ at the page only
 * while the dialog is open, so that the save button can reach it. A clicked link is mapped to a
 * page and tab of the main window, which is shown, and the dialog is then rejected.
 */
#include "gui/check_form.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPushButton>
#include <QStyle>
#include <map>

#include "gui/main_form.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "session/checklist.h"
#include "ui_CheckForm.h"

namespace tess::gui {

namespace {

// The page's icons "skin50" (a section's title), "skin51" (advice) and "skin52" (an error) are
// the desktop style's own message icons.
std::optional<QByteArray> SkinImage(const QString& name, const QStyle* style) {
  // Only the file name counts, so "img/skin51" also gives the warning icon.
  const QString file = QFileInfo(name).fileName();
  QStyle::StandardPixmap icon;
  if (file == "skin50") {
    icon = QStyle::SP_MessageBoxInformation;
  } else if (file == "skin51") {
    icon = QStyle::SP_MessageBoxWarning;
  } else if (file == "skin52") {
    icon = QStyle::SP_MessageBoxCritical;
  } else {
    return std::nullopt;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The icon is drawn at 16 by 16 pixels and written into bytes as PNG.
  style->standardIcon(icon).pixmap(16, 16).save(&buffer, "PNG");
  return bytes;
}

}  // namespace

CheckForm::CheckForm(MainForm& form, QWidget* parent)
    : QDialog(parent), form_(form), ui_(std::make_unique<Ui::CheckForm>()) {
  ui_->setupUi(this);
  ui_->CheckViewer->SetImageSource(
      [this](const QString& name) { return SkinImage(name, style()); });
  connect(ui_->CheckViewer, &HtmlView::linkClicked, this, &CheckForm::OpenLink);
  connect(ui_->OkBut, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->CancelBut, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->SkinButton1, &QPushButton::clicked, this, [this] {
    // page_ is set only inside Execute, so outside it the button does nothing.
    if (page_) SaveChecklistPage(*page_, AppFolder());
  });
}

CheckForm::~CheckForm() = default;

int CheckForm::Execute(const ChecklistPage& page, bool& hideNextTime) {
  page_ = &page;
  // Cleared before showing so that the last run's choice is not carried over.
  ui_->CheckListHideCb->setChecked(false);
  ui_->CheckViewer->SetHtml(QString::fromStdString(page.Html()),
                            QString::fromStdString(AppFolder()));
  const int result = exec() == QDialog::Accepted ? mrOk : mrCancel;
  // A cancel or a followed link always leaves hideNextTime false, even with the box checked.
  hideNextTime = result == mrOk && ui_->CheckListHideCb->isChecked();
  ui_->CheckListHideCb->setChecked(false);
  page_ = nullptr;
  return result;
}

void CheckForm::OpenLink(const QUrl& target) {
  // A finding's link names the page where it is fixed; showing that page abandons the sending.
  const CheckLinkTarget link = LinkTarget(target.fileName().toStdString());
  // Each main page maps to the page index to show and a tab, where -1 means no tab; the header
  // sheet is a tab of the content page.
  static const std::map<tess::MainPage, std::pair<int, int>> kPages{
      {tess::MainPage::kDestSheet, {kDestPage, -1}},
      {tess::MainPage::kContentSheet, {kContentPage, -1}},
      {tess::MainPage::kHeaderSheet, {kContentPage, kHeaderPage}},
      {tess::MainPage::kFilterSheet, {kFilterPage, -1}},
      {tess::MainPage::kSendSheet, {kSendPage, -1}}};
  static const std::map<tess::ContentPage, int> kTabs{
      {tess::ContentPage::kTextSheet, kTextPage},
      {tess::ContentPage::kSrcSheet, kSourcePage},
      {tess::ContentPage::kObjSheet, kObjectsPage},
      {tess::ContentPage::kFileSheet, kAttachmentsPage}};
  const auto page = kPages.find(link.page);
  // A link to any other page is ignored and the dialog stays open.
  if (page == kPages.end()) return;
  int tab = page->second.second;
  // A known tab overrides the default: a content-sheet link with the source tab gives the content
  // page with the source tab.
  if (const auto sub = kTabs.find(link.tab); sub != kTabs.end()) tab = sub->second;
  form_.ShowMainPage(page->second.first, tab);
  // Rejecting ends exec, so Execute returns mrCancel.
  reject();
}

}  // namespace tess::gui
