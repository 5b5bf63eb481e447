/*
 * Detects the zones of a plain text, writes the text with its zones as HTML, and maps selections
 * in that HTML back to text positions. DetectZones gathers web links, mail links and line styles
 * into one list. HtmlWriter then walks the text once, opening and closing zones through two sorted
 * indexes, and records a TOffset for each piece of text it outputs. PassageOfSelection reads those
 * offsets back through SourcePosition. TextToHtml keeps everything together and generates again
 * after each change to the zones; MarkPassage relies on the output of the last Generate.
 */
#include "content/text_to_html.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <set>
#include <unordered_map>
#include <utility>

#include "util/text_tools.h"

namespace tess {

namespace {

// Positions are ints; longer texts are left without zones rather than overflowing them.
constexpr size_t kMaxTextSize = INT_MAX / 2;

bool IsWordEnd(char c) {
  return c == ' ' || c == ',' || c == ';' || c == '\t' || c == '\n' || c == '\r';
}

size_t WordEnd(std::string_view text, size_t from) {
  while (from < text.size() && !IsWordEnd(text[from])) ++from;
  return from;
}

// A byte of the form 10xxxxxx carries on a UTF-8 character instead of starting one.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CharacterCount(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8Continuation(c); }));
}

// begin is a 0-based index and end is exclusive; e.g. begin 4 and end 10 give Start 5, Length 6.
TZone MakeZone(uint8_t kind, size_t begin, size_t end, std::string value) {
  return {kind, static_cast<int>(begin + 1), static_cast<int>(end - begin), std::move(value)};
}

bool IsRuler(std::string_view line) {
  return line.size() > 3 &&
         (ConsistsOf(line, "-") || ConsistsOf(line, "=") || ConsistsOf(line, "*"));
}

// trimmed must not be empty; LineStyle calls this only for more than two characters.
bool LooksLikeTitle(std::string_view trimmed) {
  const char last = trimmed.back();
  const char first = trimmed.front();
  return last != '.' && last != ',' && last != ':' && last != ';' &&
         !(first >= 'a' && first <= 'z');
}

// Only the line is folded; the phrases are searched for as given.
bool MentionsUnsubscribe(std::string_view trimmed, const std::vector<std::string>& phrases) {
  const std::string folded = LowerAscii(RemoveAccents(trimmed));
  return std::any_of(phrases.begin(), phrases.end(), [&](const std::string& phrase) {
    return !phrase.empty() && folded.find(phrase) != std::string::npos;
  });
}

// The style of a line ended by a line feed (its text without carriage returns), or "".
std::string_view LineStyle(std::string_view line, int line_number,
                           const std::vector<std::string>& phrases) {
  // The ruler test comes first and sees the untrimmed line, so a ruler on the first line gets
  // "$rule" before any title test.
  if (IsRuler(line)) return "$rule";
  const std::string_view trimmed = TrimView(line);
  // A first line of more than two characters can only be a title or unstyled; a shorter one goes
  // on to the ps and unsubscribe tests.
  if (line_number == 0 && CharacterCount(trimmed) > 2) {
    return LooksLikeTitle(trimmed) ? "title" : "";
  }
  const std::string lower = LowerAscii(trimmed);
  if (lower.starts_with("ps:") || lower.starts_with("ps :")) return "Post-scriptum";
  if (MentionsUnsubscribe(trimmed, phrases)) return "Unsubscribe";
  return "";
}

// Builds the output one text position at a time. Zones are reached through two indexes (by
// first and by last position, list order kept among equals), so each position only looks at the
// zones that open or close there; the style zones covering the position are kept in a set
// ordered by list index, whose last member decides whether the text is shown.
class HtmlWriter {
 public:
  HtmlWriter(std::string_view text, const std::vector<TZone>& zones, const StyleSections& sections)
      : text_(text),
        zones_(zones),
        page_(FindStyleTemplate(sections, "$page")),
        odd_line_(FindStyleTemplate(sections, "$Odd-Line")),
        even_line_(FindStyleTemplate(sections, "$Even-Line")) {
    IndexZones(sections);
  }

