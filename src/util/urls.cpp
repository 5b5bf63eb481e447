/*
 * Rewrites URL text without parsing it: it encodes a query value, picks the last path segment or
 * the extension, and shortens a URL for display. Each function is a single pass over the string or
 * its pieces, and none shares state.
 */
#include "util/urls.h"

#include <vector>

#include "util/splitting.h"
#include "util/text_tools.h"

namespace tess {

std::string UrlEncodeQuery(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kEncoded = ".,;:/\\\"?";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      out += '+';
    } else if (kEncoded.find(c) != std::string_view::npos) {
      // '?' is 0x3F: the high nibble 3 and the low nibble F index kHex, giving "%3F".
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string UrlLastSegment(std::string_view url) {
  // With no "?", find gives npos and substr keeps the whole url.
  url = url.substr(0, url.find('?'));
  size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string UrlExtension(std::string_view url) {
  std::string text = LowerAscii(url);
  for (char& c : text) {
    // "C:\dir\a.PNG" becomes "c//dir/a.png", so the cut after the last "/" leaves "a.png" and the
    // result is "png".
    if (c == '\\' || c == ':') c = '/';
  }
  size_t slash = text.rfind('/');
  if (slash != std::string::npos) text.erase(0, slash + 1);
  size_t dot = text.rfind('.');
  if (dot == std::string::npos) return {};
  return Trim(std::string_view(text).substr(dot + 1));
}

std::string ShortenUrl(std::string_view url) {
  std::vector<std::string> pieces;
  SplitOnChars(url, pieces, "/");
  // "host/file" splits into two pieces and comes back unchanged.
  if (pieces.size() <= 2) return std::string(url);
  return pieces.front() + "//" + pieces[1] + "/.../" + pieces.back();
}

}  // namespace tess
