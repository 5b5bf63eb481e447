/*
 * Keeps the HTML version of a message in step with the objects it refers to. AnalyseHtml trims the
 * source and passes each tokenizer item to an HtmlAnalyser, which writes it back with absolute
 * references through RewriteReferenceAttributes and RewriteStyleReferences, drops BASE tags, reads
 * the BODY background and collects object references. AddNewObjects then loads missing objects
 * through LoadObject, and RemoveStaleObjects drops the ones no longer named. LoadHtml clears the
 * document and fills the source from a location before running the same analysis. The remaining
 * functions edit Embed for the objects page and preview, and AttachmentList reads attachment sizes
 * on demand.
 */
#include "compose/html_objects.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "content/html_style.h"
#include "content/references.h"
#include "content/url.h"
#include "platform/files.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

using NameSet = std::unordered_set<std::string>;

// The reference that a "background-image" value names: "url(x)" gives x, any other value is
// taken whole ("none" names a file called none, as it always has).
std::string StyleReference(std::string_view value) {
  // Trimmed first so leading spaces do not hide the "url" prefix; for example "url('a.gif')" gives
  // "'a.gif'" with its quotes kept.
  std::string text = Trim(value);
  if (!StartsWithNoCase(text, "url")) return text;
  text.erase(0, 3);
  StripDelimiters(text, '(', ')');
  return text;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Accumulates base-16 digits most significant first, so "336699" gives 0x336699. ParseHtmlColour
// passes only characters that IsHexDigit accepted, so the letter branch sees only a to f.
uint32_t HexValue(std::string_view digits) {
  uint32_t value = 0;
  for (char c : digits) {
    const char lower = LowerAscii(c);
    value = value * 16 + static_cast<uint32_t>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
  }
  return value;
}

// An HTML colour ("#rrggbb", "rrggbb" or one of the sixteen HTML 4 names) with red in the
// lowest byte; nullopt for anything else.
std::optional<uint32_t> ParseHtmlColour(std::string_view text) {
  struct Named {
    std::string_view name;
    uint32_t rgb;  // 0xRRGGBB as written in HTML
  };
  static constexpr std::array<Named, 16> kNames = {{
      {"black", 0x000000},
      {"silver", 0xC0C0C0},
      {"gray", 0x808080},
      {"white", 0xFFFFFF},
      {"maroon", 0x800000},
      {"red", 0xFF0000},
      {"purple", 0x800080},
      {"fuchsia", 0xFF00FF},
      {"green", 0x008000},
      {"lime", 0x00FF00},
      {"olive", 0x808000},
      {"yellow", 0xFFFF00},
      {"navy", 0x000080},
      {"blue", 0x0000FF},
      {"teal", 0x008080},
      {"aqua", 0x00FFFF},
  }};
  std::string_view trimmed = TrimView(text);
  std::optional<uint32_t> rgb;
  // The loop has no break, but the sixteen names are distinct, so at most one can match.
  for (const Named& named : kNames) {
    if (SameTextNoCase(trimmed, named.name)) rgb = named.rgb;
  }
  if (!rgb) {
    // Only one leading "#" is dropped and exactly six hex digits must remain, so "#fff" and
    // "##336699" both give nullopt.
    if (trimmed.starts_with('#')) trimmed.remove_prefix(1);
    if (trimmed.size() != 6 || !std::all_of(trimmed.begin(), trimmed.end(), IsHexDigit)) {
      return std::nullopt;
    }
    rgb = HexValue(trimmed);
  }
  // Swaps the outer bytes from HTML order into red-lowest order: 0x336699 becomes 0x996633, and
  // "red" (0xFF0000) becomes 0x0000FF.
  return ((*rgb & 0xFF) << 16) | (*rgb & 0xFF00) | ((*rgb >> 16) & 0xFF);
}

// "file:///x/a.gif" and "/x/a.gif" both name the file /x/a.gif.
std::string FilePathOf(std::string_view reference) {
  constexpr std::string_view kFilePrefix = "file://";
  if (StartsWithNoCase(reference, kFilePrefix)) reference.remove_prefix(kFilePrefix.size());
  std::string path(reference);
  if (path.empty() || path[0] != '/') path.insert(0, 1, '/');
  return path;
}

// Lower-cased by ASCII rules to match the case-insensitive comparison of object names; names
// differing only in case collapse to one entry.
NameSet LowerNames(const std::vector<std::string>& names) {
  NameSet set;
  for (const std::string& name : names) set.insert(LowerAscii(name));
  return set;
}

// One pass of the tokenizer over the source: references made absolute, BASE tags taken out,
// the page background and the collected references noted.
class HtmlAnalyser {
 public:
  // location_ starts from the document's Url and Base and moves with each BASE tag. References
  // after a BASE tag therefore resolve against its href, and the final base is read back through
  // Base().
  explicit HtmlAnalyser(HtmlDocument& document)
      : document_(document), location_{document.Url, document.Base} {}

  // Every item is appended to out in source order. Only start tags and style blocks are rewritten;
  // every other item type is copied as the tokenizer gave it.
  void Analyse(THTMLITEM& item, std::string& out) {
    switch (item.ItemType) {
      case THTMLItemType::Tag:
        StartTag(item, out);
        break;
      case THTMLItemType::EndTag:
        if (item.TagId == THTMLTag::NOSCRIPT) inside_noscript_ = false;
        out += item.Html;
        break;
      case THTMLItemType::Style:
        out += RewriteStyleReferences(item.Html, Rewriter());
        break;
      default:
        out += item.Html;
        break;
    }
  }

  const std::vector<std::string>& Found() const { return found_; }
  bool FramesMet() const { return frames_met_; }
  const std::string& Base() const { return location_.Base; }

 private:
  // Each call builds a new closure over this analyser, so each value is rewritten with the base
  // and NOSCRIPT state in force at that moment.
  ReferenceRewriter Rewriter() {
    return [this](const std::string& value, bool collected) {
      // Every reference, collected or not, is written back resolved. Only collected ones outside
      // NOSCRIPT are recorded, repeats included; AddNewObjects skips the repeats.
      std::string r = ResolveForSending(value, location_.Base);
      // A script's fallback content is not what a mail reader shows: nothing in it is sent.
      if (collected && !inside_noscript_) found_.push_back(r);
      return r;
    };
  }

  void StartTag(THTMLITEM& item, std::string& out) {
    switch (item.TagId) {
      case THTMLTag::BASE:
        // The references are absolute from here on, so the tag would only mislead.
        location_.SetBaseFrom(item.Params.GetParam("href"));
        // Returning here skips the append to out, which removes the tag from the output; its
        // attributes are not rewritten.
        return;
      case THTMLTag::FRAME:
      case THTMLTag::IFRAME:
        frames_met_ = true;
        break;
      case THTMLTag::NOSCRIPT:
        inside_noscript_ = true;
        break;
      default:
        break;
    }
    RewriteReferenceAttributes(item, Rewriter());
    // The background is read after the in-place rewrite, so it starts from the already absolute
    // attribute value.
    if (item.TagId == THTMLTag::BODY) TakeBackground(item);
    out += item.Html;
  }

  void TakeBackground(const THTMLITEM& body) {
    PageBackground& background = document_.Background;
    background.Image = ResolveForDisplay(body.Params.GetParam("background"), location_.Base);
    // Each BODY replaces the image. The colour changes only when bgcolor is present and parses, so
    // an unreadable value keeps the previous colour.
    if (!body.Params.HasParam("bgcolor")) return;
    if (auto colour = ParseHtmlColour(body.Params.GetParam("bgcolor"))) background.Colour = *colour;
  }

  HtmlDocument& document_;
  DocumentLocation location_;
  // Collected references in source order, repeats kept; read after the parse by AddNewObjects and
  // RemoveStaleObjects.
  std::vector<std::string> found_;
  bool inside_noscript_ = false;
  bool frames_met_ = false;
};

// Loads the references that Objects lacks, in order, until one fails; true when anything was
// added.
bool AddNewObjects(HtmlDocument& document, const std::vector<std::string>& found,
                   ObjectFetcher* fetcher) {
  // held starts with the existing objects and gains every reference tried, so a reference met
  // twice, or differing only in ASCII case, is appended once.
  NameSet held;
  for (const ProjectObject& object : document.Objects) held.insert(LowerAscii(object.name));
  NameSet embedded = LowerNames(document.Embed);
  bool added = false;
  for (const std::string& reference : found) {
    std::string key = LowerAscii(reference);
    // Example: if Objects holds "A.gif" and found is {"a.gif", "b.png", "b.png"}, only "b.png" is
    // appended and loaded, once.
    if (!held.insert(key).second) continue;
    document.Objects.push_back({reference, {}});
    added = true;
    // A failed object stays, empty and not embedded; the ones after it are tried at the next
    // analysis rather than left waiting behind a download the user just aborted.
    if (!LoadObject(reference, document.Objects.back().bytes, fetcher)) break;
    // embedded keeps a name already in Embed from being added twice; the stored name keeps the
    // case of the reference as found.
    if (embedded.insert(std::move(key)).second) document.Embed.push_back(reference);
  }
  return added;
}

// Drops the objects that the source no longer refers to, from Embed too; true when any went.
bool RemoveStaleObjects(HtmlDocument& document, const std::vector<std::string>& found) {
  // Runs after AddNewObjects with the same list, so every object just appended, including an empty
  // one whose load failed, is wanted and survives.
  const NameSet wanted = LowerNames(found);
  NameSet removed;
  std::erase_if(document.Objects, [&](const ProjectObject& object) {
    std::string key = LowerAscii(object.name);
    if (wanted.contains(key)) return false;
    removed.insert(std::move(key));
    return true;
  });
  // Embed entries are dropped only for objects removed here; an Embed name that matches no object
  // at all is left in place.
  if (removed.empty()) return false;
  std::erase_if(document.Embed,
                [&](const std::string& name) { return removed.contains(LowerAscii(name)); });
  return true;
}

bool HoldsObject(const std::vector<ProjectObject>& objects, std::string_view reference) {
  return std::any_of(objects.begin(), objects.end(), [&](const ProjectObject& object) {
    return SameTextNoCase(object.name, reference);
  });
}

bool RemoveFromEmbed(std::vector<std::string>& embed, std::string_view reference) {
  return std::erase_if(
             embed, [&](const std::string& name) { return SameTextNoCase(name, reference); }) > 0;
}

}  // namespace

