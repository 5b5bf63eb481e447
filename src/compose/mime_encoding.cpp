#include "compose/mime_encoding.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <utility>

#include "platform/content_types.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBase64LineBytes = 57;
// RFC 2045 6.7: an encoded line holds at most 76 characters.
constexpr size_t kQpLineLimit = 76;
// RFC 2047: an encoded word is at most 75 characters, a line holding encoded words at most 76.
constexpr size_t kMaxEncodedWord = 75;
constexpr size_t kMaxEncodedLine = 76;
// A file name longer than this goes out in the forms that can be folded.
constexpr size_t kPlainParameterLength = 60;

class EngineRandom : public MimeRandom {
 public:
  EngineRandom() : engine_(Seed()) {}
  uint32_t Below(uint32_t bound) override {
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(engine_);
  }

 private:
  static std::seed_seq::result_type Seed() {
    try {
      return std::random_device{}();
    } catch (...) {
      // No entropy device (a bare container): boundaries only need to differ from the content.
      return static_cast<std::seed_seq::result_type>(
          std::chrono::steady_clock::now().time_since_epoch().count());
    }
  }
  std::mt19937_64 engine_;
};

// marker followed by the byte in two upper-case hexadecimal digits: "=E9", "%E9".
void AppendEscaped(char marker, unsigned char c, std::string& out) {
  out += marker;
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char RandomDigit(MimeRandom& random) { return static_cast<char>('0' + random.Below(10)); }
char RandomLetter(MimeRandom& random) { return static_cast<char>('a' + random.Below(26)); }

// Quoted-printable keeps printable ASCII except "=" as it is.
bool IsQpLiteral(unsigned char c) { return c >= 32 && c <= 126 && c != '='; }

// Whether the text ends a line at i: the end of the text, or a line break (a CR is dropped
// on the way).
bool EndsLine(std::string_view text, size_t i) {
  while (i < text.size() && text[i] == '\r') ++i;
  return i == text.size() || text[i] == '\n';
}

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c >= 32 && c <= 126;
  });
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 128; });
}

// ISO-8859-2 from 0xA0 to 0xFF; below that it is ASCII and the C1 controls, as ISO-8859-1.
constexpr std::array<char16_t, 96> kLatin2High = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The ISO-8859-2 byte of a code point, 0 when the set lacks it.
unsigned char Latin2Byte(char32_t code) {
  if (code < 0xA0) return static_cast<unsigned char>(code);
  using Entry = std::pair<char16_t, unsigned char>;
  static const std::array<Entry, 96> sorted = [] {
    std::array<Entry, 96> entries{};
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i] = {kLatin2High[i], static_cast<unsigned char>(0xA0 + i)};
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  if (code > 0xFFFF) return 0;
  auto found = std::lower_bound(sorted.begin(), sorted.end(), Entry{char16_t(code), 0});
  return found != sorted.end() && found->first == code ? found->second : 0;
}

// Length of the UTF-8 sequence that starts at text[i] (valid UTF-8 assumed, but never beyond
// the text nor past a byte that does not continue it).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  size_t n = 1;
  while (n < length && i + n < text.size() &&
         (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
    ++n;
  }
  return n;
}

char32_t DecodeUtf8(std::string_view text, size_t i, size_t length) {
  auto lead = static_cast<unsigned char>(text[i]);
  if (length == 1) return lead;
  char32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  return code;
}

std::string ConvertValidUtf8(std::string_view text, MessageCharset charset) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8SequenceLength(text, i);
    char32_t code = DecodeUtf8(text, i, length);
    i += length;
    unsigned char byte = 0;
    if (charset == MessageCharset::Iso8859_1) {
      byte = code <= 0xFF ? static_cast<unsigned char>(code) : 0;
    } else {
      byte = Latin2Byte(code);
    }
    // U+0000 is kept: it is the only character whose byte is 0.
    out += byte != 0 || code == 0 ? static_cast<char>(byte) : '?';
  }
  return out;
}

