#include "gui/dest_page.h"

#include <QEvent>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <exception>

#include "gui/field_menus.h"
#include "gui/file_dialogs.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "platform/desktop.h"
#include "ui_DestSheet.h"

namespace tess::gui {

namespace {

// The title of a column: a generic name "%n" reads "Champ n" in the interface's language.
QString ColumnTitle(Workspace& ws, const std::string& name) {
  if (name.size() > 1 && name[0] == '%') {
    bool number = false;
    const int n = Q(name.substr(1)).toInt(&number);
    if (number) return Q(ws.Lookup("qsField")) + " " + QString::number(n);
  }
  return Q(name);
}

}  // namespace

DestPage::DestPage(MainForm& form, QWidget* sheet)
    : form_(form), ui_(std::make_unique<Ui::DestSheet>()) {
  ui_->setupUi(sheet);
  ui_->DestGrid->installEventFilter(this);
  // Its window is still to come.
  ui_->DestDedupBut->setEnabled(false);
  // Until the recipients-source window exists, the only source is a text file.
  connect(ui_->DestSrcBut, &QPushButton::clicked, this, &DestPage::ChooseTextFile);
  connect(ui_->DestEditBut, &QPushButton::clicked, this, &DestPage::DestEditButClick);

  observer_.Observe(form_.ws());
  filename_timer_.setInterval(1000);
  connect(&filename_timer_, &QTimer::timeout, this, &DestPage::FilenameTimerTimer);
  filename_timer_.start();
  ShowRecipients();
}

DestPage::~DestPage() = default;

void DestPage::Observer::RecipientsChanged() {
  page_.ShowRecipients();
  page_.form_.fieldMenus().Rebuild();
}

void DestPage::ShowProject() { ShowRecipients(); }

void DestPage::ChooseTextFile() {
  Workspace& ws = form_.ws();
  const QStringList files =
      OpenFileOfKind(&form_, ws, FileKind::Dest, Q(ws.recipients().FileName()));
  if (files.isEmpty()) return;
  ws.recipients().SetRecipientsFile(files.first().toStdString(), false, -1, -1);
  // A small file is counted now rather than at the watch's next tick.
  ws.recipients().CheckFileChange();
}

void DestPage::FilenameTimerTimer() {
  // A session reads the file as it stands; setting it again would drop its resume address.
  if (form_.ws().HasState(msSending)) return;
  // A file set again refreshes the page through the Workspace; a count only shows in the
  // status bar.
  form_.ws().recipients().CheckFileChange();
}

void DestPage::DestEditButClick() {
  const std::string& file = form_.ws().recipients().FileName();
  if (!file.empty()) OpenWithDesktop(file);
}

void DestPage::ShowRecipients() {
  const std::string& file = form_.ws().recipients().FileName();
  {
    const QSignalBlocker blocker(ui_->DestFileEdit);
    ui_->DestFileEdit->setText(Q(file));
  }
  ui_->DestEditBut->setEnabled(!file.empty());
  FillGrid();
}

bool DestPage::eventFilter(QObject* watched, QEvent* event) {
  // The grid shows as many records as its height holds.
  if (watched == ui_->DestGrid && event->type() == QEvent::Resize &&
      VisibleRows() != ui_->DestGrid->rowCount()) {
    FillGrid();
  } else if (watched == ui_->DestGrid && event->type() == QEvent::Resize) {
    FitColumns();
  }
  return QObject::eventFilter(watched, event);
}

int DestPage::VisibleRows() const {
  const int rowHeight = std::max(1, ui_->DestGrid->verticalHeader()->defaultSectionSize());
  const int height = ui_->DestGrid->height() - ui_->DestGrid->horizontalHeader()->height() -
                     2 * ui_->DestGrid->frameWidth();
  return std::max(1, height / rowHeight);
}

std::vector<std::vector<std::string>> DestPage::FirstRecords(int count) {
  RecipientsFile& recipients = form_.ws().recipients();
  std::vector<std::vector<std::string>> records;
  if (recipients.FileName().empty()) return records;
  try {
    recipients.ForEachRecord(
        [&](int64_t, const std::string& line, const std::vector<std::string>&) {
          RecipientRecord record;
          recipients.SplitRecord(line, record);
          records.push_back(std::move(record));
          return static_cast<int>(records.size()) < count;
        });
  } catch (const std::exception&) {
    // A file that cannot be read shows what was read of it.
  }
  return records;
}

void DestPage::FillGrid() {
  QTableWidget* grid = ui_->DestGrid;
  Workspace& ws = form_.ws();
  const RecipientsFile& recipients = ws.recipients();
  const int columns = recipients.FileName().empty() ? 0 : recipients.FieldCount();
  grid->clear();
  grid->setColumnCount(columns);
  QStringList titles;
  for (int column = 0; column < columns; ++column) {
    titles << ColumnTitle(ws, recipients.FieldName(column));
  }
  grid->setHorizontalHeaderLabels(titles);
  const int rows = VisibleRows();
  grid->setRowCount(rows);
  const std::vector<std::vector<std::string>> records = FirstRecords(rows);
  for (int row = 0; row < static_cast<int>(records.size()); ++row) {
    const std::vector<std::string>& values = records[row];
    for (int column = 0; column < columns && column < static_cast<int>(values.size()); ++column) {
      grid->setItem(row, column, new QTableWidgetItem(Q(values[column])));
    }
  }
  FitColumns();
}

void DestPage::FitColumns() {
  QTableWidget* grid = ui_->DestGrid;
  const int columns = grid->columnCount();
  if (columns == 0) return;
  // Qt draws a cell's text inside a margin on each side; the 5 pixels are the gap between texts.
  const int margin =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  const QFontMetrics cells = grid->fontMetrics();
  const QFontMetrics titles = grid->horizontalHeader()->fontMetrics();
  int used = 0;
  for (int column = 0; column < columns; ++column) {
    const QTableWidgetItem* title = grid->horizontalHeaderItem(column);
    int width = title ? titles.horizontalAdvance(title->text()) : 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
      if (const QTableWidgetItem* item = grid->item(row, column)) {
        width = std::max(width, cells.horizontalAdvance(item->text()));
      }
    }
    width += 5 + margin;
    if (column == columns - 1) width = std::max(width, grid->viewport()->width() - used);
    grid->setColumnWidth(column, width);
    used += width;
  }
}

}  // namespace tess::gui