bool RewriteReferenceAttributes(THTMLITEM& tag, const ReferenceRewriter& rewrite) {
  if (tag.ItemType != THTMLItemType::Tag) return false;
  bool rebuild = false;
  // rebuild is set for any non-empty value, including a "#" target that is left unchanged, so such
  // a tag is still rebuilt.
  const auto attribute = [&](std::string_view name, bool collected) {
    const std::string value = tag.Params.GetParam(name);
    if (value.empty()) return;
    if (value[0] != '#') tag.Params.SetParam(name, rewrite(value, collected));
    rebuild = true;
  };
  switch (tag.TagId) {
    case THTMLTag::BODY:
    case THTMLTag::TABLE:
    case THTMLTag::TD:
    case THTMLTag::TR:
      attribute("background", true);
      break;
    case THTMLTag::LINK:
      attribute("href", true);
      attribute("src", true);
      break;
    case THTMLTag::A:
    case THTMLTag::AREA:
      attribute("href", false);
      break;
    case THTMLTag::IMG:
    case THTMLTag::SCRIPT:
    case THTMLTag::EMBED:
    case THTMLTag::BGSOUND:
      attribute("src", true);
      break;
    case THTMLTag::FORM:
      attribute("action", false);
      break;
    // A PARAM value counts as a reference only under the names filename and movie; any other PARAM
    // is left untouched and not rebuilt.
    case THTMLTag::PARAM: {
      const std::string name = tag.Params.GetParam("name");
      if (SameTextNoCase(name, "filename") || SameTextNoCase(name, "movie")) {
        attribute("value", true);
      }
      break;
    }
    default:
      break;
  }
  if (!rebuild) return false;
  // The white space before the tag is part of its token; the source editor's line layout
  // survives only if it is put back in front of the rebuilt tag.
  const size_t open = tag.Html.find('<');
  // Example: for "\n  <IMG src=a.gif>" the line feed and two-space indent are put back; a token
  // with no '<' gets nothing in front.
  std::string leading = tag.Html.substr(0, open == std::string::npos ? 0 : open);
  tag.Rebuild();
  tag.Html.insert(0, leading);
  return true;
}

