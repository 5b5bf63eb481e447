// Small URL text helpers. They work on the text alone; see the content layer for parsing and
// resolving URLs.
#pragma once

#include <string>
#include <string_view>

namespace tess {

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
