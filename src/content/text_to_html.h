// The text-to-HTML converter: a plain text becomes HTML through a style file (style_file.h).
//
// The text is marked up by zones: web addresses and e-mail addresses become links, ruler
// lines, the title line, "ps:" lines and unsubscribe lines get their styles, and the user marks
// further passages with the text styles. Generation writes every line inside the line wrapper
// ("$Odd-Line" / "$Even-Line"), every zone inside its template and the whole inside "$page",
// and records where each piece of text landed in the output, so that a selection in the
// rendered page can be mapped back to the text.
//
// Positions count bytes of the UTF-8 text, from 1. Detection only cuts at ASCII characters and
// marking snaps a passage outward to whole UTF-8 characters, so markup never lands inside a
// character. Nothing is escaped: markup typed in the text stays markup.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/style_file.h"

namespace tess {

// A marked passage of the text.
struct TZone {
  enum : uint8_t { kStyle = 0, kWebLink = 1, kMailLink = 2 };

  uint8_t Kind = kStyle;
  int Start = 0;   // position of its first character, from 1 (carriage returns count)
  int Length = 0;  // number of characters covered
  // The style name of a style zone, the target of a web link, the address of a mail link.
  std::string Value;

  // The position of its last character (Start - 1 for an empty zone), without overflowing.
  int Last() const {
    return static_cast<int>(std::clamp<int64_t>(int64_t{Start} + Length - 1, INT_MIN, INT_MAX));
  }
  bool operator==(const TZone&) const = default;
};

// Where a piece of the output came from.
struct TOffset {
  int64_t SourceStart = -1;  // position in the text of its first character, -1 for an empty piece
  int64_t OutputPos = 0;     // offset of the piece in the output, from 0
  int64_t Length = 0;

  bool operator==(const TOffset&) const = default;
};

// The style that removes the styles of a passage without adding one (the menu's last item).
inline constexpr std::string_view kNoStyle = "Aucun";

// --- Detection ------------------------------------------------------------------------------

// Web links: each "http://" address, and "www." addresses when no "http://" follows them,
// running to the next space, comma, semicolon, TAB, LF or CR. The target is the lower-cased
// address, with "http://" in front when it holds no "http:".
std::vector<TZone> DetectWebLinks(std::string_view text);
// Mail links: every word holding "@" (a lone "@" included); the value is the lower-cased word.
std::vector<TZone> DetectMailLinks(std::string_view text);
// Line styles of the lines ended by a line feed: "$rule" for lines of more than three "-", "="
// or "*"; "title" for a first line of more than two characters that does not end with ".", ",",
// ":" or ";" nor begin with a lower-case letter; "Post-scriptum" for lines beginning "ps:" or
// "ps :"; "Unsubscribe" for lines whose accent-folded, lower-cased text contains one of
// unsubscribe_phrases (given as the language store holds them; an empty phrase never matches).
std::vector<TZone> DetectLineStyles(std::string_view text,
                                    const std::vector<std::string>& unsubscribe_phrases);
// The three in that order: web links, mail links, line styles.
std::vector<TZone> DetectZones(std::string_view text,
                               const std::vector<std::string>& unsubscribe_phrases);

// --- Generation -----------------------------------------------------------------------------

struct GeneratedHtml {
  std::string html;
  std::vector<TOffset> offsets;
};

// The HTML of text with zones through the templates of sections. Zones that open at one
// position open in list order and those that close at one position close in list order; tags
// are not balanced. The text of a style zone whose template has no "~~" is not output, its line
// feed included (the last covering style zone decides). Zones that cannot open (a start outside
// the text, a length below 1) are left out.
GeneratedHtml GenerateHtml(std::string_view text, const std::vector<TZone>& zones,
                           const StyleSections& sections);

// --- Marking --------------------------------------------------------------------------------

// The text position of output offset x through offsets: the first record with
// OutputPos <= x <= OutputPos + Length gives x - OutputPos + SourceStart; -1 when none does.
int64_t SourcePosition(const std::vector<TOffset>& offsets, int64_t x);

struct Passage {
  int first = 0;  // text positions, from 1
  int last = 0;
};

// The passage of the text behind a selection in the rendered output: first_offset and
// last_offset are the HTML offsets of the first and last selected display positions (-1 when
// the renderer has none) and length the number of selected display positions. The end is moved
// back over line breaks and whole tags of html before both ends are mapped through offsets.
// Returns false when either end maps to no text position or the selection is empty.
bool PassageOfSelection(std::string_view html, const std::vector<TOffset>& offsets,
                        int64_t first_offset, int64_t last_offset, int64_t length,
                        Passage& passage);

// Removes the style zones from the passage [first, last]: zones are cut back, deleted when
// nothing is left, and a zone reaching past both ends is split in two (the part after the
// passage is put just before the part before it). Links stay. Returns whether anything changed.
bool RemoveStyleZones(std::vector<TZone>& zones, int first, int last);

// --- The converter --------------------------------------------------------------------------

// The state of one conversion: the text, its zones, the loaded style sections and the output of
// the last generation with its offsets.
class TextToHtml {
 public:
  // Starts a conversion of text: the zones are detected afresh and the output is cleared.
  void SetText(std::string text, const std::vector<std::string>& unsubscribe_phrases);
  void SetSections(StyleSections sections) { sections_ = std::move(sections); }

  const std::string& Text() const { return text_; }
  const std::vector<TZone>& Zones() const { return zones_; }
  const StyleSections& Sections() const { return sections_; }
  const std::string& Html() const { return html_; }
  const std::vector<TOffset>& Offsets() const { return offsets_; }
  bool HasStyleZones() const;

  // Rebuilds the output and its offsets from the text, the zones and the sections.
  void Generate();

  // Marks the text positions [start, start + length - 1], widened to whole UTF-8 characters and
  // cut to the text: the passage's style zones are removed, then, unless style is kNoStyle or
  // empty, a zone of style is added. Generates again when anything changed; returns whether it
  // did.
  bool MarkText(int start, int length, std::string_view style);
  // The same for a selection of the rendered output (see PassageOfSelection); nothing happens
  // when the selection maps to no passage.
  bool MarkPassage(int64_t first_offset, int64_t last_offset, int64_t length,
                   std::string_view style);
  // Removes every style zone ("Annuler enrichissiments"); links stay. Generates again when
  // anything changed.
  bool RemoveAllStyles();

 private:
  std::string text_;
  std::vector<TZone> zones_;
  StyleSections sections_;
  std::string html_;
  std::vector<TOffset> offsets_;
};

}  // namespace tess
