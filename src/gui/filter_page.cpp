/*
 * Drives the blacklist tab: a table model that reads addresses straight from the workspace's
 * TBlacklist, a list of domain entries, and buttons that call the workspace's lists. The blacklist
 * is tied in on first need: OpenBlacklist runs when the tab is first shown and at the start of
 * every command. It sets shown_, installs an OnAddressAdded callback that restarts a single-shot
 * label timer, and points the model at the store. After each change RefreshGrid resets the model,
 * refits the columns, restores the selected row and rewrites the count label. The destructor
 * removes the callback only when shown_ says it was installed.
 */
#include "gui/filter_page.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <algorithm>
#include <exception>

#include "gui/file_dialogs.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "recipients/blacklist.h"
#include "ui_FilterSheet.h"
#include "ui_MainForm.h"

namespace tess::gui {

// The addresses grid reads its rows from the store as they are painted: a large blacklist is
// never copied into the widget.
class BlackGridModel : public QAbstractTableModel {
 public:
  explicit BlackGridModel(QObject* parent) : QAbstractTableModel(parent) {}

  // Null: the grid shows nothing yet (the blacklist is not open).
  void SetBlacklist(TBlacklist* blacklist) { blacklist_ = blacklist; }
  // An empty reset makes the view ask for the row count and the visible rows again after the store
  // changed. No per-row signals are sent.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // Flat table: child indexes and a model with no blacklist set have no rows.
    return parent.isValid() || !blacklist_ ? 0 : blacklist_->GridRowCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 2;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!blacklist_ || role != Qt::DisplayRole) return {};
    // Column 0 shows 1-based numbers: row 0 shows 1.
    if (index.column() == 0) return index.row() + 1;
    return Q(blacklist_->AddressAt(index.row()));
  }

 private:
  TBlacklist* blacklist_ = nullptr;
};

FilterPage::FilterPage(MainForm& form, QWidget* sheet)
    : form_(form), ui_(std::make_unique<Ui::FilterSheet>()) {
  ui_->setupUi(sheet);
  // Parented to the page, so the model is deleted with it.
  grid_model_ = new BlackGridModel(this);
  ui_->BlackGrid->setModel(grid_model_);
  // Lets eventFilter see the grid's resizes and refit the columns.
  ui_->BlackGrid->installEventFilter(this);
  ui_->BlackGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  // Adding and searching both need some text in the field.
  connect(ui_->BlackAddEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    ui_->BlackAddBut->setEnabled(!text.isEmpty());
    ui_->BlackSearchBut->setEnabled(!text.isEmpty());
  });
  connect(ui_->BlackAddEdit, &QLineEdit::returnPressed, this, &FilterPage::BlackAddButClick);
  connect(ui_->BlackAddBut, &QPushButton::clicked, this, &FilterPage::BlackAddButClick);
  connect(ui_->BlackSearchBut, &QPushButton::clicked, this, &FilterPage::BlackSearchButClick);
  connect(ui_->BlackListImportBut, &QPushButton::clicked, this, &FilterPage::ImportFile);
  connect(ui_->BlackListExportBut, &QPushButton::clicked, this, &FilterPage::ExportFile);
  connect(ui_->BlackListDeleteBut, &QPushButton::clicked, this,
          &FilterPage::BlackListDeleteButClick);
  connect(ui_->BlackListClearBut, &QPushButton::clicked, this, &FilterPage::ClearAll);

  connect(ui_->BlackDomEdit, &QLineEdit::textChanged, this,
          [this](const QString& text) { ui_->BlackDomAddBut->setEnabled(!text.isEmpty()); });
  connect(ui_->BlackDomEdit, &QLineEdit::returnPressed, this, &FilterPage::BlackDomAddButClick);
  connect(ui_->BlackDomAddBut, &QPushButton::clicked, this, &FilterPage::BlackDomAddButClick);
  connect(ui_->BlackDomDelBut, &QPushButton::clicked, this, &FilterPage::BlackDomDelButClick);
  connect(ui_->BlackDomDelAllBut, &QPushButton::clicked, this, &FilterPage::BlackDomDelAllButClick);

  // The label's count settles one second after the last address added.
  label_timer_.setSingleShot(true);
  label_timer_.setInterval(1000);
  connect(&label_timer_, &QTimer::timeout, this, &FilterPage::ShowTimerLabel);
  // The first switch to the filter tab opens the blacklist.
  connect(form_.ui().MainPc, &QTabWidget::currentChanged, this, &FilterPage::MainPageChanged);
}

FilterPage::~FilterPage() {
  // The callback captures this, so it must be removed before the page goes. It was set only when
  // shown_ is true.
  if (shown_) form_.ws().lists().Blacklist().OnAddressAdded = nullptr;
}

void FilterPage::ShowProject() {
  // The blacklist belongs to the program, not to the project: nothing changes here.
}

void FilterPage::MainPageChanged(int page) {
  if (page == kFilterPage && !shown_) ShowBlacklist();
}

void FilterPage::ShowBlacklist() {
  OpenBlacklist();
  RefreshGrid();
  ShowDomains();
}

void FilterPage::OpenBlacklist() {
  // Repeated calls do nothing, so every command can call this first.
  if (shown_) return;
  shown_ = true;
  TBlacklist& blacklist = form_.ws().lists().Blacklist();
  blacklist.OnAddressAdded = [this] { label_timer_.start(); };
  grid_model_->SetBlacklist(&blacklist);
}

// --- Addresses -----------------------------------------------------------------------------------

