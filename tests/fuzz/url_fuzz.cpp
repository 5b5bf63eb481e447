// Feeds arbitrary bytes to URL parsing and reference resolution. The input is a reference, a
// NUL or line feed, and a base (the reference alone when neither occurs). Nothing may crash,
// and the parts that parsing cuts at 255 bytes must never be longer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/references.h"
#include "content/url.h"
#include "util/text_tools.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "url: %s\n", what);
  std::abort();
}

bool HasTableScheme(std::string_view text) {
  for (int i = 0; i <= tess::usFile; ++i) {
    if (tess::StartsWithNoCase(text, tess::SchemeText(i))) return true;
  }
  return false;
}

void CheckParts(const tess::TUrl& url, std::string_view text, bool withBase) {
  if (url.Scheme < tess::usHttp || url.Scheme > tess::usFile) Fail("scheme out of the table");
  if (url.Host.size() > tess::kUrlPartLimit) Fail("host longer than the limit");
  if (url.Query.size() > tess::kUrlPartLimit) Fail("query longer than the limit");
  if (url.Port < -1) Fail("negative port");
  if (url.Scheme == tess::usMailto) return;
  if (!url.Query.empty() && url.Query[0] != '?') Fail("query without '?'");
  if (url.Path.empty() || url.Path[0] != '/') Fail("path not from the root");
  const char last = url.Path.back();
  if (last != '/' && last != '\\') Fail("path not ending in a separator");
  // After a scheme only 255 bytes are read, so a parse that took nothing from a base stays
  // within them (the path gains at most its leading "/", the document adds the query).
  if (!withBase && HasTableScheme(text)) {
    if (url.Path.size() > tess::kUrlPartLimit + 1) Fail("path longer than the limit");
    if (url.Document.size() > 2 * tess::kUrlPartLimit) Fail("document longer than the limit");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find_first_of(std::string_view("\0\n", 2));
  const std::string_view ref = input.substr(0, cut);
  const std::string_view base = cut == std::string_view::npos ? "" : input.substr(cut + 1);

  const tess::TUrl baseUrl(base);
  CheckParts(baseUrl, base, false);
  const tess::TUrl refUrl(ref);
  CheckParts(refUrl, ref, false);
  const tess::TUrl resolved(ref, &baseUrl);
  CheckParts(resolved, ref, true);
  if (resolved.FullUrl() != baseUrl.Resolve(ref)) Fail("Resolve differs from parsing");
  (void)refUrl.FullUrl();

  const std::string absolute = tess::AbsoluteUrl(ref, base);
  if (tess::StartsWithNoCase(ref, "mailto:") && absolute != ref) Fail("mailto changed");
  (void)tess::BaseUrl(base);
  (void)tess::BaseUrl(ref);

  tess::DocumentLocation location;
  location.SetLocation(base);
  if (location.Url != base) Fail("location not stored");
  const std::string display = tess::ResolveForDisplay(ref, location.Base);
  const std::string sending = tess::ResolveForSending(ref, location.Base);
  if (location.BaseIsLocal() && !ref.empty() && !tess::IsLocalPath(ref) &&
      !tess::IsWebReference(ref) && !tess::IsCid(ref) && (sending.empty() || sending[0] != '/')) {
    Fail("sending against a local base gave no absolute path");
  }
  (void)display;
  (void)tess::ContentId(sending);
  return 0;
}
