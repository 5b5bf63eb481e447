// The encodings a message is written in: quoted-printable bodies, Base64 objects and
// attachments, encoded words in header values, multipart boundaries, and the conversion of the
// program's UTF-8 text into the character set the project sends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// Where boundaries and message identifiers draw their characters. Tests substitute a
// predictable source; the program uses DefaultMimeRandom().
class MimeRandom {
 public:
  virtual ~MimeRandom() = default;
  // A number from 0 to bound - 1; bound is at least 1.
  virtual uint32_t Below(uint32_t bound) = 0;
};

// The calling thread's generator, seeded once from the system's entropy source.
MimeRandom& DefaultMimeRandom();

// "--=" + four digits + "-" + four letters a-z + "-" + four digits + "-" + four letters, every
// character drawn independently: '--=4821-kqzd-0937-mfta' (22 characters).
std::string NewBoundary(MimeRandom& random = DefaultMimeRandom());

// The random part of a Message-ID: 16 characters of 0-9 and a-z (about 82 bits).
std::string NewUniquePart(MimeRandom& random = DefaultMimeRandom());

// Quoted-printable as bodies are sent: CR dropped, LF written CR LF, printable ASCII other than
// "=" kept, every other byte "=XX" (upper-case hexadecimal). A line that would begin with a bare
// "." begins with "=2E" instead, so the text can never hold the SMTP end-of-data line. With
// softBreaks a line that reaches 76 characters is ended with "=" CR LF (a last escape can take
// it to 78). The text ends without a line break unless the input ended with a LF.
std::string QuotedPrintable(std::string_view text, bool softBreaks);

// Base64 (RFC 2045 alphabet, "=" padding) in lines of 76 characters, 57 bytes each; the last
// line holds the rest. No bytes, no line.
std::vector<std::string> Base64Lines(std::string_view bytes);
// The same lines appended to lines.
void AppendBase64Lines(std::string_view bytes, std::vector<std::string>& lines);

// The character sets a message can be sent in.
enum class MessageCharset { Utf8, Iso8859_1, Iso8859_2 };

// "ISO-8859-1" and "ISO-8859-2" (ASCII case ignored) name the 8859 sets; any other name, the
// empty one included, gives UTF-8, the only set the program's text is in without conversion.
MessageCharset CharsetOfName(std::string_view name);
// The name written in "charset=" parameters and encoded words: "UTF-8", "ISO-8859-1" or
// "ISO-8859-2".
std::string_view CharsetLabel(MessageCharset charset);

// text (UTF-8) in charset. For an 8859 set every character the set lacks becomes one "?". Bytes
// that are not valid UTF-8 are first read as Windows-1252, as text from outside is, so that
// what is sent always matches its label.
std::string ConvertFromUtf8(std::string_view text, MessageCharset charset);

// The value of a header line as written after name + ": ". A CR or LF in value becomes a space,
// so recipient data can never add a header line. A value of printable ASCII only is returned
// as it is, unless the line would pass 998 characters: it is then folded before blanks. Otherwise
// the text is converted to charset (a name, as CharsetOfName reads it) and written as RFC 2047
// encoded words ("=?ISO-8859-1?Q?Caf=E9?="), each at most 75 characters, several words separated by
// CR LF + space (folded lines of at most 76 characters where the content allows). For "From", "To"
// and "Reply-To" (ASCII case ignored) only the display name of a 'name <address>' value is encoded;
// the address in angle brackets is kept as it is.
std::string EncodeHeaderValue(std::string_view name, std::string_view value,
                              std::string_view charset);

// The content type registered for an extension (with or without its ".", any case); "" when
// none is known. Never fails.
std::string ContentTypeFor(std::string_view extension);

}  // namespace tess
