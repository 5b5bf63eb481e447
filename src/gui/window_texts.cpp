/*
 * Reads a window's translatable texts into a WindowText and writes them back, walking the object
 * tree for named widgets and actions. CaptionOf and SetCaption choose the text property by type in
 * the same order, so the caption written back is the one that was read. Hints are tool tips, or
 * status tips for actions. ApplyWindowText matches controls to components by object name, not by
 * position.
 */
#include "gui/window_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <optional>
#include <unordered_map>

namespace tess::gui {

namespace {

constexpr const char* kNoTranslate = "noTranslate";

bool IsNamed(const QObject* object) {
  const QString name = object->objectName();
  // Qt names its internal children with a "qt_" prefix; those children and unnamed objects are
  // never listed.
  return !name.isEmpty() && !name.startsWith("qt_");
}

// A dialog whose parent is this window is a window of its own; a menu is a popup of this one.
bool IsOtherWindow(const QObject* object) {
  const auto* widget = qobject_cast<const QWidget*>(object);
  return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

// Qt's own parts of a compound widget that escape the "qt_" prefix: a tab bar's scroll
// buttons ("ScrollLeftButton", "ScrollRightButton").
bool HasOnlyQtParts(const QObject* object) { return qobject_cast<const QTabBar*>(object); }

bool IsControl(const QObject* object) {
  return qobject_cast<const QWidget*>(object) || qobject_cast<const QAction*>(object);
}

void CollectControls(QObject* parent, std::vector<QObject*>& controls) {
  // Depth first, each parent before its children, which gives the object-tree order that
  // DescribeWindow lists.
  for (QObject* child : parent->children()) {
    if (IsOtherWindow(child)) continue;
    // A listed control is still searched, so a named group box comes out first, followed by the
    // named buttons inside it.
    if (IsNamed(child) && IsControl(child)) controls.push_back(child);
    // The tab bar's children are skipped, but the tab pages are still reached through the tab
    // widget's stack, which is a separate child.
    if (!HasOnlyQtParts(child)) CollectControls(child, controls);
  }
}

std::vector<QObject*> NamedControls(QWidget* window) {
  std::vector<QObject*> controls;
  CollectControls(window, controls);
  return controls;
}

// The tab widget that shows page as one of its tabs (the page's parent is the tab widget's
// internal stack).
QTabWidget* TabWidgetOf(QWidget* page) {
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  // A page of a plain QStackedWidget, whose parent is no tab widget, gives null and so has no
  // caption.
  return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

std::optional<QString> CaptionOf(QObject* control) {
  if (control->property(kNoTranslate).toBool()) return std::nullopt;
  if (auto* action = qobject_cast<QAction*>(control)) return action->text();
  // The casts go from specific to general: buttons, labels, group boxes and menus are also
  // QWidgets and would otherwise fall into the tab-page case.
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  if (auto* menu = qobject_cast<QMenu*>(control)) return menu->title();
  if (auto* widget = qobject_cast<QWidget*>(control)) {
    // Any other widget has no caption, only a hint; this is how edits and combos come out.
    if (QTabWidget* tabs = TabWidgetOf(widget)) return tabs->tabText(tabs->indexOf(widget));
  }
  return std::nullopt;
}

void SetCaption(QObject* control, const QString& caption) {
  if (auto* action = qobject_cast<QAction*>(control)) {
    action->setText(caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(caption);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(caption);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(caption);
  } else if (auto* menu = qobject_cast<QMenu*>(control)) {
    menu->setTitle(caption);
  } else if (auto* widget = qobject_cast<QWidget*>(control)) {
    if (QTabWidget* tabs = TabWidgetOf(widget)) tabs->setTabText(tabs->indexOf(widget), caption);
  }
}

QString HintOf(QObject* control) {
  if (auto* action = qobject_cast<QAction*>(control)) return action->statusTip();
  // IsControl has let only widgets and actions into the list, so anything that is not an action
  // here is a QWidget.
  return static_cast<QWidget*>(control)->toolTip();
}

void SetHint(QObject* control, const QString& hint) {
  if (auto* action = qobject_cast<QAction*>(control)) {
    action->setStatusTip(hint);
  } else {
    static_cast<QWidget*>(control)->setToolTip(hint);
  }
}

ComponentText DescribeControl(QObject* control) {
  ComponentText text;
  text.name = control->objectName().toStdString();
  if (std::optional<QString> caption = CaptionOf(control)) {
    text.caption = caption->toStdString();
    text.hasCaption = true;
  }
  text.hint = HintOf(control).toStdString();
  // Every control carries a hint, even an empty one, so applying a text whose hint is empty clears
  // the tool tip.
  text.hasHint = true;
  return text;
}

}  // namespace

WindowText DescribeWindow(QWidget* window) {
  WindowText text;
  text.name = window->objectName().toStdString();
  text.caption = window->windowTitle().toStdString();
  for (QObject* control : NamedControls(window)) {
    text.components.push_back(DescribeControl(control));
  }
  return text;
}

void ApplyWindowText(QWidget* window, const WindowText& text) {
  window->setWindowTitle(QString::fromStdString(text.caption));
  std::unordered_map<std::string, const ComponentText*> byName;
  for (const ComponentText& component : text.components)
    byName.try_emplace(component.name, &component);
  for (QObject* control : NamedControls(window)) {
    const auto found = byName.find(control->objectName().toStdString());
    if (found == byName.end()) continue;
    const ComponentText& component = *found->second;
    // A caption is set only where the control has one now, so a noTranslate control or an edit is
    // left alone even when the text has a caption for its name.
    if (component.hasCaption && CaptionOf(control)) {
      SetCaption(control, QString::fromStdString(component.caption));
    }
    if (component.hasHint) SetHint(control, QString::fromStdString(component.hint));
  }
}

void TranslateWindows(TLanguageStore& store, const std::vector<QWidget*>& windows) {
  for (QWidget* window : windows) {
    WindowText text = DescribeWindow(window);
    TranslateWindow(store, text);
    ApplyWindowText(window, text);
  }
}

bool WriteFormsIni(const std::vector<QWidget*>& windows, const std::string& path) {
  std::vector<WindowText> texts;
  for (QWidget* window : windows) texts.push_back(DescribeWindow(window));
  return WriteFormsTemplate(texts, path);
}

}  // namespace tess::gui
