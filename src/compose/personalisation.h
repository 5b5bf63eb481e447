// Personalisation of a message: brace groups in its header values and bodies.
//
//   {Name}      the value of the recipients-file field "Name" for the current recipient
//               ({%3}: the third column, whatever its name)
//   {$date}     a date function: date, day, month, year, dayname, monthname
//   {*Offer}    a global variable of the project
//
// A group runs from a "{" to the next "}"; groups do not nest (a "{" inside a group belongs to
// its content). Anything that is not a complete group that can be evaluated is copied as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "recipients/recipient_record.h"

namespace tess {

// The project's global variables: "name=value" entries in the order they were created, names
// compared without regard to ASCII case. MergeFields creates the entries it does not find, with
// an empty value, so that the user finds them in the saved project and can fill them in.
class TGlobalVars {
 public:
  const std::vector<std::string>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  // Index of the first entry of that name, -1 when none.
  int IndexOfName(std::string_view name) const;
  // The value of name; "" when there is no such entry.
  std::string Value(std::string_view name) const;
  // The value of name, appending the entry "name=" first when there is none.
  std::string ValueOrCreate(std::string_view name);
  void Clear() { entries_.clear(); }

  // The entries as one line of comma-separated items, an item that holds a blank, a comma or a
  // double quote written between double quotes (its quotes doubled), as the project file keeps
  // them.
  std::string CommaText() const;
  // Replaces the entries with those of a comma text. Items are separated by commas or blanks
  // outside double quotes.
  void SetCommaText(std::string_view text);

 private:
  std::vector<std::string> entries_;
};

// The text of one date function, for the moment t; names compared in lower case. Day and month
// names come from names and go through CapitalizeName ('août' gives 'Août'). An unknown name
// gives "".
std::string DateFunction(std::string_view name, const LocalDateTime& t, const TimeNames& names);
// The same on the current local time and the user's locale.
std::string DateFunction(std::string_view name);

// The text with every complete group replaced. A field group is replaced only when a record is
// given and its content (taken exactly, not trimmed) designates a column of fieldNames (see
// FieldIndex); its value is inserted as it is, never scanned again. globals receives the
// variables that a "{*name}" group did not find.
std::string MergeFields(std::string_view text, const RecipientRecord* record,
                        const std::vector<std::string>& fieldNames, TGlobalVars& globals);

// Whether text holds a group that depends on the recipient: a complete group whose content has
// more than one character and does not begin with "$". Global variables count, so that a
// message using them is built afresh for each recipient.
bool HoldsPersonalGroup(std::string_view text);

// Whether the message must be built for each recipient: a personal group in one of the header
// values (From, To, Reply-To, Subject, Date, Importance, X-Mailer, Mime-Version, in that order),
// else in the text body, else, when htmlUsed, in the HTML source outside SCRIPT and STYLE
// elements (braces of scripts and style sheets are code, not groups).
bool IsPersonalised(std::span<const std::string> headerValues, std::string_view textBody,
                    std::string_view htmlSource, bool htmlUsed);

}  // namespace tess
