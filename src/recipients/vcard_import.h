// Address books for the recipient import: vCard files (versions 2.1, 3.0 and 4.0) and the
// personal address book of Thunderbird's default profile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// The values of one address-book entry the import reads; a missing one is empty.
struct AddressBookContact {
  std::string email;
  std::string displayName;
  std::string surname;
  std::string givenName;
  std::string company;
  bool operator==(const AddressBookContact&) const = default;
};

// The entries of a vCard text, one per BEGIN:VCARD ... END:VCARD. Folded lines are unfolded,
// quoted-printable values decoded, every value made UTF-8 (another character set is read as
// Windows-1252) and unescaped. FN gives the display name, N the surname and given name, ORG the
// company (its first unit). Of several EMAIL lines the preferred valid address is taken (PREF,
// else the first valid one, else the first).
std::vector<AddressBookContact> ParseVCards(std::string_view text);

// The entries of a vCard file; nullopt when it cannot be read.
std::optional<std::vector<AddressBookContact>> ReadVCardFile(const std::string& file);

// abook.sqlite of Thunderbird's default profile under home (ending with "/"): the profile as
// the default mail account finds it, in the usual installation or a sandboxed one. "" when
// there is none.
std::string FindThunderbirdAddressBook(const std::string& home);

// The cards of a Thunderbird address book (its "properties" table: PrimaryEmail, DisplayName,
// LastName, FirstName, Company, and the card's vCard, which takes precedence where it has a
// value). Throws std::runtime_error when the file cannot be read as one.
std::vector<AddressBookContact> ReadThunderbirdAddressBook(const std::string& file);

}  // namespace tess
