// The link verifier without its window: collects the link targets of the HTML version and
// fetches them one after the other, writing a report line per link and per answer.
//
// The window (or the command line) owns the report: it clears its memo before Collect, shows
// every line handed to the report callback, and calls Stop for "Quitter". The HTTP client it
// passes in is the one whose pump keeps that window alive, so Stop can come during a request.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.h"

namespace tess {

// The link targets of the A and AREA start tags of html, in document order, each "href"
// resolved for display against base ("" for a tag without one). Nothing is filtered or
// de-duplicated. A BASE start tag with an "href" sets the base of the tags after it, as a
// browser reads the page.
std::vector<std::string> CollectLinks(std::string_view html, std::string_view base);

// The language key of the class of a status code, by its hundreds: "qsHttpOk" (2),
// "qsHttpRedirection" (3), "qsHttpClientError" (4), "qsHttpServerError" (5), else
// "qsHttpUnknownError".
std::string_view StatusClassKey(int code);

// What a verification run found.
struct LinkRunSummary {
  int Checked = 0;  // links that got a result line
  int Failed = 0;   // of them, those whose status was not 2xx
  bool Stopped = false;
};

class LinkVerifier {
 public:
  using TextLookup = std::function<std::string(std::string_view key)>;
  using ReportLine = std::function<void(const std::string& line)>;

  // client, lookup and report must outlive the verifier.
  LinkVerifier(HttpClient& client, TextLookup lookup, ReportLine report);

  // Collects the links of html against base and reports their count: "qsNoLinkToVerify" when
  // there is none; otherwise "qsVerifyLinkCount" for one or "N qsVerifyLinksCount" for N,
  // then "qsClickToVerify". Returns CanVerify().
  bool Collect(std::string_view html, std::string_view base);
  // "Vérifier": links were collected and no run is under way.
  bool CanVerify() const { return !links_.empty() && !verifying_; }
  // Fetches every link in order: "qsVerifyLink" + link, then "qsVerifyResult" + "[CODE] " +
  // the text of its class; after the last one (or a Stop) "qsVerifyterminate". A Stop during
  // a request leaves that link without a result line. Does nothing unless CanVerify(); a
  // second run appends to the same report.
  LinkRunSummary Verify();
  // "Quitter": ends the request under way and the run after it.
  void Stop();

  const std::vector<std::string>& Links() const { return links_; }
  bool Verifying() const { return verifying_; }

 private:
  void Report(const std::string& line) { report_(line); }
  std::string Text(std::string_view key) const { return lookup_(key); }

  HttpClient& client_;
  TextLookup lookup_;
  ReportLine report_;
  std::vector<std::string> links_;
  bool stopped_ = false;
  bool verifying_ = false;
};

}  // namespace tess
