// The objects of the HTML version of a message: the images, sounds, style sheets, scripts and
// media its tags refer to, kept with their bytes so that the message can carry them.
//
// The analysis rewrites the source with absolute references, drops its BASE tag (whose href
// becomes the base), and brings the object list and the list of embedded objects in step with
// what the source refers to. The same table of reference attributes serves the sending rewrite
// (send_rewrite.h), so both passes agree on which tag carries which reference.
//
// Nothing here talks to the user or schedules anything: every call says what changed and the
// caller shows the frames warning, refreshes its grids and requests the rebuild.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/project_object.h"
#include "content/html_parser.h"

namespace tess {

// ---- The reference attributes -------------------------------------------------------------

// Turns one non-empty reference value into the value written back. collected tells whether the
// attribute names an object that travels with the page (an image source) rather than a target
// (a link, a form's action).
using ReferenceRewriter = std::function<std::string(const std::string& value, bool collected)>;

// Rewrites the reference attributes of a start tag through rewrite:
//   BODY "background"; LINK "href" then "src"; A and AREA "href" (not collected); IMG, SCRIPT,
//   EMBED and BGSOUND "src"; TABLE, TD and TR "background"; FORM "action" (not collected);
//   PARAM "value" when its "name" is "filename" or "movie" (ASCII case ignored).
// An empty value is left alone; a value beginning with "#" (a target inside the page) is kept
// and never handed to rewrite. When at least one value was non-empty the tag is rebuilt
// (upper-case name, every parameter quoted), even when no value changed, with the white space
// that stood before it kept in front, and true is returned; otherwise the item is untouched and
// false is returned.
bool RewriteReferenceAttributes(THTMLITEM& tag, const ReferenceRewriter& rewrite);

// The output of a style-block token whose "background-image" declarations are rewritten: each
// rule's first such declaration has "url" (ASCII case ignored) and one pair of enclosing
// parentheses removed; what remains (or the whole value when it does not begin with "url") is
// rewritten as a collected reference and written back as "url(" + result + ")". Quotes inside
// the parentheses stay. When a declaration changed, the sheet's compact text (ToText) is
// returned; otherwise styleHtml itself.
std::string RewriteStyleReferences(std::string_view styleHtml, const ReferenceRewriter& rewrite);

// ---- The document and its objects ---------------------------------------------------------

// White: the page background when no BODY says otherwise. Colours are held with red in the
// lowest byte, then green, then blue.
inline constexpr uint32_t kPageWhite = 0xFFFFFF;

// The page background that the content tools pre-fill their dialog with.
struct PageBackground {
  uint32_t Colour = kPageWhite;
  std::string Image;
};

// The parts of a project that the analysis reads and writes. The caller keeps them alive for
// as long as the document is used.
struct HtmlDocument {
  std::string& HtmlSource;
  std::string& Url;   // where the HTML came from
  std::string& Base;  // what its relative references are resolved against
  // References (absolute local paths or web references) with their bytes; names compared
  // without regard to ASCII case.
  std::vector<ProjectObject>& Objects;
  // The references of Objects that travel inside the message, compared without regard to case.
  std::vector<std::string>& Embed;
  PageBackground& Background;
};

// Where web objects come from: the download window of the front end. Fetch fills bytes and
// returns true, or returns false when the download was aborted.
class ObjectFetcher {
 public:
  virtual ~ObjectFetcher() = default;
  virtual bool Fetch(const std::string& url, std::string& bytes) = 0;
};

// What an analysis found, for the caller to act on. After any analysis, whether it ran or not,
// the caller requests an immediate rebuild of the message.
struct HtmlAnalysis {
  bool Ran = false;             // false when the trimmed source was empty: nothing changed
  bool FramesMet = false;       // a FRAME or IFRAME start tag: show the warning "qsFrames"
  bool ObjectsChanged = false;  // Objects or Embed changed: refresh the objects grid
};

// Reads a local file (a path beginning with "/" or "file://") into buffer, or fetches a web
// reference through fetcher (a null fetcher fails). False for a missing file, an aborted
// download or any other kind of reference; buffer is then left as it was.
bool LoadObject(const std::string& reference, std::string& buffer, ObjectFetcher* fetcher);

// Trims HtmlSource; when something is left, rewrites it with every reference made absolute
// (the resolution for sending), drops its BASE tags (each href sets the base from then on;
// Url stays), takes the page background from BODY, and synchronises the objects:
//   1. each collected reference that Objects lacks is appended with empty bytes and loaded;
//      the first failure stops this step (that object stays, empty and not embedded, and the
//      references after it wait for the next analysis); a success enters Embed;
//   2. every object that the source no longer refers to is removed, from Embed too.
// References inside NOSCRIPT are rewritten but not collected.
HtmlAnalysis AnalyseHtml(HtmlDocument& document, ObjectFetcher* fetcher);

// Replaces the HTML version by the content of a local path or web reference: ClearHtml, then
// Url := location (Base follows), the loaded bytes become HtmlSource (as UTF-8, converted from
// Windows-1252 when they are not valid UTF-8; empty when loading failed), then AnalyseHtml.
// nullopt, with nothing changed, for any other kind of location.
std::optional<HtmlAnalysis> LoadHtml(HtmlDocument& document, std::string_view location,
                                     ObjectFetcher* fetcher);

// Empties HtmlSource, Objects and Embed and makes the page background white with no image.
// Url and Base stay. The undo copy and the preview belong to the caller.
void ClearHtml(HtmlDocument& document);

// ---- The objects page ---------------------------------------------------------------------

// Whether embed holds reference, ASCII case ignored.
bool IsEmbedded(const std::vector<std::string>& embed, std::string_view reference);

// "Inclure tous": appends to embed every web reference of objects that it lacks.
void EmbedAllWebObjects(const std::vector<ProjectObject>& objects, std::vector<std::string>& embed);
// "Inclure aucun": removes every web reference from embed.
void EmbedNoWebObjects(std::vector<std::string>& embed);
// A double-click or the space key on the row of objects[index]: a web object is appended to
// embed, or removed when it is in it. False, with nothing changed, for a local object or an
// index outside the list.
bool SwitchEmbed(const std::vector<ProjectObject>& objects, std::vector<std::string>& embed,
                 int index);

// The two items of the preview's context menu on an image whose "src" is src. The src is
// resolved for display against base first; both apply to local objects too.
// "Ajouter l'image aux &objets inclus": appended to embed when objects holds it and embed does
// not. "Su&pprimer l'image des objets inclus": removed from embed. True when embed changed.
bool AddImageToEmbed(const std::vector<ProjectObject>& objects, std::vector<std::string>& embed,
                     std::string_view src, std::string_view base);
bool RemoveImageFromEmbed(std::vector<std::string>& embed, std::string_view src,
                          std::string_view base);

// How the viewer of the objects page shows an object, by the extension of its reference.
enum class ObjectPreviewKind : uint8_t {
  Image,     // "jpg", "jpeg", "gif", "png", "bmp"
  Document,  // "js", "css", "htm", "html" or no extension: text or HTML ("Copier" offered)
  Other,
};
ObjectPreviewKind PreviewKindOf(std::string_view reference);

// ---- The attachments page -----------------------------------------------------------------

// The files sent as attachments, each with its size cached once it is known. Only the paths
// belong in the project file.
class AttachmentList {
 public:
  struct Entry {
    std::string Path;
    int64_t Size = -1;  // -1 while unknown
  };

  // Replaces the entries; every size becomes unknown.
  void SetPaths(const std::vector<std::string>& paths);
  std::vector<std::string> Paths() const;

  // "Ajouter": appends with an unknown size, even a path already listed.
  void Add(std::string path);
  // "Supprimer" on grid row `row`: rows count the heading as 0, so entry row - 1 goes. False,
  // with nothing removed, for the heading or a row past the last entry.
  bool RemoveRow(int row);

  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& At(int index) const { return entries_.at(static_cast<size_t>(index)); }

  // The size shown for entry index: an unknown size is read from the file first and cached
  // when the file exists; the size in decimal, or " not available" while it stays unknown.
  std::string SizeText(int index);

 private:
  std::vector<Entry> entries_;
};

}  // namespace tess