// RFC 2047 section 5: inside a phrase (a display name) only letters, digits and "!*+-/" may
// stand for themselves; in unstructured text any printable ASCII but "=", "?" and "_".
bool IsQWordLiteral(unsigned char c, bool phrase) {
  if (IsAsciiAlnum(c)) return true;
  if (phrase) return c == '!' || c == '*' || c == '+' || c == '-' || c == '/';
  return c > 32 && c <= 126 && c != '=' && c != '?' && c != '_';
}

void AppendQWordByte(unsigned char c, bool phrase, std::string& out) {
  if (c == ' ') {
    out += '_';
  } else if (IsQWordLiteral(c, phrase)) {
    out += static_cast<char>(c);
  } else {
    AppendEscaped('=', c, out);
  }
}

size_t QWordLength(std::string_view unit, bool phrase) {
  size_t length = 0;
  for (char ch : unit) {
    auto c = static_cast<unsigned char>(ch);
    length += c == ' ' || IsQWordLiteral(c, phrase) ? 1 : 3;
  }
  return length;
}

// bytes (already in charset) as encoded words. firstLineUsed is what precedes the first word on
// its line; the words after it go on continuation lines that begin with a space. A character
// is never split between two words, as RFC 2047 requires.
std::string EncodedWords(std::string_view bytes, MessageCharset charset, bool phrase,
                         size_t firstLineUsed) {
  const std::string_view label = CharsetLabel(charset);
  const size_t overhead = label.size() + 7;  // "=?" label "?Q?" ... "?="
  // The longest character takes 12 characters encoded; a word must be able to hold it.
  const size_t minPayload = 12;
  std::string out;
  size_t lineUsed = firstLineUsed;
  for (size_t i = 0; i < bytes.size();) {
    size_t room = lineUsed < kMaxEncodedLine ? kMaxEncodedLine - lineUsed : 0;
    size_t limit = std::min(kMaxEncodedWord, room);
    size_t maxPayload = std::max(limit > overhead ? limit - overhead : 0, minPayload);
    if (!out.empty()) out += "\r\n ";
    out += "=?";
    out += label;
    out += "?Q?";
    size_t payload = 0;
    while (i < bytes.size()) {
      size_t length = charset == MessageCharset::Utf8 ? Utf8SequenceLength(bytes, i) : 1;
      std::string_view unit = bytes.substr(i, length);
      size_t encoded = QWordLength(unit, phrase);
      if (payload > 0 && payload + encoded > maxPayload) break;
      for (char c : unit) AppendQWordByte(static_cast<unsigned char>(c), phrase, out);
      payload += encoded;
      i += length;
    }
    out += "?=";
    lineUsed = 1;
  }
  return out;
}

// RFC 5322 atext: what a display name may hold without quotes, besides blanks.
bool IsAtext(unsigned char c) {
  if (IsAsciiAlnum(c)) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// Text a reader would take for an encoded word if it stood as it is.
bool LooksEncoded(std::string_view text) { return text.find("=?") != std::string_view::npos; }

// A value too long for one line, folded before blanks (which the folding keeps, so readers
// unfold it to the same text): lines of at most 78 characters where the words allow. A blank
// that no word follows is never carried alone to a line of its own.
std::string FoldedAtBlanks(std::string_view value, size_t firstLineUsed) {
  if (firstLineUsed + value.size() <= kFoldColumn) return std::string(value);
  std::string out;
  out.reserve(value.size() + value.size() / 32);
  size_t lineUsed = firstLineUsed;
  size_t start = 0;
  while (start < value.size()) {
    // The next blank after start, so that each piece is a blank followed by a word.
    size_t next = value.find_first_of(" \t", start + 1);
    if (next == std::string_view::npos) next = value.size();
    const size_t piece = next - start;
    if (start > 0 && piece > 1 && lineUsed + piece > kFoldColumn) {
      out += "\r\n";
      lineUsed = 0;
    }
    out += value.substr(start, piece);
    lineUsed += piece;
    start = next;
  }
  return out;
}

// The longest run of characters without a blank: a word that long cannot be folded.
size_t LongestWord(std::string_view text) {
  size_t longest = 0;
  size_t run = 0;
  for (char c : text) {
    run = c == ' ' || c == '\t' ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// A quoted-string as RFC 5322 writes it: between double quotes, "\" and '"' escaped.
std::string QuotedString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// The content of a well-formed quoted-string ('"Dupont, Jean"' gives 'Dupont, Jean'); text that
// is not one is returned as it is.
std::string Unquoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  std::string content;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '"') return std::string(text);  // a quote that ends the string early
    if (text[i] == '\\') {
      if (i + 2 == text.size()) return std::string(text);  // escapes the closing quote
      ++i;
    }
    content += text[i];
  }
  return content;
}

