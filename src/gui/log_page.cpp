/*
 * LogPage fills the follow-up sheet from the Workspace that the MainForm holds: the session's
 * counters and buttons, the progress bar, the project's counters and the history tree. ShowSession
 * runs on every change of the session page and always ends with the project counters and an
 * unforced ShowHistory, so a running session keeps the lower half of the page current as well.
 * items_ maps each history node number to its tree item, and each item stores its node number
 * under kNodeRole. That lets the tree's signals (expand, collapse, context menu, delete) be turned
 * back into history nodes. The buttons and menu actions pass straight on to the Workspace.
 */
#include "gui/log_page.h"

#include <QMenu>
#include <QSignalBlocker>
#include <algorithm>

#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "ui_LogSheet.h"

namespace tess::gui {

namespace {

// The history node an item of the tree shows.
constexpr int kNodeRole = Qt::UserRole;

}  // namespace

LogPage::LogPage(MainForm& form, QWidget* sheet)
    : form_(form), ui_(std::make_unique<Ui::LogSheet>()) {
  // The generated form creates its controls on the sheet widget; this object only keeps the
  // pointers to them in ui_.
  ui_->setupUi(sheet);
  Workspace& ws = form_.ws();
  connect(ui_->AbortBut, &QPushButton::clicked, this, [&ws] { ws.RequestAbort(); });
  connect(ui_->PauseBut, &QPushButton::clicked, this, [&ws] { ws.TogglePause(); });
  connect(ui_->ResumeBut, &QPushButton::clicked, this, [&ws] { ws.Resume(); });
  // The reset is followed at once by a redraw of the project counters on this page.
  connect(ui_->clearsessioncountbut, &QPushButton::clicked, this, [this, &ws] {
    ws.ResetSessionCount();
    ShowProjectCounters();
  });
  connect(ui_->SkinButton11, &QPushButton::clicked, this, &LogPage::WriteHistoryReport);

  // The menu is a child of the tree, so it goes with it. HistoryContextMenu relies on this order:
  // the first action is the delete and the last is the report.
  history_menu_ = new QMenu(ui_->History);
  history_menu_->setObjectName("HistoPopup");
  QAction* remove = history_menu_->addAction(QStringLiteral("&Supprimer"));
  remove->setObjectName("HistoPopupDeleteItem");
  connect(remove, &QAction::triggered, this, &LogPage::DeleteSelectedHistoryNode);
  QAction* report = history_menu_->addAction(QStringLiteral("Historique Html"));
  report->setObjectName("HistoPopupReportItem");
  connect(report, &QAction::triggered, this, &LogPage::WriteHistoryReport);
  connect(ui_->History, &QWidget::customContextMenuRequested, this, &LogPage::HistoryContextMenu);
  // The user's opening and closing of nodes is kept with the history.
  connect(ui_->History, &QTreeWidget::itemExpanded, this, [&ws](QTreeWidgetItem* item) {
    // The item's stored node number, not its place in the tree, names the history node whose state
    // is kept.
    ws.project().History.SetExpanded(item->data(0, kNodeRole).toInt(), true);
  });
  connect(ui_->History, &QTreeWidget::itemCollapsed, this, [&ws](QTreeWidgetItem* item) {
    ws.project().History.SetExpanded(item->data(0, kNodeRole).toInt(), false);
  });
  // The page shows the current session state as soon as it is built, before any change is
  // reported.
  ShowSession();
}

LogPage::~LogPage() = default;

void LogPage::ShowProject() {
  ShowProjectCounters();
  ShowHistory(true);
}

void LogPage::ShowSession() {
  const Workspace::SessionPage& page = form_.ws().Session();
  ui_->stSessionCount->setText(Q(page.Processed));
  ui_->StSessionTodo->setText(Q(page.Todo));
  ui_->stSessionSent->setText(Q(page.Sent));
  ui_->stSessionError->setText(Q(page.Errors));
  ui_->StSessionFiltered->setText(Q(page.Filtered));
  ui_->stSessionDouble->setText(Q(page.Doubles));
  ui_->stSessionUncertain->setText(Q(page.Uncertain));
  ui_->stSessionDeferred->setText(Q(page.Deferred));
  ui_->stEmail->setText(Q(page.Address));
  ui_->stAction->setText(Q(page.Action));
  // A maximum of 0 would turn the bar into a busy indicator.
  const int maximum = std::max(1, page.ProgressMax);
  ui_->Pb->setRange(0, maximum);
  // Clamping keeps the value inside the range. For example, ProgressMax 0 and Progress 3 give a
  // range of 0..1 and a value of 1, and a negative Progress shows as 0.
  ui_->Pb->setValue(std::clamp(page.Progress, 0, maximum));
  ui_->AbortBut->setEnabled(page.AbortEnabled);
  ui_->PauseBut->setEnabled(page.PauseEnabled);
  ui_->ResumeBut->setVisible(page.ResumeVisible);
  ShowProjectCounters();
  ShowHistory(false);
}

void LogPage::ShowProjectCounters() {
  const Project& project = form_.ws().project();
  ui_->stProjectSessions->setText(QString::number(project.Sessions));
  ui_->stProjectSent->setText(QString::number(project.SentCount));
  ui_->stProjectFiltered->setText(QString::number(project.Filtered));
  ui_->stProjectUncertain->setText(QString::number(project.Uncertain.size()));
}

// --- History -------------------------------------------------------------------------------

void LogPage::ShowHistory(bool force) {
  HistoryTree& history = form_.ws().project().History;
  // An unforced call with an unchanged node count leaves the tree alone, so a change that keeps
  // the count shows only on a forced call.
  if (!force && history.Count() == static_cast<int>(items_.size())) return;
  // Blocking the tree's signals keeps the setExpanded calls of the rebuild away from the
  // itemExpanded/itemCollapsed handlers. Because of this, the loop below writes the opened parents
  // into the history itself.
  const QSignalBlocker blocker(ui_->History);
  ui_->History->clear();
  // Slot i receives the item of node i as AddHistoryItems walks down from the top-level nodes.
  items_.assign(history.Count(), nullptr);
  for (int node : history.TopLevel()) AddHistoryItems(nullptr, node);
  // Forced rebuilds (a project shown, a node deleted) keep the stored open and closed states and
  // do not scroll. An empty history has no newest item.
  if (force || items_.empty()) return;
  // A session's events come into view as they are added: the newest node is the last one.
  QTreeWidgetItem* newest = items_.back();
  for (QTreeWidgetItem* parent = newest->parent(); parent; parent = parent->parent()) {
    parent->setExpanded(true);
    history.SetExpanded(parent->data(0, kNodeRole).toInt(), true);
  }
  ui_->History->scrollToItem(newest);
}

void LogPage::AddHistoryItems(QTreeWidgetItem* parent, int node) {
  const HistoryNode& entry = form_.ws().project().History.Node(node);
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui_->History);
  item->setText(0, Q(entry.text));
  item->setData(0, kNodeRole, node);
  items_[node] = item;
  for (int child : entry.children) AddHistoryItems(item, child);
  // The node's stored state is put on after its children are added, so the item already has them
  // when it opens.
  item->setExpanded(entry.expanded);
}

void LogPage::HistoryContextMenu(const QPoint& position) {
  QTreeWidgetItem* item = ui_->History->itemAt(position);
  // A right-click on an item makes it current, so the delete acts on that item. A click on empty
  // space keeps the old current item but disables the delete.
  if (item) ui_->History->setCurrentItem(item);
  history_menu_->actions().first()->setEnabled(item != nullptr);
  // The report needs at least one history node.
  history_menu_->actions().last()->setEnabled(!form_.ws().project().History.Empty());
  history_menu_->popup(ui_->History->viewport()->mapToGlobal(position));
}

void LogPage::DeleteSelectedHistoryNode() {
  const QTreeWidgetItem* item = ui_->History->currentItem();
  if (!item) return;
  form_.ws().DeleteHistoryNode(item->data(0, kNodeRole).toInt());
  // The rebuild is forced so that the tree does not open and scroll to the newest node, as an
  // unforced rebuild after a change of count would.
  ShowHistory(true);
}

void LogPage::WriteHistoryReport() { form_.ws().HistoryReport(true); }

}  // namespace tess::gui
