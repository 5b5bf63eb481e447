// The recipients page: the file name, the grid of its first records, the buttons and the
// watch timer that notices when the file changes on disk.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace_observer.h"

namespace Ui {
class DestSheet;
}

namespace tess::gui {

class MainForm;

class DestPage : public QObject {
  Q_OBJECT

 public:
  DestPage(MainForm& form, QWidget* sheet);
  ~DestPage() override;

  // Shows the open project's values.
  void ShowProject();
  // Menu tag 111: chooses a recipients text file.
  void ChooseTextFile();
  // The file name, the buttons and the grid from the recipients file as it stands.
  void ShowRecipients();
  // The file watch, every 1,000 ms.
  QTimer& FilenameTimer() { return filename_timer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FilenameTimerTimer();
  void DestEditButClick();
  void FillGrid();
  int VisibleRows() const;
  std::vector<std::vector<std::string>> FirstRecords(int count);
  void FitColumns();

  MainForm& form_;
  std::unique_ptr<Ui::DestSheet> ui_;
  QTimer filename_timer_;

  // Shows a new recipients file; last, so that it stops watching first.
  class Observer : public WorkspaceObserver {
   public:
    explicit Observer(DestPage& page) : page_(page) {}
    void RecipientsChanged() override;

   private:
    DestPage& page_;
  };
  Observer observer_{*this};
};

}  // namespace tess::gui