  GeneratedHtml Write() {
    result_.html = page_.opening;
    for (size_t i = 0; i < text_.size(); ++i) WritePosition(static_cast<int>(i + 1), text_[i]);
    // line_open_ true means the next position must open a line wrapper, so an empty text gets only
    // the page parts. A last line without a line feed is closed here, its pending text written
    // without trimming or "&nbsp;".
    if (!line_open_) {
      result_.html.append(pending_).append(LineWrapper().closing).append("\r\n");
    }
    result_.html.append(page_.closing);
    return std::move(result_);
  }

 private:
  // Zones that cannot open stay out of both indexes but keep their slot in templates_, so a zone's
  // index in zones_ is its key everywhere. A zone running past the text is indexed, but its Last()
  // is never reached, so it never closes.
  void IndexZones(const StyleSections& sections) {
    templates_.resize(zones_.size(), nullptr);
    for (size_t z = 0; z < zones_.size(); ++z) {
      const TZone& zone = zones_[z];
      if (zone.Start < 1 || static_cast<size_t>(zone.Start) > text_.size() || zone.Length < 1) {
        continue;
      }
      if (zone.Kind == TZone::kStyle) templates_[z] = &TemplateOf(sections, zone.Value);
      by_start_.push_back(z);
    }
    // The copy is taken before sorting, so both indexes start in list order, which stable_sort
    // keeps among equal positions.
    by_last_ = by_start_;
    std::stable_sort(by_start_.begin(), by_start_.end(),
                     [&](size_t a, size_t b) { return zones_[a].Start < zones_[b].Start; });
    std::stable_sort(by_last_.begin(), by_last_.end(),
                     [&](size_t a, size_t b) { return zones_[a].Last() < zones_[b].Last(); });
  }

  // Cached by lower-cased name. References into an unordered_map survive rehashing, so the
  // pointers in templates_ stay valid as names are added.
  const StyleTemplate& TemplateOf(const StyleSections& sections, const std::string& name) {
    auto [it, added] = template_cache_.try_emplace(LowerAscii(name));
    if (added) it->second = FindStyleTemplate(sections, name);
    return it->second;
  }

  // line_counter_ starts at 0, so the first line uses "$Even-Line", the second "$Odd-Line", and so
  // on.
  const StyleTemplate& LineWrapper() const {
    return line_counter_ % 2 == 1 ? odd_line_ : even_line_;
  }

  // Order within a position: wrapper opening, zone openings, the character, zone closings. A line
  // style zone ends on its line feed, so its closing comes after the wrapper's closing and CR LF,
  // just before the next line's wrapper opens.
  void WritePosition(int i, char c) {
    if (line_open_) {
      result_.html.append(LineWrapper().opening);
      line_open_ = false;
    }
    OpenZonesAt(i);
    if (Shown()) WriteCharacter(i, c);
    CloseZonesAt(i);
  }

  // Pending text is flushed before each tag, so no recorded piece holds markup. A flush with
  // nothing pending still records an empty piece (SourceStart -1, Length 0).
  void OpenZonesAt(int i) {
    for (; next_start_ < by_start_.size() && zones_[by_start_[next_start_]].Start == i;
         ++next_start_) {
      const size_t z = by_start_[next_start_];
      const TZone& zone = zones_[z];
      FlushPending();
      if (zone.Kind == TZone::kStyle) {
        result_.html.append(templates_[z]->opening);
        covering_styles_.insert(z);
      } else {
        result_.html.append(zone.Kind == TZone::kMailLink ? "<a href=\"mailto:" : "<a href=\"")
            .append(zone.Value)
            .append("\">");
      }
    }
  }

  void CloseZonesAt(int i) {
    for (; next_last_ < by_last_.size() && zones_[by_last_[next_last_]].Last() == i; ++next_last_) {
      const size_t z = by_last_[next_last_];
      FlushPending();
      if (zones_[z].Kind == TZone::kStyle) {
        result_.html.append(templates_[z]->closing);
        covering_styles_.erase(z);
      } else {
        result_.html.append("</a>");
      }
    }
  }

  // The style zone with the highest list index decides. MarkText appends its zone, so the newest
  // marking wins.
  bool Shown() const {
    return covering_styles_.empty() || !templates_[*covering_styles_.rbegin()]->hides_text;
  }

