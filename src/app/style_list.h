// The style list of the text-to-HTML converter, without its widgets: the entries (the built-in
// default first, then the style files of the styles folder), the current entry and its file,
// the commands "Nouveau", "Dupliquer", "Supprimer" and "Modifier", and the check behind the
// live reload of the current style file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "platform/files.h"
#include "platform/host.h"

namespace tess {

struct StyleEntry {
  std::string name;  // what the list shows: the file name without ".sty"
  std::string path;  // the entry's style file, which may not exist (the default's)
};

// The text of a style file made by "Nouveau": every style in table order, its header and its
// built-in template as one line (an empty line for the styles without one), CR LF line ends.
std::string NewStyleFileText();

// "User" + the smallest number from 1, two digits at least, whose ".sty" file does not exist
// in the folder: "User01.sty", "User02.sty"... (the full path).
std::string FreeUserStyleFile(const std::string& stylesFolder);

class StyleList {
 public:
  // Opens the style editor on a file and tells whether the user confirmed it.
  using EditStyle = std::function<bool(const std::string& path)>;
  // Shows a message box (text, title, MessageButtons) and returns its ModalResult.
  using AskUser =
      std::function<int(const std::string& text, const std::string& title, int buttons)>;

  // stylesFolder: the Styles path of the settings (a "/" is added when it lacks one); lookup
  // gives the texts of "qsDefault" and of the deletion question.
  StyleList(std::string stylesFolder, TextLookup lookup);

  // Reads the folder again: the default, named by "qsDefault" and kept in the file of that
  // name, then the ".sty" files sorted by name (ASCII case ignored). Selects the first entry.
  void Refill();

  const std::vector<StyleEntry>& entries() const { return entries_; }
  int current() const { return current_; }
  const StyleEntry& CurrentEntry() const { return entries_[static_cast<size_t>(current_)]; }

  // Makes an entry current and records its file's state for the live reload. An index out of
  // range selects the first entry.
  void Select(int index);
  // The entry whose name is the file name of stylePath without ".sty", else the first.
  void SelectByPath(const std::string& stylePath);

  // The file to load for the current entry: its path when the file exists, else "" (every
  // template then comes from the built-in defaults).
  std::string CurrentFile() const;

  // "Modifier" and "Supprimer" apply to an existing file of any entry but the first.
  bool CanModify() const;
  bool CanDelete() const { return CanModify(); }

  // "Nouveau": a new "UserNN.sty" holding every style's default template, opened with edit;
  // confirmed, the list is refilled with it selected; cancelled, the file is deleted. False
  // when the file could not be written or the editor was cancelled.
  bool NewStyle(const EditStyle& edit);
  // "Dupliquer": the same with a copy of the current file (an empty file when the current
  // entry has none). False also when the current file exists but cannot be read.
  bool DuplicateStyle(const EditStyle& edit);
  // "Modifier": the editor on the current file when CanModify; true when confirmed.
  bool ModifyStyle(const EditStyle& edit) const;

  // "Supprimer": asks qsDeleteStyleWarning (with the style's name) under qsDeleteStyleCaption,
  // OK and Cancel; unless the answer is Cancel, deletes the file, refills the list and selects
  // the first entry. True when the file was deleted.
  bool DeleteStyle(const AskUser& ask);
  bool DeleteStyle(Host& host, bool batchRunning);

  // The timer's check (every 500 ms while the converter is active): true when the current file
  // exists and has changed since it was last recorded, and then records it again, so that one
  // change is reported once.
  bool CurrentFileChanged();

 private:
  bool AddStyle(const std::string& text, const EditStyle& edit);
  int IndexOfPath(const std::string& path) const;
  void RecordCurrentFile();

  std::string folder_;
  TextLookup lookup_;
  std::vector<StyleEntry> entries_;
  int current_ = 0;
  std::optional<FileIdentity> recorded_;
};

}  // namespace tess
