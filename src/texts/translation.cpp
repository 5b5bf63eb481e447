/*
 * Copies translated captions and hints from the language store into window descriptions, and
 * writes the texts those descriptions hold into an INI template. Both directions use the window
 * name as section or record, the component name as caption key and "hint_" plus the name as hint
 * key.
 */
#include "texts/translation.h"

#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "texts/language_store.h"

namespace tess {

namespace {

constexpr std::string_view kHintPrefix = "hint_";

// Menu separators have "-" as caption: nothing to translate there.
bool WorthWriting(const std::string& text) { return !text.empty() && text != "-"; }

}  // namespace

void TranslateWindow(TLanguageStore& store, WindowText& window) {
  if (!store.IsOpen() || window.name.empty()) return;
  NameValueLines lines(store.ReadRecord(window.name));
  if (lines.Entries().empty()) return;
  if (const std::string* caption = lines.Find(window.name)) window.caption = *caption;
  for (ComponentText& component : window.components) {
    if (component.name.empty()) continue;
    if (component.hasCaption) {
      // Only a key that is found overwrites a text; a missing line leaves the built-in caption in
      // place.
      if (const std::string* caption = lines.Find(component.name)) component.caption = *caption;
    }
    if (component.hasHint) {
      std::string key = std::string(kHintPrefix) + component.name;
      if (const std::string* hint = lines.Find(key)) component.hint = *hint;
    }
  }
}

void TranslateAllWindows(TLanguageStore& store, std::vector<WindowText>& windows) {
  for (WindowText& window : windows) TranslateWindow(store, window);
}

bool WriteFormsTemplate(const std::vector<WindowText>& windows, const std::string& path) {
  IniFile ini(path);
  ini.BeginUpdate();
  for (const WindowText& window : windows) {
    if (window.name.empty()) continue;
    if (WorthWriting(window.caption)) ini.WriteString(window.name, window.name, window.caption);
    for (const ComponentText& component : window.components) {
      if (component.name.empty() || !component.hasCaption) continue;
      if (WorthWriting(component.caption)) {
        ini.WriteString(window.name, component.name, component.caption);
      }
      if (WorthWriting(component.hint)) {
        ini.WriteString(window.name, std::string(kHintPrefix) + component.name, component.hint);
      }
    }
  }
  // The version entry is written on every call, after all windows, into its own section.
  ini.WriteString("Tessaline", "Version", "P" + std::string(keys::kVersionValue));
  // The writes sit between BeginUpdate and EndUpdate, and EndUpdate's result is what tells the
  // caller whether the file was written.
  return ini.EndUpdate();
}

}  // namespace tess
