// The filters page: the blacklist's addresses and domains. The blacklist is opened when the
// page first shows, or when one of its commands runs, never at the window's creation.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

namespace Ui {
class FilterSheet;
}

namespace tess::gui {

class MainForm;
class BlackGridModel;

class FilterPage : public QObject {
  Q_OBJECT

 public:
  FilterPage(MainForm& form, QWidget* sheet);
  ~FilterPage() override;

  // Shows the open project's values.
  void ShowProject();
  void ImportFile();  // tag 31
  void ClearAll();    // tag 32
  void ExportFile();

  // The grid and the domain list from the blacklist, which is opened first if need be.
  void ShowBlacklist();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MainPageChanged(int page);
  // Opens the blacklist at the page's first need of it and ties the grid to it.
  void OpenBlacklist();
  void RefreshGrid();
  void FitGridColumns();
  void SelectGridRow(int row);
  void ShowTimerLabel();
  void ShowDomains();
  void BlackAddButClick();
  void BlackSearchButClick();
  void BlackListDeleteButClick();
  void BlackDomAddButClick();
  void BlackDomDelButClick();
  void BlackDomDelAllButClick();

  MainForm& form_;
  std::unique_ptr<Ui::FilterSheet> ui_;
  BlackGridModel* grid_model_ = nullptr;
  QTimer label_timer_;
  bool shown_ = false;  // the blacklist was opened for the page
};

}  // namespace tess::gui
