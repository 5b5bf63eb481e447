// The filters page: the blacklist's addresses and domains.
#pragma once

#include <QObject>
#include <memory>

namespace Ui {
class FilterSheet;
}

namespace tess::gui {

class MainForm;

class FilterPage : public QObject {
  Q_OBJECT

 public:
  FilterPage(MainForm& form, QWidget* sheet);
  ~FilterPage() override;

  // Shows the open project's values.
  void ShowProject();
  void ImportFile();  // tag 31
  void ClearAll();    // tag 32

 private:
  MainForm& form_;
  std::unique_ptr<Ui::FilterSheet> ui_;
};

}  // namespace tess::gui
