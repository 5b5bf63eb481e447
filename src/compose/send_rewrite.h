// The HTML body of a message as it is sent: references rewritten for the receiver, the HTML
// signature placed, and text made 7-bit safe.
//
// Embedded local objects are referred to as "cid:" + their file name (ContentId), which is
// what the object parts of the message are labelled with. Web references are written relative
// to a BASE tag that takes the place of the HEAD start tag, so that a web object left out of
// the message is still found by the reader's mail client.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

struct SendRewriteContext {
  std::string base;  // the project's Base (document base) for resolving references
  const std::vector<std::string>* embed = nullptr;  // references sent inside the message (Embed)
  std::string htmlSignature;  // the HTML signature, already expanded; "" for none
};

// The HTML body of a message being built: html (already merged) tokenized with the sending
// rewrite, then, when no end tag of BODY or HTML was met, "</HTML>" fed with keep-state so the
// signature and a closing tag are added. Non-ASCII text becomes numeric character references,
// one per code point ('Été' gives '&#201;t&#233;').
//
// Token by token:
//   - a start tag with reference attributes (html_objects.h): each value is resolved for
//     sending against base; a web result that begins with base (exact bytes) loses that
//     prefix; a local result held in embed (ASCII case ignored) becomes "cid:" + ContentId;
//     the tag is rebuilt;
//   - HEAD: with a base that is not local (a web base or none) the tag becomes
//     '<HEAD><BASE HREF="' + base + '">', its own attributes dropped;
//   - SBVAR start and end tags are dropped;
//   - the first end tag of BODY or HTML gets the signature and CR LF in front of it (nothing
//     when the signature is empty); later ones are left as they are;
//   - text runs: every non-ASCII character becomes "&#" + its code point + ";" (a byte that is
//     not part of valid UTF-8 is taken as the Latin-1 character of that value);
//   - style blocks: their "background-image" references are rewritten as tag references are;
//   - everything else, attribute values and comments included, keeps its bytes.
std::string RewriteHtmlForSending(std::string_view html, const SendRewriteContext& context);

}  // namespace tess
