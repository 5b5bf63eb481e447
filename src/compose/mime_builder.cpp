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

// A CR or LF taken from a file name or a reference would start a header line of its own.
std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

// text between double quotes, as a MIME parameter value; a quote or backslash inside would
// otherwise end the value early.
std::string QuotedParameter(std::string_view text) {
  std::string quoted = "\"";
  for (char c : OneLine(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// The address of a 'name <address>' value, or the whole value when it has no angle brackets.
std::string_view MailboxAddress(std::string_view value) {
  std::string_view trimmed = TrimView(value);
  size_t open = trimmed.rfind('<');
  if (trimmed.empty() || trimmed.back() != '>' || open == std::string_view::npos) return trimmed;
  return TrimView(trimmed.substr(open + 1, trimmed.size() - open - 2));
}

// The domain of an address when it can stand in a Message-ID as it is; "" otherwise.
std::string IdDomain(std::string_view value) {
  std::string_view address = MailboxAddress(value);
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
        std::string merged = Merge(value);
        if (i == 0) fromValue = merged;
        std::string line(kHeaderNames[i]);
        line += ": ";
        line += EncodeHeaderValue(kHeaderNames[i], merged, in_.Charset);
        AddText(line);
      }
      if (i == kDateHeader) AddMessageId(fromValue);
    }
    if (!in_.ExtraHeaderLine.empty()) AddText(in_.ExtraHeaderLine);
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
    std::string boundary = NewBoundary(random_);
    AddBoundaryHeader("related", boundary);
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

  void AddBody(const std::string& body) {
    if (in_.EightBit) {
      AddText(body);
    } else {
      AddText(QuotedPrintable(body, true));
    }
  }

  void AddTextPart() {
    Add("Content-Type: text/plain; charset=\"" + std::string(label_) + "\"");
    Add(in_.EightBit ? "Content-Transfer-Encoding: 8bit"
                     : "Content-Transfer-Encoding: quoted-printable");
    AddBlank();
    std::string body = Merge(in_.TextBody);
    if (in_.Signature && !in_.TextSignature.empty()) {
      // The signature goes on a line of its own even when the text does not end with a break.
      if (!body.empty() && body.back() != '\n' && body.back() != '\r') body += "\r\n";
      body += in_.TextSignature;
    }
    AddBody(ConvertFromUtf8(body, charset_));
  }

  void AddHtmlPart() {
    Add("Content-Type: text/html; charset=\"" + std::string(label_) + "\"");
    Add(in_.EightBit ? "Content-Transfer-Encoding: 8bit"
                     : "Content-Transfer-Encoding: Quoted-Printable");
    AddBlank();
    SendRewriteContext context;
    context.base = in_.Base;
    context.embed = &in_.Embed;
    if (in_.Signature) context.htmlSignature = in_.HtmlSignature;
    std::string body = RewriteHtmlForSending(Merge(in_.HtmlSource), context);
    // The rewrite leaves only attribute values and comments outside ASCII; those follow the
    // plain-text rule of the set.
    AddBody(ConvertFromUtf8(body, charset_));
  }

  const ProjectObject* FindObject(std::string_view url) const {
    for (const ProjectObject& object : in_.Objects) {
      if (SameTextNoCase(object.name, url)) return &object;
    }
    return nullptr;
  }

  void AddObjectPart(const std::string& url) {
    ObjectNames names = NamesOfObject(url);
    Add("Content-Type: " + OneLine(ObjectContentType(names.extension)) +
        "; name=" + QuotedParameter(names.fileName));
    Add("Content-Transfer-Encoding: Base64");
    if (IsWebReference(url)) {
      Add("Content-Location: " + OneLine(url));
    } else {
      std::string id = OneLine(ContentId(url));
      Add("Content-ID: <" + id + ">");
      Add("Content-Location: " + id);
    }
    AddBlank();
    // An object whose content was never loaded goes out empty rather than stopping the send.
    if (const ProjectObject* object = FindObject(url)) AppendBase64Lines(object->bytes, lines_);
  }

  void AddAttachmentPart(const std::string& path, std::string_view bytes) {
    std::string name = QuotedParameter(FileNameOf(path));
    Add("Content-Type: application/octet-stream; name=" + name);
    Add("Content-Transfer-Encoding: Base64");
    Add("Content-Disposition: Attachment; filename=" + name);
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
