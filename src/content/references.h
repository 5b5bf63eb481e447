// How a reference found in the HTML of a message (an image source, a link target, a style
// sheet's url(...)) is classified and resolved against the document's location.
//
// On this platform a local path begins with "/" or "file://" and folders end with "/". A
// reference beginning with "//" is not local: on the web it is a scheme-relative address.
#pragma once

#include <string>
#include <string_view>

namespace tess {

// s begins with "file://" (ASCII case ignored), or with a "/" that is not followed by another.
bool IsLocalPath(std::string_view s);
// s begins with "http:", "https:", "ftp:", "javascript:" or "mailto:" (ASCII case ignored).
bool IsWebReference(std::string_view s);
// s begins with "cid:" (case kept): the reference of an object embedded in the message.
bool IsCid(std::string_view s);

// Where the HTML version came from (a file path, a "file://" address or a web address) and
// the base its relative references are resolved against.
struct DocumentLocation {
  std::string Url;
  std::string Base;

  // Stores location as Url and derives Base from it (SetBaseFrom).
  void SetLocation(std::string_view location);
  // Derives Base from location, leaving Url alone (a BASE tag does this): a local location
  // gives its folder, up to and including its last "/"; a web reference gives its BaseUrl; any
  // other location, the empty one included, leaves Base as it was.
  void SetBaseFrom(std::string_view location);
  bool BaseIsLocal() const;
};

// Against a web base (one that is neither empty nor local) a reference beginning with a single
// "/" is root-relative, not a local path: "/img/a.gif" on "http://h/dir/" means
// "http://h/img/a.gif". Both resolutions below treat it so. With an empty base it stays a
// local path (a picture inserted from disk into a new message).

// For display and link checking. "" stays ""; "cid:" loses its prefix; against a base that is
// not local, a reference that is neither local nor a web reference is made absolute with
// AbsoluteUrl; everything else is returned unchanged, so in a page loaded from disk relative
// references stay relative.
std::string ResolveForDisplay(std::string_view ref, std::string_view base);

// For sending. "", "cid:" references, web references and local paths are returned unchanged.
// Against a local base any other reference becomes an absolute file path in the base's folder
// ("." and ".." resolved in the text; nothing on disk is consulted or created). Against any
// other base it is made absolute with AbsoluteUrl.
std::string ResolveForSending(std::string_view ref, std::string_view base);

// The right part of the identifiers ContentId makes for local files.
inline constexpr std::string_view kEmbeddedIdDomain = "tessaline";

// The name an embedded object goes by in "Content-ID" and "cid:" references. For a local path
// it is made of its file name as a valid message identifier, the same in both places with no
// encoding: "logo été.png" gives "logo_20_C3_A9t_C3_A9.png@tessaline". The rest of a "cid:"
// reference and any other reference are taken as they are.
std::string ContentId(std::string_view ref);

}  // namespace tess
