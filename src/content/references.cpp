#include "content/references.h"

#include <vector>

#include "content/url.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::string_view kFilePrefix = "file://";

// "/img/a.gif" is a file on this machine only when the page itself is; on a web page it
// names a document at the root of the page's server.
bool IsRootRelativeOnWeb(std::string_view ref, std::string_view base) {
  return !base.empty() && !IsLocalPath(base) && !ref.empty() && ref[0] == '/';
}

// The folder a local base names, as a path ending with "/". "file://host/x/" has no folder of
// its own on this machine; its path is read from the root.
std::string FolderOfLocalBase(std::string_view base) {
  if (StartsWithNoCase(base, kFilePrefix)) base.remove_prefix(kFilePrefix.size());
  std::string folder(base);
  if (folder.empty() || folder[0] != '/') folder.insert(0, 1, '/');
  return WithTrailingBackslash(std::move(folder));
}

// path (absolute) with empty, "." and ".." segments resolved in the text; ".." stops at the
// root. A path ending in a folder ("/", "/." or "/..") keeps its final "/".
std::string NormalizedAbsolutePath(std::string_view path) {
  std::vector<std::string_view> parts;
  bool endsWithFolder = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    endsWithFolder = part.empty() || part == "." || part == "..";
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string out;
  out.reserve(path.size() + 1);
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  if (parts.empty() || endsWithFolder) out += '/';
  return out;
}

// A relative reference as a file in the folder of a local base. A reference that is already
// an absolute path ("//server/share/a.gif") is kept as it is.
std::string FileInFolderOfBase(std::string_view ref, std::string_view base) {
  if (ref[0] == '/') return std::string(ref);
  return NormalizedAbsolutePath(FolderOfLocalBase(base) + std::string(ref));
}

}  // namespace

bool IsLocalPath(std::string_view s) {
  if (StartsWithNoCase(s, kFilePrefix)) return true;
  return !s.empty() && s[0] == '/' && (s.size() == 1 || s[1] != '/');
}

bool IsWebReference(std::string_view s) {
  for (std::string_view scheme : {"http:", "https:", "ftp:", "javascript:", "mailto:"}) {
    if (StartsWithNoCase(s, scheme)) return true;
  }
  return false;
}

bool IsCid(std::string_view s) { return s.starts_with("cid:"); }

void DocumentLocation::SetLocation(std::string_view location) {
  Url = location;
  SetBaseFrom(location);
}

void DocumentLocation::SetBaseFrom(std::string_view location) {
  if (IsLocalPath(location)) {
    Base = location.substr(0, location.rfind('/') + 1);
  } else if (IsWebReference(location)) {
    Base = BaseUrl(location);
  }
}

bool DocumentLocation::BaseIsLocal() const { return IsLocalPath(Base); }

std::string ResolveForDisplay(std::string_view ref, std::string_view base) {
  if (ref.empty()) return {};
  if (IsCid(ref)) return std::string(ref.substr(4));
  if (!IsLocalPath(base) && !IsWebReference(ref) &&
      (!IsLocalPath(ref) || IsRootRelativeOnWeb(ref, base))) {
    return AbsoluteUrl(ref, base);
  }
  return std::string(ref);
}

std::string ResolveForSending(std::string_view ref, std::string_view base) {
  if (ref.empty() || IsCid(ref) || IsWebReference(ref)) return std::string(ref);
  if (IsLocalPath(ref) && !IsRootRelativeOnWeb(ref, base)) return std::string(ref);
  if (IsLocalPath(base)) return FileInFolderOfBase(ref, base);
  return AbsoluteUrl(ref, base);
}

namespace {

// A file name as the left part of a message identifier (RFC 5322 dot-atom-text, which a "cid:"
// address also carries as it is): letters, digits, "-" and inner single dots stay; every other
// byte, "_" included, is written "_XX", so two names never give the same identifier.
std::string IdentifierOfFileName(std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string id;
  id.reserve(name.size() + 16);
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool innerDot = c == '.' && i > 0 && i + 1 < name.size() && name[i - 1] != '.';
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        innerDot) {
      id += static_cast<char>(c);
    } else {
      id += '_';
      id += kHex[c >> 4];
      id += kHex[c & 15];
    }
  }
  return id;
}

}  // namespace

std::string ContentId(std::string_view ref) {
  if (IsLocalPath(ref)) {
    std::string name = IdentifierOfFileName(ref.substr(ref.rfind('/') + 1));
    return (name.empty() ? "_" : name) + "@" + std::string(kEmbeddedIdDomain);
  }
  if (IsCid(ref)) return std::string(ref.substr(4));
  return std::string(ref);
}

}  // namespace tess
