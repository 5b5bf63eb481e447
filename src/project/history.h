// The history of a project's sessions: a tree of text nodes (root, one node per day, one per
// session, one per event) and the history block that a project file keeps it in.
//
// As text (docs/formats/project.md) the tree is one line per node in depth-first order, each
// line made of one tab per level below the top, the node text and CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace tess {

class TQDB;
struct Project;

// The outcome of an operation on a project file: ok, or what went wrong and why.
struct FileStatus {
  enum Code {
    kOk,
    kEmptyName,   // no file name was given
    kOpenError,   // the file could not be opened as a project store
    kReadError,   // the store opened but its contents could not be read
    kWriteError,  // the file could not be written; the previous file is intact
  };
  Code code = kOk;
  std::string message;  // the store's or the system's text; empty when ok

  bool ok() const { return code == kOk; }
  static FileStatus Ok() { return {}; }
  static FileStatus Error(Code code, std::string message) { return {code, std::move(message)}; }
};

inline constexpr std::string_view kDefaultHistoryKey = "History";

struct HistoryNode {
  std::string text;
  int parent = -1;  // -1 for a top-level node
  int level = 0;    // 0 for a top-level node
  bool expanded = false;
  std::vector<int> children;  // node indexes, in order
};

// What the tree needs to name the nodes it creates.
struct HistoryContext {
  LocalDateTime now;          // when the event happens
  std::string rootCaption;    // the text of "qsHistorycaption"
  std::string sessionFormat;  // "qsBeginSession" or "qsBeginTestSession": "%s" gets "hh:mm:ss"
  const TimeNames* names = nullptr;  // day and month names; nullptr: the user's locale
};

class HistoryTree {
 public:
  bool Empty() const { return nodes_.empty(); }
  int Count() const { return static_cast<int>(nodes_.size()); }
  // index in 0..Count()-1.
  const HistoryNode& Node(int index) const { return nodes_[index]; }
  const std::vector<int>& TopLevel() const { return top_; }
  void SetExpanded(int index, bool expanded) { nodes_[index].expanded = expanded; }

  // Empties the tree and forgets the current day and session nodes.
  void Clear();
  // Forgets the current day and session nodes, so that the next event opens a session node of
  // its own (the send command calls it before each session).
  void ForgetCurrent();
  // Removes the node index (0..Count()-1) and everything under it; the other nodes keep their
  // order but may change index. A current day or session node among the removed ones is
  // forgotten, so the next event opens fresh ones.
  void DeleteNode(int index);

  // Adds text as an event of the current session: creates the root when the tree is empty;
  // takes the current day node when its text is today's, else the root's first child with
  // today's text, else a new one (a change of day forgets the session node); creates a session
  // node when none is current; appends the event under it and expands it. An empty text only
  // makes sure the day and session nodes exist.
  void AddEvent(std::string_view text, const HistoryContext& context);

  // The tree as text, lines in depth-first order.
  std::string Text() const;
  // Replaces the tree with the nodes of text (leading tabs and spaces give a line's level; the
  // first line is a top-level node whatever its indent). A line more than one level deeper than
  // the line before it stops the reading: the nodes read before it stay and the result is
  // false. Lines end with CR LF, CR or LF; a final line end gives no empty node.
  bool SetText(std::string_view text);

 private:
  int AddNode(int parent, std::string text);
  int FindChild(int parent, std::string_view text) const;

  std::vector<HistoryNode> nodes_;
  std::vector<int> top_;
  int day_ = -1;
  int session_ = -1;
};

// "dddd dd mmmm yyyy" with the long day and month names: the text of a day node.
std::string HistoryDayText(const LocalDateTime& t, const TimeNames& names);

// AddEvent on the project's tree, and bit 0 of its HistoryFlags set.
void AddHistoryEvent(Project& project, std::string_view text, const HistoryContext& context);

// Writes the history block into an open store: "Speed", "Sessions", "Filtered", the history
// text as the record historyKey (replaced when the key exists, added otherwise), "HistoryKey"
// and "HistoryFlags". Bit 0 of the project's HistoryFlags is cleared first. An empty
// historyKey means "History". Store errors (EQDBError) are passed on.
void WriteHistoryBlock(TQDB& store, Project& project, std::string_view historyKey);
// Reads the counters and the history: "HistoryFlags", "Speed", "Sessions", "Filtered" (0 when
// absent), then the record named by "HistoryKey" (default defaultKey). A history text with a
// level jump keeps the nodes before it. Store errors are passed on.
void ReadHistoryBlock(TQDB& store, Project& project, std::string_view defaultKey);

// After a session: writes the history block into the project's file, FileName. Nothing
// happens (ok) when the project has no file name. The file must exist; the store writes its
// container beside it and renames it over, so a failure leaves the previous file. On failure
// bit 0 of HistoryFlags stays set, so the history still counts as unsaved.
FileStatus WriteHistory(Project& project, std::string_view historyKey);

}  // namespace tess
