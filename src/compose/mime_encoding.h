// The encodings a message is written in: quoted-printable bodies, Base64 objects and
// attachments, encoded words in header values, multipart boundaries, and the conversion of the
// program's UTF-8 text into the character set the project sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// RFC 5322 2.1.1 (and RFC 5321 for SMTP): a line must not exceed 998 octets and should not
// exceed 78 characters.
inline constexpr size_t kMaxLineOctets = 998;
inline constexpr size_t kFoldColumn = 78;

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
// "=" kept, every other byte "=XX" (upper-case hexadecimal), and so is a space at the end of a
// line. A line that would begin with a bare "." begins with "=2E" instead, so the text can never
// hold the SMTP end-of-data line, and one that would begin with "From " with "=46rom ". With
// softBreaks no encoded line passes 76 characters: a longer one is ended with "=" CR LF, that
// "=" counted. The text ends without a line break unless the input ended with a LF.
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

// A mailbox header value ("From", "To", "Reply-To") taken apart. A value that ends with ">"
// splits at its last "<": the name before it, the address inside (bracketed). Any other value
// is a bare address when it holds an "@", else a name alone.
// Whether a header holds a mailbox: "From", "To" and "Reply-To", ASCII case ignored.
bool IsMailboxHeader(std::string_view name);

struct MailboxParts {
  std::string_view name;
  std::string_view address;
  bool bracketed = false;
};
MailboxParts SplitMailboxValue(std::string_view value);

// A mailbox as written after headerName + ": ". The display name is written as it is when it is
// words of RFC 5322 atext, as a quoted-string ("\" and '"' escaped) when it holds other
// printable ASCII, as encoded words in charset when it holds anything else or text that would
// read as an encoded word; a name already between double quotes loses them first. The address
// loses blanks, controls and the characters "<>(),;:\"" that could end the brackets or add a
// second address, so that list data can never change where a reply goes. A bare address is
// written as it is (those characters removed). Lines are folded where they pass 78 characters.
std::string EncodeMailbox(std::string_view headerName, const MailboxParts& mailbox,
                          std::string_view charset);

// The value of a header line as written after name + ": ". Line breaks become spaces, so
// recipient data can never add a header line. "From", "To" and "Reply-To" (ASCII case ignored)
// are mailboxes: EncodeMailbox(SplitMailboxValue(value)). Any other value is text: printable
// ASCII folds before blanks into lines of at most 78 characters where its words allow; a value
// with other characters (converted to charset, a name as CharsetOfName reads it), with a word
// too long for a 998-character line, or with text that would read as an encoded word ("=?") is
// written as RFC 2047 encoded words ("=?ISO-8859-1?Q?Caf=E9?="), each at most 75 characters,
// separated by CR LF + space (lines of at most 76 characters where the content allows).
std::string EncodeHeaderValue(std::string_view name, std::string_view value,
                              std::string_view charset);

// A file name as the "name" parameter of a Content-Type: 'name="notes.txt"' when it is short
// printable ASCII, otherwise its UTF-8 text as RFC 2047 encoded words between the quotes, which
// older readers decode. Never holds a line break other than CR LF + space.
std::string NameParameter(std::string_view fileName);
// A file name as the "filename" parameter of a Content-Disposition: 'filename="notes.txt"' when
// it is short printable ASCII, otherwise RFC 2231 "filename*=UTF-8''pi%C3%A8ce.txt", split into
// numbered sections ("filename*0*=...;" CR LF + space "filename*1*=...") when one line of 78
// characters cannot hold it. File names that are not UTF-8 are read as Windows-1252.
std::string FilenameParameter(std::string_view fileName);

// A web or mail address as it may stand in a header: trimmed, every byte that a URI may not
// hold as it is (blanks, controls, '<', '>', '"', ',', anything outside ASCII...) written as
// "%XX"; "%" itself is kept, so an address already encoded is left unchanged.
std::string UriForHeader(std::string_view uri);
// The value of a List-Unsubscribe line: "<mailto:address>" and "<web address>", either left
// out when empty, separated by ", " (on two lines when one of 78 cannot hold them). A "mailto:"
// already in mailAddress is not doubled. "" when both are empty.
std::string ListUnsubscribeValue(std::string_view mailAddress, std::string_view webAddress);

// The content type registered for an extension (with or without its ".", any case); "" when
// none is known. Never fails.
std::string ContentTypeFor(std::string_view extension);

}  // namespace tess
