// The address checks applied to recipient data.
#pragma once

#include <string>
#include <string_view>

namespace tess {

// Whether text is acceptable as an e-mail address. The text is tested exactly as passed (trim
// it first where needed). The rules, in order, the first that decides ending the test:
//  1. exactly one "@"; local = the part before it, domain = the part after it;
//  2. the first "." of domain is neither its first nor its last character (only the first dot
//     is placed: "a@b.c." passes);
//  3. when domain equals NumericMailboxDomain() (ASCII case ignored), every "," of local
//     becomes "." and a local made only of "0123456789.-+" is valid; otherwise the changed
//     local goes on through the rules below;
//  4. neither part holds one of ( ) < > @ , ; : \ " [ ] (nor TAB with rejectTab);
//  5. local, lower-cased, does not contain "www".
// Nothing else is checked: an empty local part, spaces and non-ASCII characters pass.
// rejectTab is for a single address typed by the user; recipient files use the plain check.
bool IsValidEmail(std::string_view text, bool rejectTab = false);

// Whether address may go to the server as it stands between the "<" and ">" of "RCPT TO:" or
// "MAIL FROM:": 1 to 254 octets, no byte below 0x21 nor 0x7F (so no control character, line
// break or space: nothing that could end the command or add parameters to it), neither "<" nor
// ">", a non-empty part on both sides of the "@", and IsValidEmail(address, true). Bytes of
// 0x80 and above pass (an internationalised local part).
bool IsSendableAddress(std::string_view address);

// The text after the first "@", "" when there is none.
std::string EmailDomain(std::string_view text);

// The mail domain of a service whose mailbox names are numeric identifiers, often written with
// a comma between two groups of digits ("12345,678"). A setting, empty by default: the relaxed
// rule then never applies.
std::string NumericMailboxDomain();
void SetNumericMailboxDomain(std::string domain);

}  // namespace tess
