#include "recipients/recipient_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

const std::vector<std::string> kNames = {"Nom", "Prénom", "Email", "%9"};

TEST(FieldIndexTest, NamesIgnoreAsciiCaseAndPercentNumbersNameColumns) {
  struct Case {
    std::string name;
    int expected;
  } cases[] = {
      {"Nom", 0},
      {"NOM", 0},
      {"email", 2},
      {"PRéNOM", 1},  // only ASCII letters fold
      {"PRÉNOM", -1},
      {"Ville", -1},
      {"", -1},
      {"%9", 3},  // a column really named "%9" comes first
      {"%1", 0},
      {"%3", 2},
      {"%12", 11},  // beyond the names: still a position, for the caller to range-check
      {"%007", 6},
      {"%0", -1},
      {"%", -1},
      {"%x", -1},
      {"%3x", -1},
      {"%-1", -1},
      {"% 3", -1},
      {"%2147483647", 2147483646},
      {"%2147483648", -1},
      {"%99999999999999999999", -1},
      {"%18446744073709551617", -1},  // wraps to 1 in 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(FieldIndex(kNames, c.name), c.expected) << c.name;
  EXPECT_EQ(FieldIndex({}, "%2"), 1);
  EXPECT_EQ(FieldIndex({}, "Email"), -1);
}

TEST(GetFieldTest, ValueByNameOrNumberEmptyOutsideTheRecord) {
  const RecipientRecord record = {"dupont", "anne", "anne@x.org"};
  EXPECT_EQ(GetField(record, kNames, "EMAIL"), "anne@x.org");
  EXPECT_EQ(GetField(record, kNames, "%2"), "anne");
  EXPECT_EQ(GetField(record, kNames, "%4"), "");  // a column the record lacks
  EXPECT_EQ(GetField(record, kNames, "%9"), "");  // the named fourth column, absent here
  EXPECT_EQ(GetField(record, kNames, "Ville"), "");
  EXPECT_EQ(GetField({}, kNames, "Nom"), "");
}

}  // namespace
}  // namespace tess
