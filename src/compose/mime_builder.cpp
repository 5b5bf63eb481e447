#include "compose/mime_builder.h"

#include <algorithm>
#include <functional>

#include "compose/send_rewrite.h"
#include "content/references.h"
#include "platform/files.h"
#include "util/email_address.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr size_t kDateHeader = 4;  // index of "Date" in kHeaderNames
constexpr std::string_view kPreamble = "This is a multipart message in MIME format";
constexpr std::string_view kImageExtensions[] = {"jpg", "jpeg", "gif", "png", "bmp"};

// Whether a line of text (lines ended by CR, LF or CR LF) holds more than limit octets.
bool HasLineLongerThan(std::string_view text, size_t limit) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > limit) return true;
    start = end + 1;
  }
  return false;
}

// The domain of an address when it can stand in a Message-ID as it is; "" otherwise.
std::string IdDomain(std::string_view value) {
  std::string_view address = TrimView(SplitMailboxValue(value).address);
  if (address.empty() || !IsValidEmail(address)) return {};
  std::string domain = EmailDomain(address);
  bool usable = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  });
  return usable ? domain : std::string();
}

struct ObjectNames {
  std::string fileName;
  std::string extension;
};

ObjectNames NamesOfObject(std::string_view url) {
  ObjectNames names;
  if (IsLocalPath(url)) {
    names.fileName = FileNameOf(std::string(url));
    size_t dot = names.fileName.rfind('.');
    if (dot != std::string::npos) names.extension = names.fileName.substr(dot + 1);
    return names;
  }
  std::string_view path = url.substr(0, url.find('?'));
  names.fileName = std::string(path.substr(path.rfind('/') + 1));
  // The extension is taken from the whole reference, query included ('pic.gif?v=2' gives
  // 'gif?v=2', which no table knows: such an object goes out as text/html).
  std::string lowered = LowerAscii(url);
  std::replace_if(
      lowered.begin(), lowered.end(), [](char c) { return c == '\\' || c == ':'; }, '/');
  std::string_view last = std::string_view(lowered).substr(lowered.rfind('/') + 1);
  size_t dot = last.rfind('.');
  if (dot != std::string_view::npos) names.extension = Trim(last.substr(dot + 1));
  return names;
}

std::string ObjectContentType(std::string_view extension) {
  std::string type = ContentTypeFor(extension);
  if (!type.empty()) return type;
  for (std::string_view image : kImageExtensions) {
    if (SameTextNoCase(extension, image)) return "image/" + std::string(extension);
  }
  return "text/html";
}

class MessageWriter {
 public:
  MessageWriter(const MessageInput& input, const MergeInput& merge, std::vector<std::string>& lines,
                MimeRandom& random)
      : in_(input),
        merge_(merge),
        lines_(lines),
        random_(random),
        charset_(CharsetOfName(input.Charset)),
        label_(CharsetLabel(charset_)) {}

  void Build() {
    lines_.clear();
    AddHeader();
    bool html = in_.UseHtml && !TrimView(in_.HtmlSource).empty();
    std::function<void()> content = [this, html] {
      if (html) {
        AddRelated();
      } else {
        AddTextPart();
      }
    };
    if (in_.Attachments.empty()) {
      content();
    } else {
      AddMixed(content);
    }
  }

 private:
  std::string Merge(std::string_view text) const {
    return MergeFields(text, merge_.record, merge_.fieldNames, merge_.globals);
  }

  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void AddBlank() { lines_.emplace_back(); }

