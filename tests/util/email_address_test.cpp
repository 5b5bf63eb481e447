#include "util/email_address.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

class IsValidEmailTest : public ::testing::Test {
 protected:
  void SetUp() override { SetNumericMailboxDomain("numeric.example"); }
  void TearDown() override { SetNumericMailboxDomain(""); }
};

TEST_F(IsValidEmailTest, RulesInOrder) {
  struct Case {
    std::string address;
    bool valid;
  } cases[] = {
      {"a@b.c", true},
      {"a@b", false},      // no dot
      {"a@.b", false},     // dot first
      {"a@b.", false},     // dot last
      {"a@b@c.d", false},  // two at signs
      {"abc.d", false},    // none
      {"a@b.c.", true},    // only the first dot is placed
      {"a@b..c", true},
      {"@b.c", true},      // empty local part
      {"j d@b.c", true},   // a space
      {"josé@b.c", true},  // non-ASCII
      {"a,b@b.c", false},
      {"a@b.c;d", false},  // forbidden in the domain
      {"a@[b.c]", false},
      {"a\\b@b.c", false},
      {"<a@b.c>", false},
      {"WWW-a@b.c", false},
      {"xwwwy@b.c", false},
      {"w.ww@b.c", true},
      {"a@www.b.c", true},  // "www" only matters in the local part
      {"12345,678@NUMERIC.EXAMPLE", true},
      {"john,smith@numeric.example", true},  // comma became a dot, ordinary rules pass
      {"a(b@numeric.example", false},
      {"www,1@numeric.example", false},
      {"12345,678@other.example", false},  // the comma is allowed on that one domain only
      {"a\tb@b.c", true},
      {" a@b.c ", true},  // tested as passed; blanks are not forbidden
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidEmail(c.address), c.valid) << c.address;
}

TEST_F(IsValidEmailTest, TabVariantRejectsTabOnly) {
  EXPECT_FALSE(IsValidEmail("a\tb@b.c", true));
  EXPECT_FALSE(IsValidEmail("ab@b.c\t", true));
  EXPECT_TRUE(IsValidEmail("a b@b.c", true));
  EXPECT_TRUE(IsValidEmail("12345,678@numeric.example", true));
}

TEST(NumericMailboxDomainTest, EmptyByDefaultSoTheCommaRuleNeverApplies) {
  EXPECT_EQ(NumericMailboxDomain(), "");
  EXPECT_FALSE(IsValidEmail("12345,678@numeric.example"));
  SetNumericMailboxDomain("numeric.example");
  EXPECT_EQ(NumericMailboxDomain(), "numeric.example");
  EXPECT_TRUE(IsValidEmail("12345,678@numeric.example"));
  SetNumericMailboxDomain("");
}

TEST(EmailDomainTest, TextAfterFirstAt) {
  EXPECT_EQ(EmailDomain("ann@Example.org"), "Example.org");
  EXPECT_EQ(EmailDomain("a@b@c"), "b@c");
  EXPECT_EQ(EmailDomain("no address"), "");
  EXPECT_EQ(EmailDomain("ann@"), "");
}

}  // namespace
}  // namespace tess
