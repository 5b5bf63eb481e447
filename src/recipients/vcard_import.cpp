/*
 * Reads address-book entries from vCard text and from Thunderbird's SQLite address book. Text goes
 * through UnfoldedLines, then ParseLine splits each logical line into name, parameters and value.
 * ParseVCards hands the lines between BEGIN:VCARD and END:VCARD to a CardBuilder, which decodes
 * and unescapes each value and keeps the best-ranked e-mail address. ReadThunderbirdAddressBook
 * gathers the properties table per card and lets the non-empty values of the card's stored vCard,
 * parsed the same way, override them.
 */
#include "recipients/vcard_import.h"

#include <map>

#include "platform/files.h"
#include "recipients/sqlite_import.h"
#include "smtp/default_account.h"
#include "util/email_address.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// The rank of an address without a preference parameter; TakeEmail also uses multiples of it to
// keep invalid addresses behind valid ones.
constexpr int kNotPreferred = 1000;

struct VCardLine {
  std::string name;                 // upper case, without its group
  std::vector<std::string> params;  // upper case
  std::string value;                // as written
};

bool HoldsNoCase(std::string_view text, std::string_view part) {
  // part must already be upper case, since only text is converted.
  return UpperAscii(std::string(text)).find(part) != std::string::npos;
}

// The logical lines: a line beginning with a blank continues the one before; a quoted-printable
// line ending in "=" goes on in the next one (the soft break of version 2.1).
std::vector<std::string> UnfoldedLines(std::string_view text) {
  std::vector<std::string> lines;
  bool soft_break = false;
  for (std::string_view raw : TextLines(text)) {
    if (soft_break) {
      // After a soft break the next physical line is joined whole, leading blanks included.
      lines.back() += raw;
    } else if (!lines.empty() && !raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) {
      // A folded line drops only its first blank or tab.
      lines.back() += raw.substr(1);
    } else {
      lines.emplace_back(raw);
    }
    std::string& line = lines.back();
    const size_t colon = line.find(':');
    // The parameter search covers only the text before the first colon. Example:
    // "NOTE;QUOTED-PRINTABLE:ab=" then "cd" give "NOTE;QUOTED-PRINTABLE:abcd".
    soft_break = colon != std::string::npos && !line.empty() && line.back() == '=' &&
                 HoldsNoCase(std::string_view(line).substr(0, colon), "QUOTED-PRINTABLE");
    if (soft_break) line.pop_back();
  }
  return lines;
}

VCardLine ParseLine(const std::string& line) {
  VCardLine parsed;
  // The name part ends at the first colon outside a quoted parameter value.
  bool quoted = false;
  size_t colon = 0;
  for (; colon < line.size(); ++colon) {
    if (line[colon] == '"') quoted = !quoted;
    if (line[colon] == ':' && !quoted) break;
  }
  // A line without such a colon yields an empty name, which matches none of the names the callers
  // check.
  if (colon == line.size()) return parsed;
  parsed.value = line.substr(colon + 1);
  const std::string head = UpperAscii(line.substr(0, colon));
  size_t start = 0;
  // Each ";"-separated part of the upper-cased head is visited, the last ending at head.size().
  // Example: "item1.EMAIL;TYPE=INTERNET;PREF" gives name EMAIL and params TYPE=INTERNET and PREF.
  for (size_t semicolon; start <= head.size(); start = semicolon + 1) {
    semicolon = head.find(';', start);
    if (semicolon == std::string::npos) semicolon = head.size();
    std::string part = head.substr(start, semicolon - start);
    if (start == 0) {
      const size_t dot = part.rfind('.');
      parsed.name = dot == std::string::npos ? part : part.substr(dot + 1);
    } else {
      parsed.params.push_back(std::move(part));
    }
  }
  return parsed;
}

// The value's components (split at ";" not escaped by "\"), each unescaped.
std::vector<std::string> Components(std::string_view value) {
  // Starts with one part so the result is never empty; callers read parts.front() and parts[0]
  // unchecked.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      // An escaped n or N becomes a blank so the value stays on one line; any other escaped
      // character, such as ";" or ",", stands for itself, and a trailing backslash is kept.
      parts.back() += (next == 'n' || next == 'N') ? ' ' : next;
    } else if (c == ';') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  for (std::string& part : parts) part = Trim(part);
  return parts;
}

bool IsQuotedPrintable(const VCardLine& line) {
  for (const std::string& param : line.params) {
    if (param == "QUOTED-PRINTABLE" || param == "ENCODING=QUOTED-PRINTABLE") return true;
  }
  return false;
}

// 1 and up for a preferred address (the lower, the more preferred), kNotPreferred otherwise.
int PreferenceOf(const VCardLine& line) {
  for (const std::string& param : line.params) {
    if (param.starts_with("PREF=")) {
      int rank = 0;
      for (char c : param.substr(5)) {
        // Digits stop at the first non-digit or once the rank passes 100: PREF=12345 reads as 123,
        // and PREF=0 or no digits counts as 1.
        if (c < '0' || c > '9' || rank > 100) break;
        rank = rank * 10 + (c - '0');
      }
      return rank > 0 ? rank : 1;
    }
    // A bare PREF or a TYPE list naming PREF counts as first preference; the first parameter that
    // matches decides.
    if (param == "PREF" ||
        (param.starts_with("TYPE=") && param.find("PREF") != std::string::npos)) {
      return 1;
    }
  }
  return kNotPreferred;
}