// A display name as a phrase: as it is when it is words of atext, a quoted-string when it
// holds specials, encoded words when it holds anything but printable ASCII.
std::string PhraseOf(std::string_view display, MessageCharset charset, size_t lineUsed) {
  const std::string name = Unquoted(TrimView(display));
  if (!IsPrintableAscii(name) || LooksEncoded(name)) {
    return EncodedWords(ConvertFromUtf8(name, charset), charset, true, lineUsed);
  }
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || IsAtext(static_cast<unsigned char>(c));
  });
  return plain ? name : QuotedString(name);
}

// An address as it may stand between angle brackets: whatever could close the brackets, start
// a comment or separate a second address is left out, so that list data can never add one.
std::string AngleAddress(std::string_view address) {
  std::string kept;
  for (char ch : TrimView(address)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 127 ||
        std::string_view("<>(),;:\\\"").find(ch) != std::string_view::npos) {
      continue;
    }
    kept += ch;
  }
  return kept;
}

}  // namespace

MimeRandom& DefaultMimeRandom() {
  thread_local EngineRandom random;
  return random;
}

std::string NewBoundary(MimeRandom& random) {
  std::string boundary = "--=";
  for (int group = 0; group < 4; ++group) {
    if (group > 0) boundary += '-';
    for (int k = 0; k < 4; ++k) {
      boundary += group % 2 == 0 ? RandomDigit(random) : RandomLetter(random);
    }
  }
  return boundary;
}

std::string NewUniquePart(MimeRandom& random) {
  constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string part(16, '0');
  for (char& c : part) c = kChars[random.Below(36)];
  return part;
}

std::string QuotedPrintable(std::string_view text, bool softBreaks) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 16);
  size_t lineLength = 0;  // characters on the encoded line so far
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\r\n";
      lineLength = 0;
      continue;
    }
    // A blank that ends a line would be lost to any transport that trims lines: RFC 2045
    // wants it encoded.
    bool literal = IsQpLiteral(c) && !(c == ' ' && EndsLine(text, i + 1));
    size_t width = literal ? 1 : 3;
    // A line holds at most 76 characters, the "=" of a soft break included.
    // (The last character of a line needs no room for a soft break after it.)
    if (softBreaks && lineLength > 0 && lineLength + width > kQpLineLimit - 1 &&
        (lineLength + width > kQpLineLimit || !EndsLine(text, i + 1))) {
      out += "=\r\n";
      lineLength = 0;
    }
    // A line never begins with a bare "." (the SMTP end of data) nor with "From " (which
    // mailbox files rewrite).
    if (lineLength == 0 && (ch == '.' || (ch == 'F' && text.substr(i, 5) == "From "))) {
      literal = false;
      width = 3;
    }
    if (literal) {
      out += ch;
    } else {
      AppendEscaped('=', c, out);
    }
    lineLength += width;
  }
  return out;
}

void AppendBase64Lines(std::string_view bytes, std::vector<std::string>& lines) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  lines.reserve(lines.size() + (bytes.size() + kBase64LineBytes - 1) / kBase64LineBytes);
  for (size_t start = 0; start < bytes.size(); start += kBase64LineBytes) {
    size_t count = std::min(kBase64LineBytes, bytes.size() - start);
    std::string line((count + 2) / 3 * 4, '=');
    char* out = line.data();
    const unsigned char* in = data + start;
    size_t k = 0;
    for (; k + 3 <= count; k += 3, out += 4) {
      uint32_t group = (uint32_t{in[k]} << 16) | (uint32_t{in[k + 1]} << 8) | in[k + 2];
      out[0] = kBase64Alphabet[group >> 18];
      out[1] = kBase64Alphabet[(group >> 12) & 63];
      out[2] = kBase64Alphabet[(group >> 6) & 63];
      out[3] = kBase64Alphabet[group & 63];
    }
    if (k < count) {
      uint32_t group = uint32_t{in[k]} << 16;
      if (k + 1 < count) group |= uint32_t{in[k + 1]} << 8;
      out[0] = kBase64Alphabet[group >> 18];
      out[1] = kBase64Alphabet[(group >> 12) & 63];
      if (k + 1 < count) out[2] = kBase64Alphabet[(group >> 6) & 63];
    }
    lines.push_back(std::move(line));
  }
}

