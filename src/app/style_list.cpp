/*
 * Keeps the list of text styles a user can pick: entry 0 is the default style, named by the
 * "qsDefault" text, followed by the ".sty" files of the styles folder in name order. Refill
 * rebuilds the list and selects entry 0, and every selection records the current file's identity
 * so CurrentFileChanged can report later edits made outside the list. New and duplicated styles
 * get the first free User file, are handed to the caller's editor, and are selected once the list
 * is refilled.
 */
#include "app/style_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "content/style_file.h"
#include "texts/message_dialogs.h"
#include "util/format.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::string_view kStyleExtension = ".sty";

std::string WithSlash(std::string folder) {
  // An empty folder stays empty rather than becoming "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The name a ".sty" file shows in the list, "" for any other file.
std::string StyleNameOfFile(const std::string& fileName) {
  // A bare ".sty" names nothing; the extension test ignores ASCII case, so "Letter.STY" lists as
  // "Letter".
  if (fileName.size() <= kStyleExtension.size()) return {};
  const std::string_view extension(fileName.data() + fileName.size() - kStyleExtension.size(),
                                   kStyleExtension.size());
  if (!SameTextNoCase(extension, kStyleExtension)) return {};
  return fileName.substr(0, fileName.size() - kStyleExtension.size());
}

bool ByNameIgnoringCase(const StyleEntry& a, const StyleEntry& b) {
  const std::string left = LowerAscii(a.name);
  const std::string right = LowerAscii(b.name);
  // Names equal apart from case fall back on the exact comparison, so "Abc" sorts before "abc" and
  // the order is total.
  return left != right ? left < right : a.name < b.name;
}

std::vector<StyleEntry> StyleFilesOf(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<StyleEntry> files;
  std::error_code error;
  // A folder that cannot be read, or an error midway, ends the listing quietly with the files
  // found so far.
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string fileName = it->path().filename().string();
    std::string name = StyleNameOfFile(fileName);
    if (!name.empty()) files.push_back({std::move(name), folder + fileName});
  }
  std::sort(files.begin(), files.end(), ByNameIgnoringCase);
  return files;
}

}  // namespace

std::string NewStyleFileText() {
  std::string text;
  for (const auto& style : kStyles) {
    text += "[" + std::string(style.name) + "]\r\n";
    text += std::string(style.default_template) + "\r\n";
  }
  return text;
}

std::string FreeUserStyleFile(const std::string& stylesFolder) {
  const std::string folder = WithSlash(stylesFolder);
  // Counts up from 1 and returns the first User file name that does not exist yet.
  for (unsigned number = 1;; ++number) {
    std::string path = folder + Format("User%.2u.sty", {number});
    if (!FileExists(path)) return path;
  }
}

StyleList::StyleList(std::string stylesFolder, TextLookup lookup)
    : folder_(WithSlash(std::move(stylesFolder))), lookup_(std::move(lookup)) {
  Refill();
}

void StyleList::Refill() {
  const std::string defaultName = lookup_("qsDefault");
  // Entry 0 is listed even when its file is missing, in which case CurrentFile gives "".
  entries_ = {{defaultName, folder_ + defaultName + std::string(kStyleExtension)}};
  for (StyleEntry& entry : StyleFilesOf(folder_)) entries_.push_back(std::move(entry));
  Select(0);
}

void StyleList::Select(int index) {
  const bool inRange = index >= 0 && index < static_cast<int>(entries_.size());
  // An index outside the list selects the default entry instead.
  current_ = inRange ? index : 0;
  RecordCurrentFile();
}

void StyleList::SelectByPath(const std::string& stylePath) {
  const std::string name = StyleNameOfFile(FileNameOf(stylePath));
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const StyleEntry& entry) { return entry.name == name; });
  // Matches on the style name alone, case kept and folder ignored; an unknown or non-style path
  // selects the default.
  Select(found == entries_.end() || name.empty() ? 0 : static_cast<int>(found - entries_.begin()));
}

std::string StyleList::CurrentFile() const {
  const std::string& path = CurrentEntry().path;
  return FileExists(path) ? path : std::string();
}

// The default entry can never be modified or deleted through this test.
bool StyleList::CanModify() const { return current_ > 0 && FileExists(CurrentEntry().path); }

bool StyleList::NewStyle(const EditStyle& edit) { return AddStyle(NewStyleFileText(), edit); }

bool StyleList::DuplicateStyle(const EditStyle& edit) {
  std::string text;
  // A current style without a file is duplicated as an empty file.
  if (FileExists(CurrentEntry().path)) {
    auto bytes = ReadWholeFile(CurrentEntry().path);
    // An empty copy of a style that exists would silently lose its templates.
    if (!bytes) return false;
    text = std::move(*bytes);
  }
  return AddStyle(text, edit);
}

bool StyleList::ModifyStyle(const EditStyle& edit) const {
  return CanModify() && edit(CurrentEntry().path);
}

bool StyleList::DeleteStyle(const AskUser& ask) {
  if (!CanDelete()) return false;
  const std::string text = Format(lookup_("qsDeleteStyleWarning"), {CurrentEntry().name});
  if (ask(text, lookup_("qsDeleteStyleCaption"), mbOK | mbCancel) == mrCancel) return false;
  const bool removed = RemoveFile(CurrentEntry().path);
  // The list is refilled even when the removal failed, which moves the selection back to the
  // default.
  Refill();
  return removed;
}

bool StyleList::DeleteStyle(Host& host, bool batchRunning) {
  return DeleteStyle([&](const std::string& text, const std::string& title, int buttons) {
    return MessageDialog(host, batchRunning, text, title, buttons);
  });
}

bool StyleList::CurrentFileChanged() {
  const auto now = IdentityOf(CurrentEntry().path);
  // A file that cannot be identified counts as unchanged and keeps the older record, so each
  // change is reported once.
  if (!now || now == recorded_) return false;
  recorded_ = now;
  return true;
}

bool StyleList::AddStyle(const std::string& text, const EditStyle& edit) {
  CreateFolders(folder_);
  const std::string path = FreeUserStyleFile(folder_);
  if (!WriteFileAtomically(path, text)) return false;
  // A refused edit removes the file just written, so no unused User style is left behind.
  if (!edit(path)) {
    RemoveFile(path);
    return false;
  }
  Refill();
  Select(IndexOfPath(path));
  return true;
}

int StyleList::IndexOfPath(const std::string& path) const {
  // Starts after the default entry; a path not found gives 0, the default.
  for (size_t i = 1; i < entries_.size(); ++i) {
    if (entries_[i].path == path) return static_cast<int>(i);
  }
  return 0;
}

void StyleList::RecordCurrentFile() { recorded_ = IdentityOf(CurrentEntry().path); }

}  // namespace tess
