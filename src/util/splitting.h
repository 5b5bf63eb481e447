// Splitting a line of recipient data into fields.
//
// Each function clears the list it is given, fills it and returns it, so that a caller reading
// many lines can keep reusing one list (and its strings' storage). Delimiter characters are
// ASCII bytes; a byte above 127 never delimits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

// Options of SplitOnChars, bit masks combined with "|". Applied to each piece in this order.
enum SplitOption : unsigned {
  soUnquote = 1,        // Unquote
  soLowerCase = 2,      // ASCII letters only
  soRemoveAccents = 4,  // RemoveAccents
};
using SplitOptions = unsigned;

// The pieces of text between any of the delimiters. Empty pieces are skipped (runs of
// delimiters count as one, leading and trailing ones add nothing); a piece that soUnquote
// empties is still added.
std::vector<std::string>& SplitOnChars(std::string_view text, std::vector<std::string>& list,
                                       std::string_view delimiters, SplitOptions options = 0);

// Quote-aware split on one separator, as recipients files are read:
// - a field in the middle of the line loses one pair of enclosing double quotes and is trimmed;
// - a piece holding an odd number of double quotes is an open quoted field: the separator that
//   ends it belongs to the field, which goes on to the next separator;
// - the last field goes through Unquote (so single quotes are peeled there too);
// - an empty line gives no field; a separator at the end of the line gives no trailing empty
//   field, but two separators in a row give an empty one;
// - a quoted field that is never closed runs to the end of the line.
std::vector<std::string>& SplitQuoted(std::string_view line, std::vector<std::string>& list,
                                      char separator);

// Quote-aware split on any of several delimiters: a double quote toggles quoting and is dropped,
// a delimiter outside quotes ends a field (trimmed, added even when empty). The last field is
// always added, so a delimiter at the end gives a final empty field. A doubled quote inside a
// quoted field closes and reopens it, so it vanishes instead of standing for one quote.
// An empty line gives no field.
std::vector<std::string>& SplitQuotedOnChars(std::string_view line, std::vector<std::string>& list,
                                             std::string_view delimiters);

}  // namespace tess
