/*
 * Builds a project's session history tree and moves it between memory, text and the project store.
 * HistoryTree keeps its nodes in one vector, linked by parent, child and top-level index lists. It
 * remembers the current day and session nodes, so successive events share them until
 * ForgetCurrent, Clear, a change of day or their deletion. Text and SetText turn the tree into
 * tab-indented lines and back; the block functions store that text with the counters and session
 * settings, and WriteHistory does so in a store opened on the file.
 */
#include "project/history.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/files.h"
#include "project/project.h"
#include "project/project_file.h"
#include "store/qdb.h"
#include "util/text_tools.h"

namespace tess {

namespace {

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string TimeText(const LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

// The session caption is a language text; only its first "%s" is an argument.
std::string FormatOne(std::string_view format, std::string_view argument) {
  // Any later "%s" stays as written, and a format without one is returned unchanged: "Session %s"
  // with "09:05:00" gives "Session 09:05:00".
  size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  std::string text(format.substr(0, at));
  text += argument;
  text += format.substr(at + 2);
  return text;
}

}  // namespace

std::string HistoryDayText(const LocalDateTime& t, const TimeNames& names) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", t.year);
  return names.DayName(t.weekday) + " " + TwoDigits(t.day) + " " + names.MonthName(t.month) + " " +
         year;
}

void HistoryTree::Clear() {
  nodes_.clear();
  top_.clear();
  ForgetCurrent();
}

void HistoryTree::ForgetCurrent() {
  day_ = -1;
  session_ = -1;
}

void HistoryTree::DeleteNode(int index) {
  if (index < 0 || index >= Count()) return;
  // Mark the subtree without recursion (a tree read from a file may be as deep as it is long),
  // then renumber the survivors in one pass.
  std::vector<bool> removed(nodes_.size(), false);
  std::vector<int> pending{index};
  while (!pending.empty()) {
    const int at = pending.back();
    pending.pop_back();
    removed[at] = true;
    for (int child : nodes_[at].children) pending.push_back(child);
  }
  // renumbered maps each old index to its new one, or to -1 for a removed node. Deleting node 1 of
  // root 0, day 1, session 2, event 3 gives 0, -1, -1, -1, so the root's child list becomes empty
  // and a current day 1 becomes -1.
  std::vector<int> renumbered(nodes_.size(), -1);
  std::vector<HistoryNode> kept;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (removed[i]) continue;
    renumbered[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(nodes_[i]));
  }
  auto remap = [&](std::vector<int>& list) {
    std::vector<int> out;
    out.reserve(list.size());
    for (int old : list) {
      if (renumbered[old] >= 0) out.push_back(renumbered[old]);
    }
    list = std::move(out);
  };
  for (HistoryNode& node : kept) {
    if (node.parent >= 0) node.parent = renumbered[node.parent];
    remap(node.children);
  }
  remap(top_);
  day_ = day_ < 0 ? -1 : renumbered[day_];
  session_ = session_ < 0 ? -1 : renumbered[session_];
  nodes_ = std::move(kept);
}

int HistoryTree::AddNode(int parent, std::string text) {
  const int index = Count();
  HistoryNode node;
  node.text = std::move(text);
  node.parent = parent;
  // The index is taken before the push, and the parent is indexed again afterwards rather than
  // held by reference, since push_back may move the vector's elements.
  node.level = parent < 0 ? 0 : nodes_[parent].level + 1;
  nodes_.push_back(std::move(node));
  if (parent < 0) {
    top_.push_back(index);
  } else {
    nodes_[parent].children.push_back(index);
  }
  return index;
}

int HistoryTree::FindChild(int parent, std::string_view text) const {
  for (int child : nodes_[parent].children) {
    if (nodes_[child].text == text) return child;
  }
  return -1;
}

void HistoryTree::AddEvent(std::string_view text, const HistoryContext& context) {
  const TimeNames& names = context.names ? *context.names : UserTimeNames();
  if (Empty()) AddNode(-1, context.rootCaption);
  // The root is the first top-level node, even when text read by SetText gave several.
  const int root = top_.front();
  const std::string today = HistoryDayText(context.now, names);
  // The current day node is reused while its text matches today's; otherwise the root's first
  // child with that text, or a new one, is taken. The session is forgotten only when that is a
  // different node: an event at 00:01 after one at 23:59 opens a new day with a new session under
  // it.
  if (day_ < 0 || nodes_[day_].text != today) {
    int day = FindChild(root, today);
    if (day < 0) day = AddNode(root, today);
    if (day != day_) session_ = -1;
    day_ = day;
  }
  if (session_ < 0) {
    session_ = AddNode(day_, FormatOne(context.sessionFormat, TimeText(context.now)));
  }
  if (!text.empty()) AddNode(session_, std::string(text));
  nodes_[session_].expanded = true;
}

std::string HistoryTree::Text() const {
  std::string text;
  // Depth-first without recursion: a history read from a file may be as deep as it is long.
  std::vector<std::pair<int, size_t>> stack;
  for (int top : top_) {
    stack.emplace_back(top, 0);
    while (!stack.empty()) {
      // Each entry holds a node and the next child to visit. A node's line is written when it is
      // first reached, so a parent precedes its children, and its indent comes from its stored
      // level.
      auto& [index, next_child] = stack.back();
      const HistoryNode& node = nodes_[index];
      if (next_child == 0) {
        text.append(static_cast<size_t>(node.level), '\t');
        text += node.text;
        text += "\r\n";
      }
      if (next_child < node.children.size()) {
        const int child = node.children[next_child++];
        stack.emplace_back(child, 0);
      } else {
        stack.pop_back();
      }
    }
  }
  return text;
}

