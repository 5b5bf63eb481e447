// RecentProjects: the recent-projects manager. It holds the current project file's name, the
// dirty and untitled flags and the recent list (most recent first, kept in "projects.ini"),
// and runs the new / open / save / save-as / close steps that do not depend on what a project
// is. What does depend on it, and every message box and file dialog, comes from the handlers
// the owner (the Workspace) sets. A handler left empty answers "no" / failure / cancel.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tess {

inline constexpr int kRecentListMax = 35;
inline constexpr char kRecentSection[] = "RecentFiles";

class RecentProjects {
 public:
  RecentProjects() = default;
  // Writes the recent list back (WriteList) when it was read or changed.
  ~RecentProjects();
  RecentProjects(const RecentProjects&) = delete;
  RecentProjects& operator=(const RecentProjects&) = delete;

  // --- Properties --------------------------------------------------------------------------
  std::string IniFileName;      // "projects.ini" in the application folder
  bool AddShortcut = false;     // captions "&1 path"... instead of the plain paths
  bool MoveToTop = true;        // an opened entry moves to the top of the list
  bool LoadNewOnStart = false;  // Start() runs New()
  std::string DefaultFileName;  // the name a new project gets
  int MaxList() const { return max_list_; }
  void SetMaxList(int count);  // clamped to 0..35; the list is cut at once

  // --- Handlers ----------------------------------------------------------------------------
  std::function<bool()> mruNew;                          // puts a new project in place
  std::function<bool(const std::string& file)> mruOpen;  // loads file
  std::function<bool(const std::string& file)> mruSave;  // saves the project as file
  // Asks whether to save the changes of file: mrYes, mrNo or mrCancel (host.h).
  std::function<int(const std::string& file)> mruSaveQuery;
  std::function<void(const std::string& file)> mruNotFound;
  std::function<void(const std::string& file)> mruNewFormCaption;
  // The file dialogs: the chosen file, "" when cancelled.
  std::function<std::string()> ChooseOpenFile;
  std::function<std::string(const std::string& current)> ChooseSaveFile;
  // Called after every change of the recent list (to rebuild the menu).
  std::function<void()> OnListChanged;

  // --- State ---------------------------------------------------------------------------------
  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string file) { file_name_ = std::move(file); }
  bool Dirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  bool Untitled() const { return untitled_; }
  void SetUntitled(bool untitled) { untitled_ = untitled; }
  // The last save-as dialog was cancelled.
  bool SaveAsCancelled() const { return save_as_cancelled_; }

  // --- Recent list ---------------------------------------------------------------------------
  const std::vector<std::string>& RecentList() const { return list_; }
  // The text of entry index: its path, with "&1 ".."&9 ", "&A ".."&Z " in front when
  // AddShortcut.
  std::string MenuCaption(int index) const;
  // Reads the list from IniFileName (the "FileN" values in file order, duplicates skipped),
  // drops the entries whose files do not exist, and cuts it to MaxList.
  void ReadList();
  // Erases the "RecentFiles" section, then writes "File0".. in list order. False when the file
  // could not be written.
  bool WriteList();
  // Puts file at the top (moving it there when listed, unless MoveToTop is false and it is
  // listed already), then cuts the list to MaxList.
  void AddToList(const std::string& file);
  void RemoveFromList(const std::string& file);

  // --- Flows ---------------------------------------------------------------------------------
  // Reads the list; with LoadNewOnStart, runs New().
  void Start();
  // True when the current project may be closed: a clean project may; otherwise mruSaveQuery
  // decides: Cancel refuses, No allows, Yes saves (Save()) and allows only when that worked.
  bool CloseQuery();
  // After CloseQuery: mruNew, then the default name, untitled, clean, caption. False (and
  // nothing changed) when the query refused or mruNew failed.
  bool New();
  // After CloseQuery: a missing file gives mruNotFound and leaves the list; otherwise mruOpen,
  // and on success the file is current, clean, titled and at the top of the list.
  bool Open(const std::string& file);
  // After CloseQuery: ChooseOpenFile, then as Open without a second query.
  bool OpenDialog();
  // Untitled: SaveAs(); otherwise mruSave(FileName()) and on success clean.
  bool Save();
  // ChooseSaveFile(FileName()); a cancelled dialog changes nothing. Then mruSave(file) and on
  // success the file is current, clean, titled, at the top of the list, and the caption shown.
  bool SaveAs();

 private:
  bool OpenExisting(const std::string& file);
  // The file just opened or saved becomes the current, clean, titled project, at the top of
  // the list, and the caption shows it.
  void MakeCurrent(const std::string& file);
  void Cut();
  void ListChanged();

  int max_list_ = 10;
  std::string file_name_;
  bool dirty_ = false;
  bool untitled_ = false;
  bool save_as_cancelled_ = false;
  bool list_touched_ = false;
  std::vector<std::string> list_;
};

}  // namespace tess