void FilterPage::RefreshGrid() {
  // The reset drops the current index, so its row is read beforehand.
  const QModelIndex current = ui_->BlackGrid->currentIndex();
  const int row = current.isValid() ? current.row() : -1;
  grid_model_->Reset();
  FitGridColumns();
  // The old row is selected again only if it still exists: row 5 of a grid now holding 3 rows is
  // not.
  if (row >= 0 && row < grid_model_->rowCount()) SelectGridRow(row);
  const int count = form_.ws().lists().Blacklist().BlacklistCount();
  ui_->BlackListLabel->setText(Q(BlacklistGridLabel(count)));
}

void FilterPage::FitGridColumns() {
  QTableView* grid = ui_->BlackGrid;
  const int rows = grid_model_->rowCount();
  // Width of the largest row number's digits plus 10 pixels. An empty grid is sized as if it held
  // 1 row, so the column never collapses.
  const int numbers =
      grid->fontMetrics().horizontalAdvance(QString::number(std::max(rows, 1))) + 10;
  grid->setColumnWidth(0, numbers);
  // The address column takes the rest of the viewport, clamped at 0 for a very narrow grid.
  grid->setColumnWidth(1, std::max(0, grid->viewport()->width() - numbers - 2));
}

bool FilterPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->BlackGrid && event->type() == QEvent::Resize) FitGridColumns();
  // Returns the base result, so the resize still reaches the grid itself.
  return QObject::eventFilter(watched, event);
}

void FilterPage::SelectGridRow(int row) {
  // Column 0, so that bringing the row into view never scrolls the row numbers away.
  const QModelIndex index = grid_model_->index(row, 0);
  ui_->BlackGrid->setCurrentIndex(index);
  ui_->BlackGrid->selectRow(row);
  ui_->BlackGrid->scrollTo(index);
}

void FilterPage::ShowTimerLabel() {
  Workspace& ws = form_.ws();
  ui_->BlackListLabel->setText(
      Q(BlacklistTimerLabel(ws.Lookup("qsBlackList"), ws.lists().Blacklist().BlacklistCount())));
}

void FilterPage::BlackAddButClick() {
  OpenBlacklist();
  // The row is selected only when the call sets lastRow to 0 or more.
  int lastRow = -1;
  form_.ws().lists().AddTypedBlacklistAddresses(ui_->BlackAddEdit->text().toStdString(), &lastRow);
  // The grid is refreshed first so that the new row exists in the model before it is selected.
  RefreshGrid();
  if (lastRow >= 0) SelectGridRow(lastRow);
  ui_->BlackAddEdit->clear();
}

void FilterPage::BlackSearchButClick() {
  OpenBlacklist();
  try {
    const int row = form_.ws().lists().Blacklist().Search(ui_->BlackAddEdit->text().toStdString());
    // A negative row leaves the selection as it was.
    if (row >= 0) SelectGridRow(row);
  } catch (const std::exception& error) {
    form_.ws().ErrorDialog(error.what());
  }
}

void FilterPage::BlackListDeleteButClick() {
  OpenBlacklist();
  // Asks for column 1 of each fully selected row. Sorting puts the addresses in row order.
  QModelIndexList rows = ui_->BlackGrid->selectionModel()->selectedRows(1);
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<std::string> addresses;
  for (const QModelIndex& row : rows) {
    // All addresses are read before the delete, because deleting shifts the rows the indexes point
    // at.
    addresses.push_back(form_.ws().lists().Blacklist().AddressAt(row.row()));
  }
  try {
    form_.ws().lists().Blacklist().Delete(addresses);
  } catch (const std::exception& error) {
    form_.ws().ErrorDialog(error.what());
  }
  // Refreshes even after a failed delete, so the grid matches the store.
  RefreshGrid();
}

void FilterPage::ImportFile() {
  OpenBlacklist();
  const QStringList files = OpenFileOfKind(&form_, form_.ws(), FileKind::BlackList);
  if (files.isEmpty()) return;
  // Only the first chosen file is imported.
  form_.ws().lists().ImportBlacklist(files.first().toStdString());
  RefreshGrid();
  // Addresses added by the import may have started the timer. It is stopped and the final count
  // shown at once.
  label_timer_.stop();
  ShowTimerLabel();
}

void FilterPage::ExportFile() {
  OpenBlacklist();
  const QString file = SaveFileOfKind(&form_, form_.ws(), FileKind::BlackList);
  if (!file.isEmpty()) form_.ws().lists().ExportBlacklist(file.toStdString());
}

void FilterPage::ClearAll() {
  OpenBlacklist();
  // The grid is refreshed only when ClearBlacklist returns true.
  if (form_.ws().lists().ClearBlacklist()) RefreshGrid();
}

// --- Domains -------------------------------------------------------------------------------------

void FilterPage::ShowDomains() {
  // The list is rebuilt from the store each time rather than edited in place.
  ui_->BlackDomListBox->clear();
  for (const std::string& entry : form_.ws().lists().Blacklist().DomainListItems()) {
    ui_->BlackDomListBox->addItem(Q(entry));
  }
}

void FilterPage::BlackDomAddButClick() {
  OpenBlacklist();
  form_.ws().lists().Blacklist().AddDomainEntry(ui_->BlackDomEdit->text().toStdString());
  ui_->BlackDomEdit->clear();
  ShowDomains();
}

void FilterPage::BlackDomDelButClick() {
  OpenBlacklist();
  const QListWidgetItem* item = ui_->BlackDomListBox->currentItem();
  // No current item: nothing is deleted.
  if (!item) return;
  form_.ws().lists().Blacklist().DeleteDomainEntry(item->text().toStdString());
  ShowDomains();
}

void FilterPage::BlackDomDelAllButClick() {
  OpenBlacklist();
  form_.ws().lists().Blacklist().ClearDomainEntries();
  ShowDomains();
}

}  // namespace tess::gui
