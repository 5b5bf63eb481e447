/*
 * Carries out the RecentProjects flows. Every flow that could drop unsaved work calls CloseQuery
 * first, and a successful open or save-as ends in MakeCurrent. Every list change goes through
 * ListChanged, which marks the list for the destructor's write, cuts it to max_list_ and calls
 * OnListChanged. A handler that is not set makes its flow refuse or fail.
 */
#include "project/recent_projects.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/ini_file.h"

namespace tess {

RecentProjects::~RecentProjects() {
  if (list_touched_ && !IniFileName.empty()) WriteList();
}

void RecentProjects::SetMaxList(int count) {
  max_list_ = std::clamp(count, 0, kRecentListMax);
  Cut();
}

std::string RecentProjects::MenuCaption(int index) const {
  if (index < 0 || index >= static_cast<int>(list_.size())) return "";
  if (!AddShortcut) return list_[index];
  // Entries 0 to 8 get the digits 1 to 9, and the later ones get letters: index 9 gives "&A", and
  // index 34, the last allowed, gives "&Z".
  const char key = index < 9 ? static_cast<char>('1' + index) : static_cast<char>('A' + index - 9);
  return std::string("&") + key + " " + list_[index];
}

void RecentProjects::ReadList() {
  list_.clear();
  if (!IniFileName.empty()) {
    const IniFile ini(IniFileName);
    // Duplicates are found by exact text, so paths differing only in case both stay.
    std::unordered_set<std::string> seen;
    for (const std::string& key : ini.KeyNames(kRecentSection)) {
      std::string file = ini.ReadString(kRecentSection, key, "");
      if (!file.empty() && seen.insert(file).second) list_.push_back(std::move(file));
    }
  }
  std::erase_if(list_, [](const std::string& file) { return !FileExists(file); });
  // Marked even when nothing was read, so the destructor writes the list back whenever IniFileName
  // is set.
  list_touched_ = true;
  Cut();
  if (OnListChanged) OnListChanged();
}

bool RecentProjects::WriteList() {
  IniFile ini(IniFileName);
  ini.BeginUpdate();
  // Erasing first removes stale keys: a list cut from 5 entries to 3 would otherwise keep File3
  // and File4.
  ini.EraseSection(kRecentSection);
  for (size_t i = 0; i < list_.size(); ++i) {
    ini.WriteString(kRecentSection, "File" + std::to_string(i), list_[i]);
  }
  return ini.EndUpdate();
}

void RecentProjects::AddToList(const std::string& file) {
  auto found = std::find(list_.begin(), list_.end(), file);
  if (found != list_.end()) {
    // A file already listed, with MoveToTop off, changes nothing and sends no notice.
    if (!MoveToTop) return;
    list_.erase(found);
  }
  list_.insert(list_.begin(), file);
  ListChanged();
}

void RecentProjects::RemoveFromList(const std::string& file) {
  auto found = std::find(list_.begin(), list_.end(), file);
  if (found == list_.end()) return;
  list_.erase(found);
  ListChanged();
}

void RecentProjects::MakeCurrent(const std::string& file) {
  file_name_ = file;
  dirty_ = false;
  untitled_ = false;
  AddToList(file);
  if (mruNewFormCaption) mruNewFormCaption(file_name_);
}

void RecentProjects::Cut() {
  if (list_.size() > static_cast<size_t>(max_list_)) list_.resize(static_cast<size_t>(max_list_));
}

void RecentProjects::ListChanged() {
  list_touched_ = true;
  Cut();
  if (OnListChanged) OnListChanged();
}

void RecentProjects::Start() {
  ReadList();
  if (LoadNewOnStart) New();
}

bool RecentProjects::CloseQuery() {
  if (!dirty_) return true;
  // With no handler the answer counts as Cancel, so a dirty project then cannot be closed.
  const int answer = mruSaveQuery ? mruSaveQuery(file_name_) : mrCancel;
  if (answer == mrNo) return true;
  if (answer != mrYes) return false;
  return Save();
}

bool RecentProjects::New() {
  if (!CloseQuery()) return false;
  if (!mruNew || !mruNew()) return false;
  file_name_ = DefaultFileName;
  untitled_ = true;
  dirty_ = false;
  if (mruNewFormCaption) mruNewFormCaption(file_name_);
  return true;
}

bool RecentProjects::OpenExisting(const std::string& file) {
  if (!FileExists(file)) {
    if (mruNotFound) mruNotFound(file);
    RemoveFromList(file);
    return false;
  }
  if (!mruOpen || !mruOpen(file)) return false;
  MakeCurrent(file);
  return true;
}

bool RecentProjects::Open(const std::string& file) {
  if (!CloseQuery()) return false;
  return OpenExisting(file);
}

bool RecentProjects::OpenDialog() {
  if (!CloseQuery()) return false;
  const std::string file = ChooseOpenFile ? ChooseOpenFile() : std::string();
  if (file.empty()) return false;
  return OpenExisting(file);
}

bool RecentProjects::Save() {
  if (untitled_) return SaveAs();
  if (!mruSave || !mruSave(file_name_)) return false;
  dirty_ = false;
  return true;
}

bool RecentProjects::SaveAs() {
  const std::string file = ChooseSaveFile ? ChooseSaveFile(file_name_) : std::string();
  // Set on every call, so it reports only the latest dialog.
  save_as_cancelled_ = file.empty();
  if (save_as_cancelled_) return false;
  if (!mruSave || !mruSave(file)) return false;
  MakeCurrent(file);
  return true;
}

}  // namespace tess
