// One recipient as the sending code sees it: the values of one line of the recipients file, and
// the lookup of a value by field name that the analyser and the personalisation share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

// The values of one recipients line in column order, padded with empty values up to the number
// of field names of the file.
using RecipientRecord = std::vector<std::string>;

// The name of the column that holds the address.
inline constexpr std::string_view kEmailFieldName = "Email";

// Position of name in fieldNames, ASCII case ignored. A name that is absent but begins with "%"
// names a column by number: "%3" gives 2. The number must be all digits and at least 1 ("%0",
// "%x", "%" and "%-1" give -1), and one too large for an int gives -1 as well. Otherwise -1.
int FieldIndex(const std::vector<std::string>& fieldNames, std::string_view name);

// The value of the column FieldIndex(fieldNames, name) finds; "" when that lies outside record.
std::string GetField(const RecipientRecord& record, const std::vector<std::string>& fieldNames,
                     std::string_view name);

}  // namespace tess