bool HistoryTree::SetText(std::string_view text) {
  Clear();
  int last = -1;
  for (std::string_view line : TextLines(text)) {
    // Tabs and spaces count alike, one level each, and are not kept in the node text.
    size_t indent = 0;
    while (indent < line.size() && (line[indent] == '\t' || line[indent] == ' ')) ++indent;
    std::string node_text(line.substr(indent));
    if (last < 0) {
      last = AddNode(-1, std::move(node_text));
      continue;
    }
    const size_t previous = static_cast<size_t>(nodes_[last].level);
    if (indent > previous + 1) return false;
    if (indent == previous + 1) {
      last = AddNode(last, std::move(node_text));
      continue;
    }
    // A line at the same or a shallower level climbs from the last node to its ancestor at that
    // level and becomes that ancestor's next sibling. After levels 0, 1, 2, a line indented once
    // is added under the root; an unindented one gets parent -1 and is a new top-level node.
    int sibling = last;
    while (static_cast<size_t>(nodes_[sibling].level) > indent) sibling = nodes_[sibling].parent;
    last = AddNode(nodes_[sibling].parent, std::move(node_text));
  }
  return true;
}

void AddHistoryEvent(Project& project, std::string_view text, const HistoryContext& context) {
  project.History.AddEvent(text, context);
  project.HistoryFlags |= kHistoryChanged;
}

namespace {

std::string_view KeyOrDefault(std::string_view key) {
  return key.empty() ? kDefaultHistoryKey : key;
}

int32_t IntOrZero(const TQDB& store, std::string_view key) {
  return store.HasSetting(key) ? store.ReadSettingInt(key) : 0;
}

std::string TextOrEmpty(const TQDB& store, std::string_view key) {
  return store.HasSetting(key) ? store.ReadSettingText(key) : std::string();
}

}  // namespace

void WriteHistoryBlock(TQDB& store, Project& project, std::string_view historyKey) {
  const std::string_view key = KeyOrDefault(historyKey);
  // Cleared before "HistoryFlags" is written, so the stored flags never carry bit 0; WriteHistory
  // sets the bit again if the write throws.
  project.HistoryFlags &= static_cast<uint8_t>(~kHistoryChanged);
  store.WriteSettingInt("Speed", project.SentCount);
  store.WriteSettingInt("Sessions", project.Sessions);
  store.WriteSettingInt("Filtered", project.Filtered);
  const std::string text = project.History.Text();
  if (store.SeekKey(key)) {
    store.ReplaceRecord(text);
  } else {
    store.AddRecord(key, text);
  }
  store.WriteSettingText("HistoryKey", key);
  store.WriteSettingInt("HistoryFlags", project.HistoryFlags);
  // What a session leaves for the next one goes with its history, so that it is on the disk
  // when the session ends, whether or not the whole project is saved afterwards.
  store.WriteSettingText("Resume", project.ResumeAddress);
  store.WriteSettingText("Uncertain", ListText(project.Uncertain));
  store.WriteSettingText("Deferred", ListText(project.Deferred));
  store.WriteSettingText("Journal", project.SettledJournal);
}

void ReadHistoryBlock(TQDB& store, Project& project, std::string_view defaultKey) {
  project.HistoryFlags = static_cast<uint8_t>(IntOrZero(store, "HistoryFlags"));
  project.SentCount = IntOrZero(store, "Speed");
  project.Sessions = IntOrZero(store, "Sessions");
  project.Filtered = IntOrZero(store, "Filtered");
  project.Uncertain = SplitList(TextOrEmpty(store, "Uncertain"));
  project.Deferred = SplitList(TextOrEmpty(store, "Deferred"));
  project.SettledJournal = TextOrEmpty(store, "Journal");
  std::string key(KeyOrDefault(defaultKey));
  // A stored "HistoryKey" wins over defaultKey, and an empty one means no history is read. The
  // tree is cleared first, so a missing record leaves it empty.
  if (store.HasSetting("HistoryKey")) key = store.ReadSettingText("HistoryKey");
  project.History.Clear();
  if (!key.empty() && store.SeekKey(key)) project.History.SetText(store.ReadRecord());
}

FileStatus WriteHistory(Project& project, std::string_view historyKey) {
  if (project.FileName.empty()) return FileStatus::Ok();
  if (!FileExists(project.FileName)) {
    return FileStatus::Error(FileStatus::kWriteError,
                             "The file " + project.FileName + " does not exist");
  }
  // Taken before the write because WriteHistoryBlock clears bit 0 first. On a thrown
  // std::exception the old flags come back with bit 0 set, even when it was clear before.
  const uint8_t flags_before = project.HistoryFlags;
  try {
    TQDB store;
    store.SetFileName(project.FileName);
    WriteHistoryBlock(store, project, historyKey);
    store.SaveIndex();
    store.Close();
    return FileStatus::Ok();
  } catch (const std::exception& error) {
    project.HistoryFlags = flags_before | kHistoryChanged;
    return FileStatus::Error(FileStatus::kWriteError, error.what());
  }
}

}  // namespace tess
