// Translating windows from the language store, and the template of their built-in texts.
//
// The GUI describes each window by name (the form name without its leading "T": MainForm,
// DestForm, msgform...) with the captions and hints of its named components; these functions
// never touch a widget.
#pragma once

#include <string>
#include <vector>

namespace tess {

class TLanguageStore;

struct ComponentText {
  std::string name;
  std::string caption;
  bool hasCaption = false;
  std::string hint;
  bool hasHint = false;
};

struct WindowText {
  std::string name;
  std::string caption;
  std::vector<ComponentText> components;
};

// Reads the store's record named after the window and sets, from its name=value lines: the
// window's caption from the line named after the window; each named component's caption (when
// it has one) from the line of its name, and its hint (when it has one) from "hint_" + name.
// Values are used as stored. Nothing changes when the store is closed or has no such record.
void TranslateWindow(TLanguageStore& store, WindowText& window);
// TranslateWindow for every window, in the given (creation) order.
void TranslateAllWindows(TLanguageStore& store, std::vector<WindowText>& windows);

// Writes into the INI file at path, for every window, a section of its name holding: the key
// of its name with its caption; for each component that has a caption, the key of its name
// with that caption and "hint_" + name with its hint. Empty texts and "-" are not written.
// Then section "Tessaline", key "Version", value "P1.15b". Existing keys are overwritten,
// others kept. False when the file could not be written.
bool WriteFormsTemplate(const std::vector<WindowText>& windows, const std::string& path);

}  // namespace tess