  // A line feed under a hiding zone never gets here. The wrapper then stays open and the counter
  // stays put, so the next line joins the same wrapper. Carriage returns are never output.
  void WriteCharacter(int i, char c) {
    if (c == '\n') {
      EndLine();
    } else if (c != '\r') {
      if (pending_start_ < 0) pending_start_ = i;
      pending_.push_back(c);
    }
  }

  // Blanks are cut before the offset is taken, so the recorded length matches the written text. An
  // empty line writes "&nbsp;" behind a piece of length 0.
  void EndLine() {
    while (!pending_.empty() && (pending_.back() == ' ' || pending_.back() == '\t')) {
      pending_.pop_back();
    }
    RecordOffset();
    result_.html.append(pending_.empty() ? "&nbsp;" : pending_)
        .append(LineWrapper().closing)
        .append("\r\n");
    ClearPending();
    line_open_ = true;
    ++line_counter_;
  }

  void RecordOffset() {
    result_.offsets.push_back({pending_start_, static_cast<int64_t>(result_.html.size()),
                               static_cast<int64_t>(pending_.size())});
  }

  void FlushPending() {
    RecordOffset();
    result_.html.append(pending_);
    ClearPending();
  }

  void ClearPending() {
    pending_.clear();
    pending_start_ = -1;
  }

  std::string_view text_;
  const std::vector<TZone>& zones_;
  StyleTemplate page_, odd_line_, even_line_;
  std::unordered_map<std::string, StyleTemplate> template_cache_;
  std::vector<const StyleTemplate*> templates_;  // per zone; null for links and skipped zones
  std::vector<size_t> by_start_, by_last_;
  size_t next_start_ = 0, next_last_ = 0;
  std::set<size_t> covering_styles_;

  GeneratedHtml result_;
  std::string pending_;
  int64_t pending_start_ = -1;
  bool line_open_ = true;
  int64_t line_counter_ = 0;
};

// Moves end back over line breaks and whole tags, never below start.
int64_t StepBackOverMarkup(std::string_view html, int64_t start, int64_t end) {
  // E.g. with html ending "abc</B>\r\n" and end on the LF, end steps over LF and CR, then jumps
  // from ">" to before "<", landing on "c". A ">" whose "<" lies before start gives start - 1, an
  // empty passage.
  while (end > start) {
    const char c = html[static_cast<size_t>(end)];
    if (c == '\r' || c == '\n') {
      --end;
    } else if (c == '>') {
      const size_t open = html.rfind('<', static_cast<size_t>(end));
      if (open == std::string_view::npos || static_cast<int64_t>(open) < start) return start - 1;
      end = static_cast<int64_t>(open) - 1;
    } else {
      break;
    }
  }
  return end;
}

}  // namespace

std::vector<TZone> DetectWebLinks(std::string_view text) {
  std::vector<TZone> zones;
  if (text.size() > kMaxTextSize) return zones;
  const std::string lower = LowerAscii(text);
  size_t next_http = lower.find("http://");
  size_t pos = 0;
  while (pos < lower.size()) {
    // Remembered between rounds: once no "http://" remains, none is searched for again.
    if (next_http != std::string::npos && next_http < pos) next_http = lower.find("http://", pos);
    const size_t begin = next_http != std::string::npos ? next_http : lower.find("www.", pos);
    if (begin == std::string::npos) break;
    const size_t end = WordEnd(lower, begin);
    std::string target = lower.substr(begin, end - begin);
    if (target.find("http:") == std::string::npos) target.insert(0, "http://");
    zones.push_back(MakeZone(TZone::kWebLink, begin, end, std::move(target)));
    // The byte at begin is no word end, so end > begin: links never overlap and the loop always
    // advances.
    pos = end;
  }
  return zones;
}

std::vector<TZone> DetectMailLinks(std::string_view text) {
  std::vector<TZone> zones;
  if (text.size() > kMaxTextSize) return zones;
  const std::string lower = LowerAscii(text);
  size_t at;
  size_t pos = 0;
  while ((at = lower.find('@', pos)) != std::string::npos) {
    size_t begin = at;
    while (begin > 0 && !IsWordEnd(lower[begin - 1])) --begin;
    const size_t end = WordEnd(lower, at);
    zones.push_back(MakeZone(TZone::kMailLink, begin, end, lower.substr(begin, end - begin)));
    pos = end;
  }
  return zones;
}