std::string RewriteStyleReferences(std::string_view styleHtml, const ReferenceRewriter& rewrite) {
  THTMLSTYLELIST sheet(styleHtml);
  bool changed = false;
  for (int i = 0; i < sheet.Count(); ++i) {
    THTMLSTYLE& style = *sheet.Style(i);
    // IndexOfName looks only at each rule's first background-image declaration.
    const int index = style.IndexOfName("background-image");
    if (index < 0) continue;
    std::string reference = StyleReference(style.ValueFromIndex(index));
    // A reference that is empty after stripping, as from "url()", leaves the declaration as it
    // was.
    if (reference.empty()) continue;
    if (reference[0] != '#') reference = rewrite(reference, true);
    const std::string name = style.Names(index);
    const std::string value = "url(" + reference + ")";
    // The whole name=value line is compared with what would be written. A declaration already in
    // its rewritten form is not a change, and if nothing changed the original text is returned
    // with its layout.
    if (style.Strings(index) == name + "=" + value) continue;
    style.SetValue(name, value);
    changed = true;
  }
  return changed ? sheet.ToText() : std::string(styleHtml);
}

// Local paths are read from disk and web references go to fetcher. buffer is assigned only on
// success, so a failure leaves earlier bytes in place.
bool LoadObject(const std::string& reference, std::string& buffer, ObjectFetcher* fetcher) {
  if (IsLocalPath(reference)) {
    const std::string path = FilePathOf(reference);
    if (!FileExists(path)) return false;
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return false;
    buffer = std::move(*bytes);
    return true;
  }
  // A web reference with a null fetcher fails without a download, as does anything that is neither
  // local nor web.
  if (!IsWebReference(reference) || fetcher == nullptr) return false;
  std::string bytes;
  if (!fetcher->Fetch(reference, bytes)) return false;
  buffer = std::move(bytes);
  return true;
}

