// The personalisation field menus: every place that offers the recipients file's fields
// registers its menu here, and the menus are filled again whenever the recipients file
// changes. Choosing an entry hands its field, written in braces, to the place's insert call.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QMenu;

namespace tess::gui {

class MainForm;

class FieldMenus : public QObject {
  Q_OBJECT

 public:
  explicit FieldMenus(MainForm& form);
  ~FieldMenus() override;

  using Insert = std::function<void(const QString& field)>;
  // Adds menu to the menus kept filled; insert receives "{Name}" when an entry is chosen.
  void Register(QMenu* menu, Insert insert);
  // Fills every registered menu from the recipients file's fields.
  void Rebuild();

 private:
  struct Entry {
    QPointer<QMenu> menu;
    Insert insert;
  };
  MainForm& form_;
  std::vector<Entry> entries_;
};

}  // namespace tess::gui
