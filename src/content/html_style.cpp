/*
 * Parses style sheet text into rules of a selector plus declarations, and writes rules back as
 * text. The THTMLSTYLELIST constructor drops tabs and line breaks, cuts the text into "selector {
 * ... }" rules and passes each body to ParseDeclarations. ParseDeclarations stores every non-blank
 * declaration in a THTMLSTYLE as "name=value". THTMLSTYLE's lookups split a line at its first "=",
 * so Names, ValueFromIndex, IndexOfName and SetValue agree on where a name ends. ToText turns that
 * "=" back into ":".
 */
#include "content/html_style.h"

#include "util/text_tools.h"

namespace tess {

namespace {

// Tabs and line breaks carry no meaning between declarations; dropping them all up front also
// lets a selector span lines.
std::string WithoutLineBreaksAndTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

void ParseDeclarations(std::string_view text, THTMLSTYLE& style) {
  size_t start = 0;
  // "<=" gives one more pass after the last ";", so a final declaration without ";" is kept:
  // "a:1;b:2" yields "a:1" and "b:2". With "a:1;" the extra pass finds an empty piece and skips
  // it.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string piece = Trim(text.substr(start, end - start));
    start = end + 1;
    // A blank piece is skipped like an empty one, so that ToText's output reads back the same.
    if (piece.empty()) continue;
    if (const size_t colon = piece.find(':'); colon != std::string::npos) piece[colon] = '=';
    style.Add(std::move(piece));
  }
}

}  // namespace

std::string THTMLSTYLE::Names(int i) const {
  const std::string& line = lines_[i];
  const size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

std::string THTMLSTYLE::ValueFromIndex(int i) const {
  const std::string& line = lines_[i];
  const size_t equals = line.find('=');
  // Any later "=" belongs to the value: "a=b=c" gives value "b=c" and name "a".
  return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

int THTMLSTYLE::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string_view line = lines_[i];
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos && SameTextNoCase(line.substr(0, equals), name)) {
      return i;
    }
  }
  return -1;
}

std::string THTMLSTYLE::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void THTMLSTYLE::SetValue(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  // Names match without regard to case, but the stored line takes the new spelling:
  // SetValue("Color", "red") on "color=blue" leaves "Color=red".
  const int i = IndexOfName(name);
  if (i < 0) {
    lines_.push_back(std::move(line));
  } else {
    lines_[i] = std::move(line);
  }
}

void THTMLSTYLE::Delete(int i) {
  if (i >= 0 && i < Count()) lines_.erase(lines_.begin() + i);
}

THTMLSTYLELIST::THTMLSTYLELIST(std::string_view styleText) {
  const std::string text = WithoutLineBreaksAndTabs(styleText);
  const std::string_view view = text;
  size_t pos = 0;
  // pos moves past each "}", so the text between one rule's "}" and the next "{" becomes the next
  // selector. "a{x:1} b{}" gives rule "a" with "x=1" and rule "b" with no declarations.
  while (true) {
    const size_t open = view.find('{', pos);
    if (open == std::string_view::npos) break;
    std::string selector = Trim(view.substr(pos, open - pos));
    const size_t close = view.find('}', open + 1);
    if (close == std::string_view::npos) break;  // an unclosed rule ends the sheet
    // An empty selector drops only its rule; pos still moves past its "}", and reading goes on.
    if (!selector.empty()) {
      auto style = std::make_unique<THTMLSTYLE>();
      ParseDeclarations(view.substr(open + 1, close - open - 1), *style);
      rules_.emplace_back(std::move(selector), std::move(style));
    }
    pos = close + 1;
  }
}

int THTMLSTYLELIST::IndexOfSelector(std::string_view selector) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameTextNoCase(rules_[i].first, selector)) return i;
  }
  return -1;
}

THTMLSTYLE* THTMLSTYLELIST::Style(int i) {
  return i >= 0 && i < Count() ? rules_[i].second.get() : nullptr;
}

const THTMLSTYLE* THTMLSTYLELIST::Style(int i) const {
  return i >= 0 && i < Count() ? rules_[i].second.get() : nullptr;
}

std::string THTMLSTYLELIST::ToText() const {
  std::string text = "\r\n";
  for (const auto& [selector, style] : rules_) {
    text += selector;
    text += '{';
    for (int i = 0; i < style->Count(); ++i) {
      std::string line = style->Strings(i);
      // Only the first "=" goes back to ":", which reverses ParseDeclarations, so a value holding
      // "=" reads back unchanged.
      if (const size_t equals = line.find('='); equals != std::string::npos) line[equals] = ':';
      text += line;
      text += ';';
    }
    text += "}\r\n";
  }
  return text;
}

}  // namespace tess