std::vector<TZone> DetectLineStyles(std::string_view text,
                                    const std::vector<std::string>& unsubscribe_phrases) {
  std::vector<TZone> zones;
  if (text.size() > kMaxTextSize) return zones;
  std::string line;
  int line_number = 0;
  // Only lines ended by a line feed are visited, so a last line without one is never styled; the
  // count includes blank lines.
  for (size_t begin = 0, feed; (feed = text.find('\n', begin)) != std::string_view::npos;
       begin = feed + 1, ++line_number) {
    line.clear();
    std::copy_if(text.begin() + static_cast<ptrdiff_t>(begin),
                 text.begin() + static_cast<ptrdiff_t>(feed), std::back_inserter(line),
                 [](char c) { return c != '\r'; });
    const std::string_view style = LineStyle(line, line_number, unsubscribe_phrases);
    if (!style.empty()) {
      // The zone runs through the line feed; e.g. "Hi there\r\n" at the start gives Start 1,
      // Length 10.
      zones.push_back(MakeZone(TZone::kStyle, begin, feed + 1, std::string(style)));
    }
  }
  return zones;
}

std::vector<TZone> DetectZones(std::string_view text,
                               const std::vector<std::string>& unsubscribe_phrases) {
  // This order is list order for the writer: zones meeting at one position open and close in it.
  std::vector<TZone> zones = DetectWebLinks(text);
  std::vector<TZone> mail = DetectMailLinks(text);
  std::vector<TZone> lines = DetectLineStyles(text, unsubscribe_phrases);
  zones.insert(zones.end(), std::make_move_iterator(mail.begin()),
               std::make_move_iterator(mail.end()));
  zones.insert(zones.end(), std::make_move_iterator(lines.begin()),
               std::make_move_iterator(lines.end()));
  return zones;
}

GeneratedHtml GenerateHtml(std::string_view text, const std::vector<TZone>& zones,
                           const StyleSections& sections) {
  if (text.size() > kMaxTextSize) text = text.substr(0, kMaxTextSize);
  return HtmlWriter(text, zones, sections).Write();
}

int64_t SourcePosition(const std::vector<TOffset>& offsets, int64_t x) {
  // Pieces follow each other in the output, so their ends never decrease: the first record
  // ending at or after x is the only candidate.
  const auto it =
      std::lower_bound(offsets.begin(), offsets.end(), x, [](const TOffset& offset, int64_t value) {
        return offset.OutputPos + offset.Length < value;
      });
  // A record ending exactly at x still matches. E.g. {SourceStart 5, OutputPos 100, Length 3} maps
  // 102 to 7 and 103 to 8, while an empty piece maps its own offset to -1.
  if (it == offsets.end() || it->OutputPos > x) return -1;
  return x - it->OutputPos + it->SourceStart;
}

bool PassageOfSelection(std::string_view html, const std::vector<TOffset>& offsets,
                        int64_t first_offset, int64_t last_offset, int64_t length,
                        Passage& passage) {
  if (length == 0 || html.empty() || first_offset < 0) return false;
  const int64_t start = std::min<int64_t>(first_offset, static_cast<int64_t>(html.size()) - 1);
  // Without a last offset, the end is counted from the first by the selection's size; a backward,
  // negative length counts the same.
  int64_t end = last_offset >= 0 ? last_offset : first_offset + std::abs(length) - 1;
  end = std::min<int64_t>(end, static_cast<int64_t>(html.size()) - 1);
  end = StepBackOverMarkup(html, start, end);
  if (end < start) return false;
  const int64_t first = SourcePosition(offsets, start);
  const int64_t last = SourcePosition(offsets, end);
  // first < 1 also rejects the -1 of an unmapped end; a last above INT_MAX would not fit a
  // Passage.
  if (first < 1 || last < first || last > INT_MAX) return false;
  passage = {static_cast<int>(first), static_cast<int>(last)};
  return true;
}

