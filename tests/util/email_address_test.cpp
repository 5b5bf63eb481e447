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

// What reaches "RCPT TO:<...>" as it stands must not be able to end the command, add
// parameters to it or start another one.
TEST(IsSendableAddressTest, OnlyAddressesThatCannotAlterTheCommand) {
  const std::string domain = "@example.com";
  struct Case {
    std::string address;
    bool sendable;
  } cases[] = {
      {"a@example.com", true},
      {"first.last+tag@sub.example.com", true},
      {"jos\xc3\xa9@example.com", true},  // UTF-8 local part
      {"a@example.com\rRCPT TO:<x@evil.example>", false},
      {"a@example.com\r\nRCPT TO:<x@evil.example>", false},
      {"a@example.com\nRCPT TO:<x@evil.example>", false},
      {std::string("a\0b@example.com", sizeof "a\0b@example.com" - 1), false},
      {std::string("a@example.com\0", sizeof "a@example.com\0" - 1), false},
      {"a\x0b@example.com", false},  // vertical tab
      {"a\t@example.com", false},
      {"a\x7f@example.com", false},
      {"a\x1f@example.com", false},
      {"b@example.com> NOTIFY=SUCCESS ORCPT=rfc822;x@evil.example", false},
      {"b@example.com>", false},
      {"<b@example.com", false},
      {"a b@example.com", false},
      {" a@example.com", false},
      {"a@example.com ", false},
      {"@example.com", false},
      {"a@", false},
      {"a", false},
      {"", false},
      {"a@b@example.com", false},  // left to IsValidEmail
      {std::string(254 - domain.size(), 'a') + domain, true},
      {std::string(255 - domain.size(), 'a') + domain, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSendableAddress(c.address), c.sendable) << c.address;
  }
}

TEST(EmailDomainTest, TextAfterFirstAt) {
  EXPECT_EQ(EmailDomain("ann@Example.org"), "Example.org");
  EXPECT_EQ(EmailDomain("a@b@c"), "b@c");
  EXPECT_EQ(EmailDomain("no address"), "");
  EXPECT_EQ(EmailDomain("ann@"), "");
}

}  // namespace
}  // namespace tess
