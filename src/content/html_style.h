// Reading and writing the text of style sheets, as found inside STYLE blocks.
//
// The reader is deliberately small: "selector { name: value; ... }" rules only. Comments are
// not recognised (a comment becomes part of the next selector), nor are at-rules or nested
// braces. What it reads, ToText writes back in a compact form, one rule per line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess {

// The declarations of one rule, in order, each kept as the line "name=value" (the first ":"
// of the declaration turned into "="). Names are compared without regard to ASCII case but are
// otherwise exact: blanks around the colon stay, so "color : red" has the name "color ".
class THTMLSTYLE {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  // The line at i ("name=value"); i must lie in [0, Count()).
  const std::string& Strings(int i) const { return lines_[i]; }
  // The text before the line's first "=", "" when it has none.
  std::string Names(int i) const;
  // The text after the line's first "=", "" when it has none.
  std::string ValueFromIndex(int i) const;
  // Index of the first line with an "=" whose name equals name, -1 when none.
  int IndexOfName(std::string_view name) const;
  // The value of the first line named name, "" when absent.
  std::string Values(std::string_view name) const;
  // Replaces the first line named name with "name=value", or appends it when absent. An empty
  // value is stored as such ("name="): nothing is ever deleted here.
  void SetValue(std::string_view name, std::string_view value);
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  // Removes the line at i; an index outside the list is ignored.
  void Delete(int i);

 private:
  std::vector<std::string> lines_;
};

// A style sheet: rules (selector, declarations) in the order written. A selector may occur more
// than once. The list owns its THTMLSTYLE objects; a pointer from Style stays valid until
// Clear or destruction.
class THTMLSTYLELIST {
 public:
  // Parses styleText; any bytes are accepted. Tabs, CR and LF are dropped first; each "{"
  // closes a selector (trimmed; an empty one drops its rule) and the next "}" closes its
  // declarations; a rule whose "}" is missing ends the sheet. Declarations are cut at ";",
  // trimmed, and blank ones skipped.
  explicit THTMLSTYLELIST(std::string_view styleText = {});

  int Count() const { return static_cast<int>(rules_.size()); }
  // The selector of rule i, as written but trimmed; i must lie in [0, Count()).
  const std::string& Selector(int i) const { return rules_[i].first; }
  // Index of the first rule whose selector equals selector without regard to ASCII case, -1
  // when none.
  int IndexOfSelector(std::string_view selector) const;
  // The declarations of rule i, nullptr when i lies outside the list.
  THTMLSTYLE* Style(int i);
  const THTMLSTYLE* Style(int i) const;

  // CR LF, then per rule: selector "{" each declaration as "name:value;" "}" CR LF. So
  // "body {color:red; margin:0}" gives "\r\nbody{color:red;margin:0;}\r\n".
  std::string ToText() const;
  void Clear() { rules_.clear(); }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<THTMLSTYLE>>> rules_;
};

}  // namespace tess
