#include "content/url.h"

#include <climits>
#include <vector>

#include "util/splitting.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::string_view kSchemes[] = {"http:", "https:", "ftp:", "news:", "mailto:", "file:"};
constexpr int kSchemeCount = static_cast<int>(std::size(kSchemes));

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Decimal digits that fit an int; anything else (a sign, blanks, nothing at all) is taken as
// the web's default port.
int PortNumber(std::string_view text) {
  if (text.empty()) return 80;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 80;
    const int digit = c - '0';
    if (value > (INT_MAX - digit) / 10) return 80;
    value = value * 10 + digit;
  }
  return value;
}

// Runs of "/" (or of "\") shrink to one. A query that holds "http://" therefore loses a slash;
// callers have always received it that way.
std::string WithoutDoubledSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsSeparator(c) && !out.empty() && out.back() == c) continue;
    out += c;
  }
  return out;
}

// True when segment is dots followed by one separator ("../", "..\", "./", ".\").
bool IsDotSegment(std::string_view segment, std::string_view dots) {
  return segment.size() == dots.size() + 1 && segment.substr(0, dots.size()) == dots &&
         IsSeparator(segment.back());
}

// Removes "../" with the segment before it, then every "./". A "../" with fewer than two
// segments before it is dropped alone, so the path never rises above its root segment. The
// "./" segments are still present while ".." is applied, so "/a/./../" gives "/a/".
std::string CollapseDotSegments(std::string_view path) {
  std::string kept;  // the segments still standing, back to back
  std::vector<size_t> starts;
  kept.reserve(path.size());
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find_first_of("/\\", start);
    end = end == std::string_view::npos ? path.size() : end + 1;
    const std::string_view segment = path.substr(start, end - start);
    start = end;
    if (IsDotSegment(segment, "..")) {
      if (starts.size() >= 2) {
        kept.resize(starts.back());
        starts.pop_back();
      }
      continue;
    }
    starts.push_back(kept.size());
    kept += segment;
  }
  std::string out;
  out.reserve(kept.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t next = i + 1 < starts.size() ? starts[i + 1] : kept.size();
    const std::string_view segment = std::string_view(kept).substr(starts[i], next - starts[i]);
    if (!IsDotSegment(segment, ".")) out += segment;
  }
  return out;
}

}  // namespace

std::string_view SchemeText(int scheme) {
  return scheme >= 0 && scheme < kSchemeCount ? kSchemes[scheme] : kSchemes[usHttp];
}

TUrl::TUrl(std::string_view text, const TUrl* base) {
  // What a reference without authority means against a "mailto:" base is not defined by the
  // scheme, so it is read as if it had no base (its own FullUrl, the base's scheme ignored).
  if (base != nullptr && base->Scheme == usMailto) base = nullptr;
  std::string_view t = text;
  if (base == nullptr && t.empty()) t = "/";

  for (int i = 0; i < kSchemeCount; ++i) {
    if (StartsWithNoCase(t, kSchemes[i])) {
      Scheme = i;
      t = t.substr(kSchemes[i].size()).substr(0, kUrlPartLimit);
      break;
    }
  }
  if (Scheme == usMailto) {
    Host = t;
    return;
  }

  if (const size_t question = t.find('?'); question != std::string_view::npos) {
    Query = t.substr(question, kUrlPartLimit);
    t = t.substr(0, question);
  }

  if (t.find("//") == std::string_view::npos) {
    if (base != nullptr) {
      Scheme = base->Scheme;
      Host = base->Host;
      Port = base->Port;
    }
    if (!t.empty() && t[0] == '/') {
      Path = t;
    } else if (base != nullptr) {
      Path = base->Path;
      Path += t;
    } else {
      Path = "/";
      Path += t;
    }
  } else {
    // The authority is assumed to start the text: whatever the first two bytes are, they go.
    t = t.substr(2).substr(0, kUrlPartLimit);
    const size_t slash = t.find('/');
    if (slash == std::string_view::npos) {
      Host = t;  // a port without a path stays here: "//h:8080" keeps Host "h:8080"
      Path = "/";
    } else {
      Host = t.substr(0, slash);
      Path = t.substr(slash, kUrlPartLimit);
      if (const size_t colon = Host.find(':'); colon != std::string::npos) {
        Port = PortNumber(std::string_view(Host).substr(colon + 1));
        Host.resize(colon);
      }
    }
  }

  if (Path == "/") {
    Document = Query;
    return;
  }
  const size_t split = Path.find_last_of("/\\");
  const size_t folderEnd = split == std::string::npos ? 0 : split + 1;
  Document = WithoutDoubledSeparators(Path.substr(folderEnd) + Query);
  Path.resize(folderEnd);
  Path = CollapseDotSegments(Path);
}

std::string TUrl::FullUrl() const {
  std::string url(SchemeText(Scheme));
  url += "//";
  url += Host;
  if (Port != -1) url += ":" + std::to_string(Port);
  url += Path;
  url += Document;
  return url;
}

std::string TUrl::Resolve(std::string_view reference) const {
  return TUrl(reference, this).FullUrl();
}

std::string BaseUrl(std::string_view url) {
  const TUrl parsed(url);
  std::string base(SchemeText(parsed.Scheme));
  base += "//";
  base += parsed.Host;
  if (parsed.Port != -1) base += ":" + std::to_string(parsed.Port);
  base += parsed.Path;
  return base;
}

std::string AbsoluteUrl(std::string_view reference, std::string_view base) {
  if (StartsWithNoCase(reference, "mailto:")) return std::string(reference);
  if (base.empty()) return TUrl(reference).FullUrl();
  return TUrl(base).Resolve(reference);
}

std::string UrlEncodeQuery(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kEncoded = ".,;:/\\\"?";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      out += '+';
    } else if (kEncoded.find(c) != std::string_view::npos) {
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
  url = url.substr(0, url.find('?'));
  size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string UrlExtension(std::string_view url) {
  std::string text = LowerAscii(url);
  for (char& c : text) {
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
  if (pieces.size() <= 2) return std::string(url);
  return pieces.front() + "//" + pieces[1] + "/.../" + pieces.back();
}

}  // namespace tess
