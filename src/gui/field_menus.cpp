#include "gui/field_menus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "gui/main_form.h"
#include "gui/qt_text.h"

namespace tess::gui {

namespace {

// One entry per field of the recipients file: its caption shows the first record's value, its
// hint (what the entry inserts) is the field in braces.
struct FieldEntry {
  QString caption;
  QString field;
};

std::vector<FieldEntry> FieldEntries(const RecipientsFile& recipients) {
  std::vector<FieldEntry> entries;
  if (recipients.FileName().empty()) return entries;
  const std::vector<std::string>& samples = recipients.SampleValues();
  for (int i = 0; i < recipients.FieldCount(); ++i) {
    const QString field = "{" + Q(recipients.FieldName(i)) + "}";
    const QString sample = i < static_cast<int>(samples.size()) ? Q(samples[i]) : QString();
    QString caption = field + " = " + sample;
    caption.replace('&', "&&");  // an "&" in a value is no mnemonic
    entries.push_back({caption, field});
  }
  return entries;
}

}  // namespace

FieldMenus::FieldMenus(MainForm& form) : form_(form) {}

FieldMenus::~FieldMenus() = default;

void FieldMenus::Register(QMenu* menu, Insert insert) {
  entries_.push_back({menu, std::move(insert)});
  Rebuild();
}

void FieldMenus::Rebuild() {
  std::erase_if(entries_, [](const Entry& entry) { return entry.menu.isNull(); });
  const std::vector<FieldEntry> fields = FieldEntries(form_.ws().recipients());
  for (const Entry& entry : entries_) {
    entry.menu->clear();
    for (const FieldEntry& field : fields) {
      QAction* item = entry.menu->addAction(field.caption);
      item->setStatusTip(field.field);
      item->setData(field.field);
      const Insert insert = entry.insert;
      const QString text = field.field;
      connect(item, &QAction::triggered, entry.menu, [insert, text] {
        if (insert) insert(text);
      });
    }
    // A sub-menu without fields would open empty.
    entry.menu->menuAction()->setEnabled(!fields.empty());
  }
}

}  // namespace tess::gui
