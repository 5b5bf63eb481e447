/*
 * Fills the read-only tables of the embedded objects page and the attachments page from the form's
 * workspace. The constructor builds both sheets' widgets on the given pages and fixes how their
 * columns size. ShowProject refreshes both tables. Each Show method sets the headings from
 * looked-up captions, sets the row count and puts a new item in every cell. The workspace is
 * fetched again on each call rather than kept.
 */
#include "gui/attachment_pages.h"

#include <QHeaderView>

#include "compose/html_objects.h"
#include "content/references.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "ui_FileSheet.h"
#include "ui_ObjSheet.h"

namespace tess::gui {

namespace {

// Every cell is centred vertically whatever horizontal alignment is asked for; the table takes
// ownership of the item once it is passed to setItem.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  return item;
}

// Each key is looked up in the workspace's texts, so the order of keys is the order of the
// columns.
void SetHeadings(QTableWidget* grid, Workspace& ws, const std::vector<std::string>& keys) {
  QStringList headings;
  for (const std::string& key : keys) headings << Q(ws.Lookup(key));
  grid->setHorizontalHeaderLabels(headings);
}

}  // namespace

AttachmentPages::AttachmentPages(MainForm& form, QWidget* objSheet, QWidget* fileSheet)
    : form_(form),
      obj_ui_(std::make_unique<Ui::ObjSheet>()),
      file_ui_(std::make_unique<Ui::FileSheet>()) {
  obj_ui_->setupUi(objSheet);
  file_ui_->setupUi(fileSheet);
  // The reference takes the room left by the embedded flag and the size.
  QHeaderView* objects = obj_ui_->ObjGrid->horizontalHeader();
  objects->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  objects->setSectionResizeMode(1, QHeaderView::Stretch);
  objects->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  // On the attachments page the file name takes the spare width and the size fits its text.
  QHeaderView* files = file_ui_->FileGrid->horizontalHeader();
  files->setSectionResizeMode(0, QHeaderView::Stretch);
  files->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

AttachmentPages::~AttachmentPages() = default;

void AttachmentPages::ShowProject() {
  ShowObjects();
  ShowAttachments();
}

void AttachmentPages::ShowObjects() {
  Workspace& ws = form_.ws();
  const Project& project = ws.project();
  QTableWidget* grid = obj_ui_->ObjGrid;
  SetHeadings(grid, ws, {"qsEmbedCaption", "qsUrlCaption", "qsSizeCaption"});
  // Existing rows are reused and their items replaced, so a shorter list also drops the extra
  // rows.
  grid->setRowCount(static_cast<int>(project.Objects.size()));
  for (int row = 0; row < grid->rowCount(); ++row) {
    const ProjectObject& object = project.Objects[static_cast<size_t>(row)];
    // The flag reads "qsYes" when IsEmbedded finds the object's name in the project's embed
    // setting.
    QTableWidgetItem* embedded = Cell(
        Q(ws.Lookup(IsEmbedded(project.Embed, object.name) ? "qsYes" : "qsNo")), Qt::AlignHCenter);
    // A local object always travels with the message: its flag cannot be switched.
    if (IsLocalPath(object.name)) embedded->setForeground(QColor(128, 128, 128));
    grid->setItem(row, 0, embedded);
    grid->setItem(row, 1, Cell(Q(object.name)));
    // An object with no bytes shows a note in place of a size of 0.
    grid->setItem(row, 2,
                  Cell(object.bytes.empty() ? QStringLiteral("not available")
                                            : QString::number(object.bytes.size()),
                       Qt::AlignRight));
  }
}

void AttachmentPages::ShowAttachments() {
  Workspace& ws = form_.ws();
  AttachmentList& attachments = ws.content().Attachments();
  QTableWidget* grid = file_ui_->FileGrid;
  SetHeadings(grid, ws, {"qsFilenameCaption", "qsSizeCaption"});
  grid->setRowCount(attachments.Count());
  for (int row = 0; row < attachments.Count(); ++row) {
    grid->setItem(row, 0, Cell(Q(attachments.At(row).Path)));
    // The size text comes ready-made from the attachment list.
    grid->setItem(row, 1, Cell(Q(attachments.SizeText(row)), Qt::AlignRight));
  }
}

}  // namespace tess::gui
