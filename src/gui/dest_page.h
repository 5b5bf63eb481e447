// The recipients page: the file name, the grid of its first records, the watch timer.
#pragma once

#include <QObject>
#include <memory>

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

 private:
  MainForm& form_;
  std::unique_ptr<Ui::DestSheet> ui_;
};

}  // namespace tess::gui