std::vector<std::string> Base64Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  AppendBase64Lines(bytes, lines);
  return lines;
}

MessageCharset CharsetOfName(std::string_view name) {
  std::string_view trimmed = TrimView(name);
  if (SameTextNoCase(trimmed, "ISO-8859-1")) return MessageCharset::Iso8859_1;
  if (SameTextNoCase(trimmed, "ISO-8859-2")) return MessageCharset::Iso8859_2;
  return MessageCharset::Utf8;
}

std::string_view CharsetLabel(MessageCharset charset) {
  switch (charset) {
    case MessageCharset::Iso8859_1:
      return "ISO-8859-1";
    case MessageCharset::Iso8859_2:
      return "ISO-8859-2";
    case MessageCharset::Utf8:
      break;
  }
  return "UTF-8";
}

std::string ConvertFromUtf8(std::string_view text, MessageCharset charset) {
  if (IsAscii(text)) return std::string(text);
  if (IsValidUtf8(text)) {
    if (charset == MessageCharset::Utf8) return std::string(text);
    return ConvertValidUtf8(text, charset);
  }
  std::string utf8 = Cp1252ToUtf8(text);
  if (charset == MessageCharset::Utf8) return utf8;
  return ConvertValidUtf8(utf8, charset);
}

bool IsMailboxHeader(std::string_view name) {
  return SameTextNoCase(name, "From") || SameTextNoCase(name, "To") ||
         SameTextNoCase(name, "Reply-To");
}

MailboxParts SplitMailboxValue(std::string_view value) {
  std::string_view trimmed = TrimView(value);
  const size_t open = trimmed.rfind('<');
  if (!trimmed.empty() && trimmed.back() == '>' && open != std::string_view::npos) {
    return {trimmed.substr(0, open), trimmed.substr(open + 1, trimmed.size() - open - 2), true};
  }
  if (trimmed.find('@') != std::string_view::npos) return {{}, trimmed, false};
  return {trimmed, {}, false};
}

std::string EncodeMailbox(std::string_view headerName, const MailboxParts& mailbox,
                          std::string_view charset) {
  const std::string address = AngleAddress(JoinLineBreaks(mailbox.address));
  if (!mailbox.bracketed && !address.empty()) return address;
  const size_t used = headerName.size() + 2;
  std::string out = PhraseOf(JoinLineBreaks(mailbox.name), CharsetOfName(charset), used);
  if (!mailbox.bracketed) return out;
  if (out.empty()) return "<" + address + ">";
  const size_t lastBreak = out.rfind("\r\n");
  const size_t lastLine =
      lastBreak == std::string::npos ? used + out.size() : out.size() - lastBreak - 2;
  const bool encoded = out.starts_with("=?");
  // Encoded words keep their lines short themselves; a plain name folds with its address.
  if (encoded) {
    out += lastLine + 3 + address.size() > kMaxEncodedLine ? "\r\n <" : " <";
    return out + address + ">";
  }
  return FoldedAtBlanks(out + " <" + address + ">", used);
}

std::string EncodeHeaderValue(std::string_view name, std::string_view value,
                              std::string_view charset) {
  if (IsMailboxHeader(name)) return EncodeMailbox(name, SplitMailboxValue(value), charset);
  const std::string oneLine = JoinLineBreaks(value);
  const size_t used = name.size() + 2;
  MessageCharset set = CharsetOfName(charset);
  std::string converted = ConvertFromUtf8(oneLine, set);
  // A word too long for any line can only be carried by encoded words, which split anywhere.
  if (IsPrintableAscii(converted) && !LooksEncoded(converted) &&
      used + LongestWord(converted) <= kMaxLineOctets) {
    return FoldedAtBlanks(converted, used);
  }
  return EncodedWords(converted, set, false, used);
}

