#include "gui/field_menus.h"

#include <QMenu>

#include "gui/main_form.h"

namespace tess::gui {

FieldMenus::FieldMenus(MainForm& form) : form_(form) {}

FieldMenus::~FieldMenus() = default;

void FieldMenus::Register(QMenu* menu, Insert insert) {
  entries_.push_back({menu, std::move(insert)});
  Rebuild();
}

void FieldMenus::Rebuild() {}

}  // namespace tess::gui