// Collects one card's values.
class CardBuilder {
 public:
  void Take(const VCardLine& line) {
    std::string value = line.value;
    // Decoding comes before the character set conversion and before splitting, so an encoded ";"
    // still separates components.
    if (IsQuotedPrintable(line)) value = DecodeHexEscapes(value, '=');
    value = TextToUtf8(value);
    const std::vector<std::string> parts = Components(value);
    if (line.name == "FN") {
      // A later FN, N or ORG line overwrites an earlier one.
      contact_.displayName = parts.front();
    } else if (line.name == "N") {
      contact_.surname = parts[0];
      contact_.givenName = parts.size() > 1 ? parts[1] : "";
    } else if (line.name == "ORG") {
      contact_.company = parts.front();
    } else if (line.name == "EMAIL") {
      TakeEmail(parts.front(), PreferenceOf(line));
    }
  }
  AddressBookContact Finish() { return std::move(contact_); }

 private:
  void TakeEmail(const std::string& address, int preference) {
    // Valid addresses first, then by preference; the first of equals stays.
    const int rank = (IsValidEmail(address) ? 0 : 2 * kNotPreferred) + preference;
    if (address.empty() || rank >= best_rank_) return;
    best_rank_ = rank;
    contact_.email = address;
  }

  AddressBookContact contact_;
  // Starts above any reachable rank, so the first non-empty address is always taken.
  int best_rank_ = 4 * kNotPreferred;
};

}  // namespace

std::vector<AddressBookContact> ParseVCards(std::string_view text) {
  std::vector<AddressBookContact> contacts;
  std::optional<CardBuilder> card;
  for (const std::string& raw : UnfoldedLines(text)) {
    const VCardLine line = ParseLine(raw);
    const std::string kind = UpperAscii(Trim(line.value));
    // A BEGIN inside an open card starts over and drops the unfinished one.
    if (line.name == "BEGIN" && kind == "VCARD") {
      card.emplace();
    } else if (line.name == "END" && kind == "VCARD" && card) {
      contacts.push_back(card->Finish());
      card.reset();
    } else if (card) {
      card->Take(line);
    }
  }
  return contacts;
}

std::optional<std::vector<AddressBookContact>> ReadVCardFile(const std::string& file) {
  const std::optional<std::string> text = ReadWholeFile(file);
  // An unreadable file gives nullopt; a readable file without cards gives an empty list.
  if (!text) return std::nullopt;
  return ParseVCards(*text);
}

std::string FindThunderbirdAddressBook(const std::string& home) {
  // The usual profile folder comes first, then two sandboxed installations; the first profile
  // holding abook.sqlite wins.
  for (const char* root : {".thunderbird/", "snap/thunderbird/common/.thunderbird/",
                           ".var/app/org.mozilla.Thunderbird/.thunderbird/"}) {
    const std::optional<std::string> ini = ReadWholeFile(home + root + "profiles.ini");
    if (!ini) continue;
    for (const std::string& folder : ProfileFolders(*ini, home + root)) {
      if (FileExists(folder + "abook.sqlite")) return folder + "abook.sqlite";
    }
  }
  return "";
}

std::vector<AddressBookContact> ReadThunderbirdAddressBook(const std::string& file) {
  SqliteDatabase db(file);
  std::map<std::string, AddressBookContact> named;  // by card
  std::map<std::string, std::string> vcards;
  std::vector<std::string> order;
  db.ForEachRow("SELECT card, name, value FROM properties ORDER BY rowid",
                [&](const auto&, const std::vector<std::string>& row) {
                  const std::string& card = row[0];
                  // order keeps cards in the order of their first property row, since the map
                  // sorts by card key.
                  if (!named.contains(card)) order.push_back(card);
                  AddressBookContact& contact = named[card];
                  const std::string& name = row[1];
                  if (name == "PrimaryEmail") contact.email = row[2];
                  if (name == "DisplayName") contact.displayName = row[2];
                  if (name == "LastName") contact.surname = row[2];
                  if (name == "FirstName") contact.givenName = row[2];
                  if (name == "Company") contact.company = row[2];
                  if (name == "_vCard") vcards[card] = row[2];
                  return true;
                });
  std::vector<AddressBookContact> contacts;
  for (const std::string& card : order) {
    AddressBookContact contact = named[card];
    // operator[] yields empty text for a card without _vCard, which parses to no entry.
    const std::vector<AddressBookContact> parsed = ParseVCards(vcards[card]);
    if (!parsed.empty()) {
      const AddressBookContact& v = parsed.front();
      for (auto field : {&AddressBookContact::email, &AddressBookContact::displayName,
                         &AddressBookContact::surname, &AddressBookContact::givenName,
                         &AddressBookContact::company}) {
        // Only non-empty vCard values override, so a field missing from the vCard keeps its
        // property value.
        if (!(v.*field).empty()) contact.*field = v.*field;
      }
    }
    contacts.push_back(std::move(contact));
  }
  return contacts;
}

}  // namespace tess
