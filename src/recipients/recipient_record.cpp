#include "recipients/recipient_record.h"

#include <climits>
#include <cstdint>

#include "util/text_tools.h"

namespace tess {

namespace {

// "%n" as a 0-based column; -1 unless n is a plain number from 1 to INT_MAX.
int GenericColumn(std::string_view digits) {
  if (digits.empty()) return -1;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
    if (number > INT_MAX) return -1;  // checked at each digit, so a long run cannot overflow
  }
  return number >= 1 ? static_cast<int>(number - 1) : -1;
}

}  // namespace

int FieldIndex(const std::vector<std::string>& fieldNames, std::string_view name) {
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (SameTextNoCase(fieldNames[i], name)) return static_cast<int>(i);
  }
  if (!name.empty() && name.front() == '%') return GenericColumn(name.substr(1));
  return -1;
}

std::string GetField(const RecipientRecord& record, const std::vector<std::string>& fieldNames,
                     std::string_view name) {
  const int index = FieldIndex(fieldNames, name);
  if (index < 0 || static_cast<size_t>(index) >= record.size()) return {};
  return record[index];
}

}  // namespace tess