HtmlAnalysis AnalyseHtml(HtmlDocument& document, ObjectFetcher* fetcher) {
  HtmlAnalysis analysis;
  // The trimmed source is written back even when empty, so an all-whitespace source becomes empty
  // and Ran stays false.
  document.HtmlSource = Trim(document.HtmlSource);
  if (document.HtmlSource.empty()) return analysis;
  analysis.Ran = true;

  HtmlAnalyser analyser(document);
  THTMLPARSER parser;
  // The callback appends each rewritten item to the parser's own OutputText, which becomes the new
  // source.
  parser.OnHtmlItem = [&analyser](THTMLPARSER& sender, THTMLITEM& item) {
    analyser.Analyse(item, sender.OutputText);
    // The copies are never read here; dropping them keeps a large page from being held twice.
    sender.Items.clear();
  };
  parser.Parse(document.HtmlSource);
  // The output is moved rather than copied, and the Html of the item the parser still holds as
  // Current is appended after it.
  document.HtmlSource = std::move(parser.OutputText);
  document.HtmlSource += parser.Current().Html;
  // Base is written back so the href of the last BASE tag met outlives the removed tags; Url is
  // not touched.
  document.Base = analyser.Base();
  analysis.FramesMet = analyser.FramesMet();

  // Adding runs before removing, with the same found list; ObjectsChanged is true if either step
  // changed anything.
  const bool added = AddNewObjects(document, analyser.Found(), fetcher);
  const bool removed = RemoveStaleObjects(document, analyser.Found());
  analysis.ObjectsChanged = added || removed;
  return analysis;
}

std::optional<HtmlAnalysis> LoadHtml(HtmlDocument& document, std::string_view location,
                                     ObjectFetcher* fetcher) {
  if (!IsLocalPath(location) && !IsWebReference(location)) return std::nullopt;
  // Measured before ClearHtml empties the lists, so replacing a page that had objects reports
  // ObjectsChanged even when the new page collects none.
  const bool had_objects = !document.Objects.empty() || !document.Embed.empty();
  ClearHtml(document);
  DocumentLocation where{document.Url, document.Base};
  where.SetLocation(location);
  document.Url = std::move(where.Url);
  document.Base = std::move(where.Base);
  std::string bytes;
  // A failed load is not reported here; bytes stay empty and the analysis runs on what that
  // converts to.
  LoadObject(document.Url, bytes, fetcher);
  document.HtmlSource = TextToUtf8(bytes);
  HtmlAnalysis analysis = AnalyseHtml(document, fetcher);
  analysis.ObjectsChanged = analysis.ObjectsChanged || had_objects;
  return analysis;
}