std::string NameParameter(std::string_view fileName) {
  const std::string name = ConvertFromUtf8(JoinLineBreaks(fileName), MessageCharset::Utf8);
  if (IsPrintableAscii(name) && !LooksEncoded(name) && name.size() <= kPlainParameterLength) {
    return "name=" + QuotedString(name);
  }
  // Not allowed by RFC 2047 inside quotes, but what the readers that ignore RFC 2231 expect.
  return "name=\"" + EncodedWords(name, MessageCharset::Utf8, true, 7) + "\"";
}

std::string FilenameParameter(std::string_view fileName) {
  const std::string name = ConvertFromUtf8(JoinLineBreaks(fileName), MessageCharset::Utf8);
  if (IsPrintableAscii(name) && name.size() <= kPlainParameterLength) {
    return "filename=" + QuotedString(name);
  }
  // RFC 2231: the UTF-8 bytes percent-encoded, in numbered sections when they make a long line.
  std::vector<std::string> units;
  size_t encodedSize = 0;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain =
        IsAsciiAlnum(c) || std::string_view("!#$&+-.^_`|~").find(ch) != std::string_view::npos;
    std::string unit;
    if (plain) {
      unit = ch;
    } else {
      AppendEscaped('%', c, unit);
    }
    units.push_back(std::move(unit));
    encodedSize += units.back().size();
  }
  constexpr std::string_view kCharsetPrefix = "UTF-8''";
  if (1 + 10 + kCharsetPrefix.size() + encodedSize <= kFoldColumn) {
    std::string single = "filename*=" + std::string(kCharsetPrefix);
    for (const std::string& unit : units) single += unit;
    return single;
  }
  std::string out;
  std::string section;
  int number = 0;
  auto startSection = [&] {
    section = "filename*" + std::to_string(number) + "*=";
    if (number == 0) section += kCharsetPrefix;
  };
  startSection();
  for (const std::string& unit : units) {
    // A continuation line: its blank, the section and the ";" that separates it from the next.
    if (1 + section.size() + unit.size() + 1 > kFoldColumn) {
      out += section + ";\r\n ";
      ++number;
      startSection();
    }
    section += unit;
  }
  return out + section;
}

std::string UriForHeader(std::string_view uri) {
  const std::string oneLine = JoinLineBreaks(uri);
  std::string out;
  out.reserve(oneLine.size());
  for (char ch : TrimView(oneLine)) {
    const auto c = static_cast<unsigned char>(ch);
    const bool kept = IsAsciiAlnum(c) ||
                      std::string_view("-._~:/?#[]@!$&'()*+;=%").find(ch) != std::string_view::npos;
    if (kept) {
      out += ch;
    } else {
      AppendEscaped('%', c, out);
    }
  }
  return out;
}

std::string ListUnsubscribeValue(std::string_view mailAddress, std::string_view webAddress) {
  std::vector<std::string> uris;
  std::string_view mail = TrimView(mailAddress);
  if (StartsWithNoCase(mail, "mailto:")) mail.remove_prefix(7);
  if (!TrimView(mail).empty()) uris.push_back("<mailto:" + UriForHeader(mail) + ">");
  if (!TrimView(webAddress).empty()) uris.push_back("<" + UriForHeader(webAddress) + ">");
  constexpr size_t kNameLength = 18;  // "List-Unsubscribe: "
  std::string value;
  size_t lineUsed = kNameLength;
  for (const std::string& uri : uris) {
    if (!value.empty()) {
      value += ",";
      ++lineUsed;
      // Each address on a line of its own when the two do not fit one.
      if (lineUsed + 1 + uri.size() > kFoldColumn) {
        value += "\r\n";
        lineUsed = 0;
      }
      value += ' ';
      ++lineUsed;
    }
    value += uri;
    lineUsed += uri.size();
  }
  return value;
}

std::string ContentTypeFor(std::string_view extension) {
  try {
    return ContentTypeOfExtension(extension);
  } catch (...) {
    // The lookup only informs the part's label; a failure must not stop the message.
    return {};
  }
}

}  // namespace tess
