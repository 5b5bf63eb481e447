// The follow-up page: the session's counters, the progress and the session buttons, the
// project's counters, and the history tree with its menu and its HTML report.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

class QMenu;
class QPoint;
class QTreeWidgetItem;

namespace Ui {
class LogSheet;
}

namespace tess::gui {

class MainForm;

class LogPage : public QObject {
  Q_OBJECT

 public:
  LogPage(MainForm& form, QWidget* sheet);
  ~LogPage() override;

  // Shows the open project's counters and history.
  void ShowProject();
  // A value of the session page changed; the project's counters and history follow a session
  // as it runs.
  void ShowSession();

 private:
  void ShowProjectCounters();
  // Fills the tree again when the history's node count changed (or always with force); the
  // nodes the user opened stay open, and a session's newest event comes into view.
  void ShowHistory(bool force);
  void AddHistoryItems(QTreeWidgetItem* parent, int node);
  void HistoryContextMenu(const QPoint& position);
  void DeleteSelectedHistoryNode();
  void WriteHistoryReport();

  MainForm& form_;
  std::unique_ptr<Ui::LogSheet> ui_;
  QMenu* history_menu_ = nullptr;
  std::vector<QTreeWidgetItem*> items_;  // by history node
};

}  // namespace tess::gui
