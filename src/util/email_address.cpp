/*
 * Checks recipient addresses with a syntactic test and a stricter one for text sent to the server,
 * and holds a process-wide setting that relaxes the test for one domain with numeric mailbox
 * names.
 */
#include "util/email_address.h"

#include <algorithm>

#include "util/text_tools.h"

namespace tess {

namespace {

// A function-local static, so the setting starts empty on first use and is shared by every call in
// the process.
std::string& NumericDomainSetting() {
  static std::string domain;
  return domain;
}

bool HasAnyOf(std::string_view text, std::string_view set) {
  return text.find_first_of(set) != std::string_view::npos;
}

}  // namespace

bool IsValidEmail(std::string_view text, bool rejectTab) {
  if (CountChar('@', text) != 1) return false;
  const size_t at = text.find('@');
  std::string_view local = text.substr(0, at);
  const std::string_view domain = text.substr(at + 1);

  const size_t dot = domain.find('.');
  // With domain "b.c" the dot is at 1 and passes; ".bc" (dot at 0) and "bc." (dot last) fail.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= domain.size()) return false;

  // Every address of a session is checked: no copy unless the numeric rule changes it.
  std::string changed;
  const std::string& numeric_domain = NumericDomainSetting();
  if (!numeric_domain.empty() && SameTextNoCase(domain, numeric_domain)) {
    changed.assign(local);
    std::replace(changed.begin(), changed.end(), ',', '.');
    if (IsNumberText(changed)) return true;
    // Otherwise the copy with commas replaced is what the forbidden-character test sees, so a
    // comma in the local part no longer rejects the address.
    local = changed;
  }

  const std::string_view forbidden =
      rejectTab ? std::string_view("()<>@,;:\\\"[]\t") : std::string_view("()<>@,;:\\\"[]");
  if (HasAnyOf(local, forbidden) || HasAnyOf(domain, forbidden)) return false;
  return FindNoCase(local, "www") == std::string_view::npos;
}

bool IsSendableAddress(std::string_view address) {
  // The longest path a server must accept (RFC 5321, 4.5.3.1.3) less its angle brackets.
  constexpr size_t kMaxAddressOctets = 254;
  if (address.empty() || address.size() > kMaxAddressOctets) return false;
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte == 0x7F || c == '<' || c == '>') return false;
  }
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
  return IsValidEmail(address, true);
}

std::string EmailDomain(std::string_view text) {
  const size_t at = text.find('@');
  return at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1));
}

std::string NumericMailboxDomain() { return NumericDomainSetting(); }

void SetNumericMailboxDomain(std::string domain) { NumericDomainSetting() = std::move(domain); }

}  // namespace tess
