// The follow-up page: the session's counters, the progress, the history tree.
#pragma once

#include <QObject>
#include <memory>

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

  // Shows the open project's values.
  void ShowProject();
  // A value of the session page changed.
  void ShowSession();

 private:
  MainForm& form_;
  std::unique_ptr<Ui::LogSheet> ui_;
};

}  // namespace tess::gui
