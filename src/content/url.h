// Splitting a URL into its parts and resolving a relative reference against a base.
//
// The rules are byte rules over the text, not RFC 3986: only the six schemes of the table are
// recognised, every other text is read as a reference without scheme, and some parts are cut
// at 255 bytes (kUrlPartLimit), so a very long URL loses its end. No input is rejected; any
// bytes give a best-effort result.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tess {

// Index into the scheme table "http:", "https:", "ftp:", "news:", "mailto:", "file:".
enum TUrlScheme : int { usHttp, usHttps, usFtp, usNews, usMailto, usFile };

// The text of a scheme ("http:" for usHttp); "http:" for an index outside the table.
std::string_view SchemeText(int scheme);

// The longest a part of a URL is kept: the text after a scheme, the text after "//", the path
// that follows a host, and the query are each cut to this many bytes.
constexpr size_t kUrlPartLimit = 255;

struct TUrl {
  // Parses text. A reference without "//" (outside its query) takes scheme, host and port from
  // base and its path is read relative to the base's path. base may be nullptr and is only read
  // during construction. A "mailto:" base has no path to resolve against and counts as none.
  explicit TUrl(std::string_view text, const TUrl* base = nullptr);

  int Scheme = usHttp;   // usHttp also when the text names no scheme of the table
  std::string Host;      // without the port; for "mailto:" the whole rest of the text
  int Port = -1;         // -1 when none was given
  std::string Path;      // the folder part, beginning and ending with "/" (or "\"); "" for mailto
  std::string Document;  // the file name followed by the query
  std::string Query;     // from "?" (included) on, or empty

  // Scheme text, "//", host, ":" and the port when one was given, path, document.
  std::string FullUrl() const;
  // FullUrl of reference parsed with this URL as its base.
  std::string Resolve(std::string_view reference) const;
};

// The URL without its document: scheme text, "//", host, ":" and port when given, path.
// BaseUrl("http://h:8080/dir/page.htm?x=1") is "http://h:8080/dir/".
std::string BaseUrl(std::string_view url);

// reference made absolute against base: a "mailto:" reference (any case) is returned as it
// is; with an empty base the result is the reference's own FullUrl; otherwise it is resolved
// against TUrl(base).
std::string AbsoluteUrl(std::string_view reference, std::string_view base);

// --- Small helpers on the text of a URL, without parsing it ---------------------------------

// Spaces become "+", then each of . , ; : / \ " ? becomes "%" and two capital hex digits
// ("." gives "%2E"). Everything else, "%", "&" and "=" included, is left as it is: the text is
// a query value built by the program, whose "&" and "=" are meant.
std::string UrlEncodeQuery(std::string_view text);

// The text before the first "?", from its last "/" on, without that "/".
std::string UrlLastSegment(std::string_view url);

// The lower-cased extension of the url's last segment, without its ".", trimmed; "\" and ":"
// count as "/". A query is not removed: "pic.GIF?v=2" gives "gif?v=2". "" when the last segment
// has no ".".
std::string UrlExtension(std::string_view url);

// For display: "http://host/a/b/file.html" gives "http://host/.../file.html". The url is cut at
// "/" (empty pieces dropped); with more than two pieces the result is the first, "//", the
// second, "/.../" and the last; otherwise the url is returned unchanged.
std::string ShortenUrl(std::string_view url);

}  // namespace tess
