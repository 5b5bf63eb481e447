// String helpers for recipient data, header lines and names.
//
// Text is UTF-8. Case-insensitive comparison folds the ASCII letters only, and character-set
// tests (CountChar, ConsistsOf) look at ASCII bytes: a byte above 127 is never a member of a
// set. The accent tables of RemoveAccents and FrenchLowerCase map whole UTF-8 characters.
//
// "Trim" here always means removing leading and trailing bytes with codes up to 32 (spaces,
// TAB, CR, LF and the other control characters).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// ASCII case helpers; other bytes pass through unchanged.
char LowerAscii(char c);
char UpperAscii(char c);
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
bool SameTextNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Position of the first occurrence of find at or after from, ASCII case ignored; npos when none.
// An empty find is found at from (when from <= text.size()).
size_t FindNoCase(std::string_view text, std::string_view find, size_t from = 0);

std::string Trim(std::string_view text);
// The lines of a text that ends them with CR LF, LF or a lone CR; a last line without an
// ending counts, an ending at the very end does not start another line. The views point into
// text.
std::vector<std::string_view> TextLines(std::string_view text);
// Trim without a copy: the part of text that Trim keeps.
std::string_view TrimView(std::string_view text);

// Index of the first of items[0..high] equal to text without regard to case, -1 when none.
// high = -1 (or an empty array) finds nothing; a high beyond the array is clamped to it.
int IndexOfText(std::string_view text, std::span<const std::string> items, int high);
int IndexOfText(std::string_view text, std::span<const std::string_view> items, int high);

// Trims text in place; then, when it is longer than one character and begins with open and ends
// with close, removes both and returns true. Otherwise returns false (text stays trimmed).
bool StripDelimiters(std::string& text, char open, char close);

size_t CountChar(char ch, std::string_view text);
// True when every byte of text occurs in set (true for an empty text).
bool ConsistsOf(std::string_view text, std::string_view set);
// ConsistsOf(text, "0123456789.-+").
bool IsNumberText(std::string_view text);

// Replaces occurrences of find until none is left. After each replacement the search starts
// again from the beginning, so a replacement can combine with its surroundings into a new
// occurrence that is replaced in turn ("a    b" with "  " -> " " gives "a b").
// That rule would never end when replacement itself contains find; such a pair is done in a
// single left-to-right pass instead (each original occurrence replaced once). An empty find
// leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);
// The same with occurrences found without regard to ASCII case; replacement is inserted as given.
std::string ReplaceAllNoCase(std::string_view text, std::string_view find,
                             std::string_view replacement);
// Replaces only the first occurrence, found without regard to ASCII case.
std::string ReplaceFirstNoCase(std::string_view text, std::string_view find,
                               std::string_view replacement);

// Trims, then peels one pair of enclosing double quotes and starts again, then one pair of
// enclosing single quotes and starts again: ' "'x'" ' gives x.
std::string Unquote(std::string_view text);
// Unquote without a copy: the part of text that Unquote keeps.
std::string_view UnquoteView(std::string_view text);

// Maps the accented letters "éèêëàâäùûüîïôöÂÊÎÔÛÄËÏÖÜç" to "eeeeaaauuuiiooAEIOUAEIOUc"; every
// other character (É, for one) stays as it is.
std::string RemoveAccents(std::string_view text);
// Keeps a value on one line: backslash, LF, CR and TAB become \\, \n, \r and \t (appended to
// out, or returned). The journal of a session and the command line's output write values so.
void AppendEscapedLineBreaks(std::string& out, std::string_view text);
std::string EscapeLineBreaks(std::string_view text);
// text on one line: every CR LF, lone CR and lone LF becomes one space. A value meant for a
// single line (a header field) can then never split the list that keeps it.
std::string JoinLineBreaks(std::string_view text);
// Every marker followed by two hexadecimal digits (either case) becomes the byte they give:
// "%20" with '%' (addresses), "=E9" with '=' (quoted-printable). Anything else stays.
std::string DecodeHexEscapes(std::string_view text, char marker);
// Lower-cases the ASCII letters, then maps "ÂÊÎÔÛÄËÏÖÜ" to "âêîôûäëïöü" (É stays É).
std::string FrenchLowerCase(std::string_view text);
// FrenchLowerCase, then the first character and every character after a "-" are raised when
// they are a to z; "et" (the "and" between two first names) stays lower-case.
// 'ÉLODIE-marie' gives 'Élodie-Marie'.
std::string CapitalizeName(std::string_view text);

// From lines "Name: value" (CR LF or LF endings), the trimmed value of the first line that
// begins with name followed by ":" (name compared without regard to case); "" when none.
std::string HeaderValue(std::string_view text, std::string_view name);

// list[first..last] joined by separator; last = -1 means the final entry. "" when first < 0,
// last lies beyond the list or last < first.
std::string JoinRange(const std::vector<std::string>& list, int first, int last,
                      std::string_view separator);

// text with "&", "<", ">" and '"' written as character references.
std::string EscapeHtml(std::string_view text);

}  // namespace tess