void ClearHtml(HtmlDocument& document) {
  document.HtmlSource.clear();
  document.Objects.clear();
  document.Embed.clear();
  document.Background = PageBackground{};
}

bool IsEmbedded(const std::vector<std::string>& embed, std::string_view reference) {
  return std::any_of(embed.begin(), embed.end(),
                     [&](const std::string& name) { return SameTextNoCase(name, reference); });
}

// Only web references are added; existing entries, including local ones, stay.
void EmbedAllWebObjects(const std::vector<ProjectObject>& objects,
                        std::vector<std::string>& embed) {
  for (const ProjectObject& object : objects) {
    if (IsWebReference(object.name) && !IsEmbedded(embed, object.name)) {
      embed.push_back(object.name);
    }
  }
}

// Local entries survive, because only web references are removed.
void EmbedNoWebObjects(std::vector<std::string>& embed) {
  std::erase_if(embed, [](const std::string& name) { return IsWebReference(name); });
}

bool SwitchEmbed(const std::vector<ProjectObject>& objects, std::vector<std::string>& embed,
                 int index) {
  // index is a zero-based position in objects and is checked before use.
  if (index < 0 || index >= static_cast<int>(objects.size())) return false;
  const std::string& name = objects[static_cast<size_t>(index)].name;
  // A local object is what the page shows from disk: it can only travel inside the message.
  if (!IsWebReference(name)) return false;
  // RemoveFromEmbed reports whether the name was present; if it was not, the name is appended, so
  // two calls on the same row restore the list.
  if (!RemoveFromEmbed(embed, name)) embed.push_back(name);
  return true;
}

bool AddImageToEmbed(const std::vector<ProjectObject>& objects, std::vector<std::string>& embed,
                     std::string_view src, std::string_view base) {
  const std::string reference = ResolveForDisplay(src, base);
  // An empty resolved reference, an object missing from objects, or an entry already in embed each
  // return false with embed unchanged.
  if (reference.empty() || !HoldsObject(objects, reference) || IsEmbedded(embed, reference)) {
    return false;
  }
  embed.push_back(reference);
  return true;
}

bool RemoveImageFromEmbed(std::vector<std::string>& embed, std::string_view src,
                          std::string_view base) {
  const std::string reference = ResolveForDisplay(src, base);
  // An empty resolved reference returns false without searching; otherwise every case-insensitive
  // match is removed.
  return !reference.empty() && RemoveFromEmbed(embed, reference);
}

ObjectPreviewKind PreviewKindOf(std::string_view reference) {
  const std::string extension = UrlExtension(reference);
  for (std::string_view image : {"jpg", "jpeg", "gif", "png", "bmp"}) {
    if (extension == image) return ObjectPreviewKind::Image;
  }
  // An empty extension counts as a document, like the text and HTML extensions.
  for (std::string_view document : {"", "js", "css", "htm", "html"}) {
    if (extension == document) return ObjectPreviewKind::Document;
  }
  return ObjectPreviewKind::Other;
}

// Entries are rebuilt through Add, so duplicate paths stay duplicated and every size starts
// unknown.
void AttachmentList::SetPaths(const std::vector<std::string>& paths) {
  entries_.clear();
  for (const std::string& path : paths) Add(path);
}

std::vector<std::string> AttachmentList::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(entries_.size());
  for (const Entry& entry : entries_) paths.push_back(entry.Path);
  return paths;
}

void AttachmentList::Add(std::string path) { entries_.push_back({std::move(path), -1}); }

// Row 1 is the first entry, so row 3 removes entries_[2]; row 0 and rows above Count() return
// false.
bool AttachmentList::RemoveRow(int row) {
  if (row < 1 || row > Count()) return false;
  entries_.erase(entries_.begin() + (row - 1));
  return true;
}

// entries_.at throws std::out_of_range for an index outside the list. A missing file keeps Size at
// -1 and is tried again on the next call. Once a size is known it is not read again, even if the
// file changes.
std::string AttachmentList::SizeText(int index) {
  Entry& entry = entries_.at(static_cast<size_t>(index));
  if (entry.Size == -1 && FileExists(entry.Path)) entry.Size = FileSize(entry.Path);
  return entry.Size == -1 ? std::string(" not available") : std::to_string(entry.Size);
}

}  // namespace tess