bool RemoveStyleZones(std::vector<TZone>& zones, int first, int last) {
  bool changed = false;
  std::vector<TZone> kept;
  kept.reserve(zones.size());
  for (TZone& zone : zones) {
    // Worked out in 64 bits: a passage may reach to the largest int.
    const int64_t d = zone.Start;
    const int64_t e = int64_t{zone.Start} + zone.Length - 1;
    if (zone.Kind != TZone::kStyle || e < first || d > last) {
      kept.push_back(std::move(zone));
      continue;
    }
    changed = true;
    // E.g. zone 5..20 and passage 10..15 give 16..20 first, then 5..9.
    if (d < first && e > last) {
      // The passage lies strictly inside: the part after it goes just before the part before.
      kept.push_back(
          {zone.Kind, static_cast<int>(int64_t{last} + 1), static_cast<int>(e - last), zone.Value});
      zone.Length = static_cast<int>(first - d);
      kept.push_back(std::move(zone));
      continue;
    }
    // A zone starting inside the passage keeps what follows it, one starting before keeps what
    // precedes it. E.g. with passage 10..15, zone 12..30 gives 16..30, and zone 10..14 gives
    // 16..14, dropped below.
    const int64_t start = d >= first ? int64_t{last} + 1 : d;
    const int64_t end = d >= first ? e : int64_t{first} - 1;
    if (end < start) continue;
    zone.Start = static_cast<int>(start);
    zone.Length = static_cast<int>(end - start + 1);
    kept.push_back(std::move(zone));
  }
  zones = std::move(kept);
  return changed;
}

void TextToHtml::SetText(std::string text, const std::vector<std::string>& unsubscribe_phrases) {
  text_ = std::move(text);
  // Clearing the output makes MarkPassage fail until Generate runs.
  zones_ = DetectZones(text_, unsubscribe_phrases);
  html_.clear();
  offsets_.clear();
}

bool TextToHtml::HasStyleZones() const {
  return std::any_of(zones_.begin(), zones_.end(),
                     [](const TZone& zone) { return zone.Kind == TZone::kStyle; });
}

void TextToHtml::Generate() {
  GeneratedHtml generated = GenerateHtml(text_, zones_, sections_);
  html_ = std::move(generated.html);
  offsets_ = std::move(generated.offsets);
}

bool TextToHtml::MarkText(int start, int length, std::string_view style) {
  // Positions past kMaxTextSize are never generated, so marking stops there. The end is worked out
  // in 64 bits so that start + length cannot overflow.
  const int64_t size = static_cast<int64_t>(std::min(text_.size(), kMaxTextSize));
  int64_t first = std::max<int64_t>(start, 1);
  int64_t last = std::min<int64_t>(static_cast<int64_t>(start) + length - 1, size);
  // The loops below widen to whole characters. E.g. with a two-byte character at positions 3 and
  // 4, start 4 and length 1 move first back to 3; last moves on while the byte after it is a
  // continuation.
  if (length < 1 || first > last) return false;
  while (first > 1 && IsUtf8Continuation(text_[static_cast<size_t>(first - 1)])) --first;
  while (last < size && IsUtf8Continuation(text_[static_cast<size_t>(last)])) ++last;
  // Old styles go first; the new zone is appended last, so its highest index decides whether its
  // text is shown.
  bool changed = RemoveStyleZones(zones_, static_cast<int>(first), static_cast<int>(last));
  if (!style.empty() && !SameTextNoCase(style, kNoStyle)) {
    zones_.push_back({TZone::kStyle, static_cast<int>(first), static_cast<int>(last - first + 1),
                      std::string(style)});
    changed = true;
  }
  if (changed) Generate();
  return changed;
}

bool TextToHtml::MarkPassage(int64_t first_offset, int64_t last_offset, int64_t length,
                             std::string_view style) {
  Passage passage;
  if (!PassageOfSelection(html_, offsets_, first_offset, last_offset, length, passage)) {
    return false;
  }
  return MarkText(passage.first, passage.last - passage.first + 1, style);
}

bool TextToHtml::RemoveAllStyles() {
  const size_t removed =
      std::erase_if(zones_, [](const TZone& zone) { return zone.Kind == TZone::kStyle; });
  if (removed > 0) Generate();
  return removed > 0;
}

}  // namespace tess