  // Every line break in text, of whatever form, ends a line; an ending at the very end gives
  // an empty last line, so that text + CR LF is exactly what is written.
  void AddText(std::string_view text) {
    size_t start = 0;
    while (true) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) break;
      lines_.emplace_back(text.substr(start, end - start));
      start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    lines_.emplace_back(text.substr(start));
  }

  void AddHeader() {
    std::string fromValue;
    for (size_t i = 0; i < kHeaderNames.size(); ++i) {
      std::string_view value = TrimView(in_.HeaderValues[i]);
      if (!value.empty() && value != "<>") {
        std::string encoded = MergedHeaderValue(kHeaderNames[i], value);
        if (i == 0) fromValue = Merge(value);
        AddText(std::string(kHeaderNames[i]) + ": " + encoded);
      }
      if (i == kDateHeader) AddMessageId(fromValue);
    }
    if (!in_.ExtraHeaderLine.empty()) AddText(in_.ExtraHeaderLine);
    AddUnsubscribe();
  }

  // A mailbox template splits before it is merged: the fields of the name then stay in the
  // name and those of the address in the address, whatever the recipient's data holds.
  std::string MergedHeaderValue(std::string_view name, std::string_view value) const {
    if (!IsMailboxHeader(name)) return EncodeHeaderValue(name, Merge(value), in_.Charset);
    MailboxParts parts = SplitMailboxValue(value);
    if (!parts.bracketed) return EncodeHeaderValue(name, Merge(value), in_.Charset);
    const std::string mergedName = Merge(parts.name);
    const std::string mergedAddress = Merge(parts.address);
    return EncodeMailbox(name, {mergedName, mergedAddress, true}, in_.Charset);
  }

  void AddUnsubscribe() {
    const std::string web = Merge(TrimView(in_.UnsubscribeWeb));
    const std::string value = ListUnsubscribeValue(Merge(TrimView(in_.UnsubscribeMail)), web);
    if (value.empty()) return;
    AddText("List-Unsubscribe: " + value);
    // One-click unsubscribing (a POST from the mailbox provider) needs a secure web address.
    if (StartsWithNoCase(TrimView(web), "https://")) {
      Add("List-Unsubscribe-Post: List-Unsubscribe=One-Click");
    }
  }

  void AddMessageId(std::string_view fromValue) {
    std::string domain = IdDomain(fromValue);
    if (domain.empty()) domain = IdDomain(in_.SmtpSender);
    if (domain.empty()) domain = "localhost";
    Add("Message-ID: <" + NewUniquePart(random_) + "@" + domain + ">");
  }

  void AddBoundaryHeader(std::string_view subtype, const std::string& boundary) {
    Add("Content-Type: multipart/" + std::string(subtype) + "; boundary=\"" + boundary + "\"");
    AddBlank();
  }

  // head + "; " + parameter, the parameter on a continuation line of its own when the two
  // would make a long line or the parameter is folded itself.
  void AddWithParameter(std::string head, std::string_view parameter) {
    if (parameter.find('\r') == std::string_view::npos &&
        head.size() + 2 + parameter.size() <= kFoldColumn) {
      Add(head + "; " + std::string(parameter));
      return;
    }
    Add(head + ";");
    AddText(" " + std::string(parameter));
  }

  void AddMixed(const std::function<void()>& content) {
    std::string boundary = NewBoundary(random_);
    AddBoundaryHeader("mixed", boundary);
    Add(std::string(kPreamble));
    AddBlank();
    Add("--" + boundary);
    content();
    AddBlank();
    for (const std::string& path : in_.Attachments) {
      if (!FileExists(path)) continue;
      std::optional<std::string> bytes = ReadWholeFile(path);
      if (!bytes) throw EFOpenError("Cannot open file \"" + path + "\"");
      Add("--" + boundary);
      AddAttachmentPart(path, *bytes);
      AddBlank();
    }
    Add("--" + boundary + "--");
    AddBlank();
  }

  void AddRelated() {
    if (in_.Embed.empty()) {
      AddAlternative();
      return;
    }
    // The root of the related parts is the alternative part; readers that meet a related
    // part without its "type" may not know which part to show.
    std::string boundary = NewBoundary(random_);
    Add("Content-Type: multipart/related; type=\"multipart/alternative\";");
    Add(" boundary=\"" + boundary + "\"");
    AddBlank();
    Add("--" + boundary);
    AddAlternative();
    AddBlank();
    for (const std::string& url : in_.Embed) {
      Add("--" + boundary);
      AddObjectPart(url);
      AddBlank();
    }
    Add("--" + boundary + "--");
    AddBlank();
  }

  void AddAlternative() {
    std::string boundary = NewBoundary(random_);
    AddBoundaryHeader("alternative", boundary);
    Add("--" + boundary);
    AddTextPart();
    AddBlank();
    Add("--" + boundary);
    AddHtmlPart();
    AddBlank();
    Add("--" + boundary + "--");
    AddBlank();
  }

  // A body part: sent as it is when 8-bit bodies are allowed and every line fits the 998
  // octets SMTP carries, otherwise as quoted-printable.
  void AddBodyPart(std::string_view type, const std::string& body) {
    Add("Content-Type: " + std::string(type) + "; charset=\"" + std::string(label_) + "\"");
    if (in_.EightBit && !HasLineLongerThan(body, kMaxLineOctets)) {
      Add("Content-Transfer-Encoding: 8bit");
      AddBlank();
      AddText(body);
    } else {
      Add("Content-Transfer-Encoding: quoted-printable");
      AddBlank();
      AddText(QuotedPrintable(body, true));
    }
  }

  void AddTextPart() {
    std::string body = Merge(in_.TextBody);
    if (in_.Signature && !in_.TextSignature.empty()) {
      // The signature goes on a line of its own even when the text does not end with a break.
      if (!body.empty() && body.back() != '\n' && body.back() != '\r') body += "\r\n";
      body += in_.TextSignature;
    }
    AddBodyPart("text/plain", ConvertFromUtf8(body, charset_));
  }

  void AddHtmlPart() {
    SendRewriteContext context;
    context.base = in_.Base;
    context.embed = &in_.Embed;
    if (in_.Signature) context.htmlSignature = in_.HtmlSignature;
    std::string body = RewriteHtmlForSending(Merge(in_.HtmlSource), context);
    // The rewrite leaves only attribute values and comments outside ASCII; those follow the
    // plain-text rule of the set.
    AddBodyPart("text/html", ConvertFromUtf8(body, charset_));
  }

  const ProjectObject* FindObject(std::string_view url) const {
    for (const ProjectObject& object : in_.Objects) {
      if (SameTextNoCase(object.name, url)) return &object;
    }
    return nullptr;
  }

  void AddObjectPart(const std::string& url) {
    ObjectNames names = NamesOfObject(url);
    AddWithParameter("Content-Type: " + JoinLineBreaks(ObjectContentType(names.extension)),
                     NameParameter(names.fileName));
    Add("Content-Transfer-Encoding: base64");
    if (IsWebReference(url)) {
      Add("Content-Location: " + UriForHeader(url));
    } else {
      std::string id = ContentId(url);
      Add("Content-ID: <" + id + ">");
      Add("Content-Location: " + id);
    }
    AddBlank();
    // An object whose content was never loaded goes out empty rather than stopping the send.
    if (const ProjectObject* object = FindObject(url)) AppendBase64Lines(object->bytes, lines_);
  }

  void AddAttachmentPart(const std::string& path, std::string_view bytes) {
    const std::string fileName = FileNameOf(path);
    AddWithParameter("Content-Type: application/octet-stream", NameParameter(fileName));
    Add("Content-Transfer-Encoding: base64");
    AddWithParameter("Content-Disposition: attachment", FilenameParameter(fileName));
    AddBlank();
    AppendBase64Lines(bytes, lines_);
  }

  const MessageInput& in_;
  const MergeInput& merge_;
  std::vector<std::string>& lines_;
  MimeRandom& random_;
  MessageCharset charset_;
  std::string_view label_;
};

}  // namespace

int64_t BuildMessage(const MessageInput& input, const MergeInput& merge,
                     std::vector<std::string>& lines, MimeRandom& random) {
  MessageWriter(input, merge, lines, random).Build();
  int64_t size = 0;
  for (const std::string& line : lines) size += static_cast<int64_t>(line.size()) + 2;
  return size;
}

}  // namespace tess
