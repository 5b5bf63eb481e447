#include "compose/send_rewrite.h"

#include <cstdint>
#include <utility>

#include "compose/html_objects.h"
#include "content/html_parser.h"
#include "content/references.h"

namespace tess {

namespace {

// The length of the UTF-8 sequence that starts at text[i] and its code point; 0 when the bytes
// there are no valid sequence (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8At(std::string_view text, size_t i, char32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void AppendNumericReference(std::string& out, char32_t code) {
  out += "&#";
  out += std::to_string(static_cast<uint32_t>(code));
  out += ';';
}

// Mail may pass through relays that only carry 7-bit text, and the message's character set
// need not hold every character; numeric references survive both.
void AppendWithNumericReferences(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t ascii_end = i;
    while (ascii_end < text.size() && static_cast<uint8_t>(text[ascii_end]) < 0x80) ++ascii_end;
    out.append(text.data() + i, ascii_end - i);
    i = ascii_end;
    if (i == text.size()) break;
    char32_t code = 0;
    const size_t length = DecodeUtf8At(text, i, code);
    if (length == 0) {
      AppendNumericReference(out, static_cast<uint8_t>(text[i]));
      ++i;
    } else {
      AppendNumericReference(out, code);
      i += length;
    }
  }
}

class SendRewriter {
 public:
  explicit SendRewriter(const SendRewriteContext& context) : context_(context) {}

  bool SignaturePlaced() const { return signature_placed_; }

  void Rewrite(THTMLITEM& item, std::string& out) {
    switch (item.ItemType) {
      case THTMLItemType::Tag:
        StartTag(item, out);
        break;
      case THTMLItemType::EndTag:
        EndTag(item, out);
        break;
      case THTMLItemType::Text:
        AppendWithNumericReferences(out, item.Html);
        break;
      case THTMLItemType::Style:
        out += RewriteStyleReferences(item.Html, Rewriter());
        break;
      default:
        out += item.Html;
        break;
    }
  }

 private:
  ReferenceRewriter Rewriter() const {
    return [this](const std::string& value, bool) { return Reference(value); };
  }

  std::string Reference(const std::string& value) const {
    std::string r = ResolveForSending(value, context_.base);
    // The BASE tag written in place of HEAD makes the reference whole again for the reader.
    if (IsWebReference(r) && r.starts_with(context_.base)) r.erase(0, context_.base.size());
    if (IsLocalPath(r) && context_.embed != nullptr && IsEmbedded(*context_.embed, r)) {
      r = "cid:" + ContentId(r);
    }
    return r;
  }

  void StartTag(THTMLITEM& item, std::string& out) const {
    if (item.TagId == THTMLTag::SBVAR) return;
    if (item.TagId == THTMLTag::HEAD && !IsLocalPath(context_.base)) {
      out.append(item.Html, 0, item.Html.find('<'));
      out += "<HEAD><BASE HREF=\"";
      out += context_.base;
      out += "\">";
      return;
    }
    RewriteReferenceAttributes(item, Rewriter());
    out += item.Html;
  }

  void EndTag(const THTMLITEM& item, std::string& out) {
    if (item.TagId == THTMLTag::SBVAR) return;
    if (item.TagId == THTMLTag::BODY || item.TagId == THTMLTag::HTML) {
      if (!signature_placed_ && !context_.htmlSignature.empty()) {
        out += context_.htmlSignature;
        out += "\r\n";
      }
      signature_placed_ = true;
    }
    out += item.Html;
  }

  const SendRewriteContext& context_;
  bool signature_placed_ = false;
};

}  // namespace

std::string RewriteHtmlForSending(std::string_view html, const SendRewriteContext& context) {
  SendRewriter rewriter(context);
  THTMLPARSER parser;
  parser.OnHtmlItem = [&rewriter](THTMLPARSER& sender, THTMLITEM& item) {
    rewriter.Rewrite(item, sender.OutputText);
    // The copies are never read here; dropping them keeps a large page from being held twice.
    sender.Items.clear();
  };
  parser.Parse(html);
  if (!rewriter.SignaturePlaced()) parser.Parse("</HTML>", true);
  // What no token claimed (white space after the last tag) is kept rather than lost.
  std::string out = std::move(parser.OutputText);
  out += parser.Current().Html;
  return out;
}

}  // namespace tess
