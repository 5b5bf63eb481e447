/*
 * Expands the brace groups of a message and tells whether it must be built per recipient.
 * MergeFields and AnyGroup both read a group from a "{" to the next "}". AppendGroupValue chooses
 * a date function, a global variable or a recipient field by the first character. TGlobalVars
 * keeps "name=value" strings, which ValueOrCreate extends during a merge and which CommaText and
 * SetCommaText write to and read from one line.
 */
#include "compose/personalisation.h"

#include <cstdio>

#include "compose/rfc822_date.h"
#include "content/html_parser.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// An entry without "=" is all name, since find gives npos and substr then keeps the whole string.
std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Bytes are compared unsigned, so UTF-8 letters never force quotes; blanks, commas and quotes
// would otherwise split the item when SetCommaText reads it back.
bool NeedsQuotes(std::string_view item) {
  for (char c : item) {
    if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') return true;
  }
  return false;
}

bool IsItemBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Calls visit with the content of each complete group, in order, until it returns true.
template <typename Visit>
bool AnyGroup(std::string_view text, Visit visit) {
  // After a "}" the search resumes past it, so "{a{b}" is one group with content "a{b"; a "{" with
  // no later "}" ends the search with false.
  size_t open = text.find('{');
  while (open != std::string_view::npos) {
    const size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) return false;
    if (visit(text.substr(open + 1, close - open - 1))) return true;
    open = text.find('{', close + 1);
  }
  return false;
}

void AppendGroupValue(std::string_view content, const RecipientRecord* record,
                      const std::vector<std::string>& fieldNames, TGlobalVars& globals,
                      std::string& result) {
  // A lone "$" or "*" falls through to the field lookup; the rest is trimmed, so "{$ date }"
  // works.
  if (content.size() >= 2 && content[0] == '$') {
    result += DateFunction(Trim(content.substr(1)));
  } else if (content.size() >= 2 && content[0] == '*') {
    result += globals.ValueOrCreate(Trim(content.substr(1)));
  } else if (record != nullptr && FieldIndex(fieldNames, content) >= 0) {
    result += GetField(*record, fieldNames, content);
  } else {
    // A group that matches nothing goes back with its braces.
    result += '{';
    result += content;
    result += '}';
  }
}

}  // namespace

int TGlobalVars::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (SameTextNoCase(NameOf(entries_[i]), name)) return static_cast<int>(i);
  }
  return -1;
}

std::string TGlobalVars::Value(std::string_view name) const {
  const int index = IndexOfName(name);
  if (index < 0) return "";
  const std::string& entry = entries_[index];
  // The value is everything after the first "=": "a=b=c" gives "b=c".
  return entry.substr(entry.find('=') + 1);
}

std::string TGlobalVars::ValueOrCreate(std::string_view name) {
  if (IndexOfName(name) < 0) {
    // The name keeps the case it was written with; lookups ignore case, so "{*offer}" later finds
    // "Offer".
    entries_.push_back(std::string(name) + "=");
    return "";
  }
  return Value(name);
}

std::string TGlobalVars::CommaText() const {
  std::string text;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& item = entries_[i];
    if (!NeedsQuotes(item)) {
      text += item;
      continue;
    }
    text += '"';
    for (char c : item) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

// ' a, "b c" ,' gives "a", "b c" and an empty item for the trailing comma; "a,,b" gives "a", "",
// "b"; an unquoted "x y" gives two items.
void TGlobalVars::SetCommaText(std::string_view text) {
  entries_.clear();
  size_t i = 0;
  while (i < text.size() && IsItemBlank(text[i])) ++i;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && !IsItemBlank(text[i])) item += text[i++];
    }
    entries_.push_back(std::move(item));
    while (i < text.size() && IsItemBlank(text[i])) ++i;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (i < text.size() && IsItemBlank(text[i])) ++i;
      // A comma at the very end stands before an empty item.
      if (i == text.size()) entries_.emplace_back();
    }
  }
}

std::string DateFunction(std::string_view name, const LocalDateTime& t, const TimeNames& names) {
  const std::string key = LowerAscii(name);
  if (key == "date") return Rfc822Date(t);
  if (key == "day") return TwoDigits(t.day);
  if (key == "month") return TwoDigits(t.month);
  if (key == "year") {
    char text[16];
    // 987 gives "0987".
    std::snprintf(text, sizeof text, "%04d", t.year);
    return text;
  }
  if (key == "dayname") return CapitalizeName(names.DayName(t.weekday));
  if (key == "monthname") return CapitalizeName(names.MonthName(t.month));
  return "";
}

std::string DateFunction(std::string_view name) {
  return DateFunction(name, CurrentLocalTime(), UserTimeNames());
}

std::string MergeFields(std::string_view text, const RecipientRecord* record,
                        const std::vector<std::string>& fieldNames, TGlobalVars& globals) {
  size_t open = text.find('{');
  if (open == std::string_view::npos) return std::string(text);
  std::string result(text.substr(0, open));
  result.reserve(text.size());
  while (open != std::string_view::npos) {
    // An unclosed "{" and all after it are copied as they are: "Hi {Name}, {x" with Name Ann gives
    // "Hi Ann, {x".
    const size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) {
      result += text.substr(open);
      return result;
    }
    AppendGroupValue(text.substr(open + 1, close - open - 1), record, fieldNames, globals, result);
    open = text.find('{', close + 1);
    // Copies the literal text up to the next "{", or the rest when there is none. Scanning goes on
    // in text, not result, so inserted values are never expanded again.
    result += text.substr(close + 1, open == std::string_view::npos ? open : open - close - 1);
  }
  return result;
}

// "{*Offer}" and "{Name}" count; "{$date}", "{}" and "{A}" do not.
bool HoldsPersonalGroup(std::string_view text) {
  return AnyGroup(text,
                  [](std::string_view content) { return content.size() > 1 && content[0] != '$'; });
}

bool IsPersonalised(std::span<const std::string> headerValues, std::string_view textBody,
                    std::string_view htmlSource, bool htmlUsed) {
  for (const std::string& value : headerValues) {
    if (HoldsPersonalGroup(value)) return true;
  }
  if (HoldsPersonalGroup(textBody)) return true;
  if (!htmlUsed || htmlSource.find('{') == std::string_view::npos) return false;

  bool in_script = false;
  bool in_style = false;
  bool found = false;
  THTMLPARSER parser;
  parser.OnHtmlItem = [&](THTMLPARSER&, THTMLITEM& item) {
    const bool start = item.ItemType == THTMLItemType::Tag;
    const bool end = item.ItemType == THTMLItemType::EndTag;
    // A start tag sets the flag before the item is tested, so the SCRIPT tag's own text is
    // skipped; the end tag clears it.
    if (item.TagId == THTMLTag::SCRIPT && (start || end)) in_script = start;
    if (item.TagId == THTMLTag::STYLE && (start || end)) in_style = start;
    if (!found && !in_script && !in_style) found = HoldsPersonalGroup(item.Html);
  };
  parser.Parse(htmlSource);
  return found;
}

}  // namespace tess
