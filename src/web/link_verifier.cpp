/*
 * Collects the A and AREA targets of an HTML text through the parser's item callback, then fetches
 * them one by one with the shared HttpClient. Every line passes through the lookup and report
 * callbacks. Collect fills links_ and must come before Verify. verifying_ turns Collect away while
 * a run is under way, and stopped_, which Stop sets, ends the loop after the request it
 * interrupts.
 */
#include "web/link_verifier.h"

#include <utility>

#include "content/html_parser.h"
#include "content/references.h"

namespace tess {

std::vector<std::string> CollectLinks(std::string_view html, std::string_view base) {
  DocumentLocation location;
  location.Base = std::string(base);
  std::vector<std::string> links;
  THTMLPARSER parser;
  // The lambda reads location.Base at each tag, so a BASE tag changes only the links that follow
  // it.
  parser.OnHtmlItem = [&](THTMLPARSER&, THTMLITEM& item) {
    if (item.ItemType != THTMLItemType::Tag) return;
    if (item.TagId == THTMLTag::A || item.TagId == THTMLTag::AREA) {
      links.push_back(ResolveForDisplay(item.Params.GetParam("href"), location.Base));
    } else if (item.TagId == THTMLTag::BASE && item.Params.HasParam("href")) {
      location.SetBaseFrom(item.Params.GetParam("href"));
    }
  };
  parser.Parse(html);
  return links;
}

std::string_view StatusClassKey(int code) {
  if (code < 200 || code >= 600) return "qsHttpUnknownError";
  // 404 gives 4, the client-error key; 599 gives 5 and the default server-error key; 600 was
  // already sent to the unknown key above.
  switch (code / 100) {
    case 2:
      return "qsHttpOk";
    case 3:
      return "qsHttpRedirection";
    case 4:
      return "qsHttpClientError";
    default:
      return "qsHttpServerError";
  }
}

LinkVerifier::LinkVerifier(HttpClient& client, TextLookup lookup, ReportLine report)
    : client_(client), lookup_(std::move(lookup)), report_(std::move(report)) {}

bool LinkVerifier::Collect(std::string_view html, std::string_view base) {
  // The window may be activated again while a run is under way: the list it walks stays.
  if (verifying_) return false;
  links_ = CollectLinks(html, base);
  if (links_.empty()) {
    Report(Text("qsNoLinkToVerify"));
    return false;
  }
  if (links_.size() == 1) {
    Report(Text("qsVerifyLinkCount"));
  } else {
    Report(std::to_string(links_.size()) + " " + Text("qsVerifyLinksCount"));
  }
  Report(Text("qsClickToVerify"));
  return CanVerify();
}

LinkRunSummary LinkVerifier::Verify() {
  LinkRunSummary summary;
  if (!CanVerify()) return summary;
  verifying_ = true;
  // A run that an earlier Stop ended starts again unstopped.
  stopped_ = false;
  for (const std::string& link : links_) {
    Report(Text("qsVerifyLink") + link);
    const LinkStatus status = VerifyLinkGet(client_, link);
    // This is tested after the request returns, so a Stop during the request leaves that link
    // uncounted and without a result line.
    if (stopped_) break;
    ++summary.Checked;
    // A 3xx answer counts as failed too.
    if (status.Code < 200 || status.Code > 299) ++summary.Failed;
    Report(Text("qsVerifyResult") + "[" + std::to_string(status.Code) + "] " +
           Text(StatusClassKey(status.Code)));
  }
  summary.Stopped = stopped_;
  verifying_ = false;
  Report(Text("qsVerifyterminate"));
  return summary;
}

void LinkVerifier::Stop() {
  stopped_ = true;
  client_.Cancel();
}

}  // namespace tess
