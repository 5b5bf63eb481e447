/*
 * Checks that ParseLanguageSource splits source text into named records, in a fixed order followed
 * by any other sections. Lines that cannot be right are reported as errors, and names given again
 * are reported as warnings. Each report carries the 1-based line number.
 */
#include "texts/language_source.h"

#include <gtest/gtest.h>

#include <map>

namespace tess {
namespace {

// A map allows lookup by name; the order of the records is checked through parsed.records itself.
std::map<std::string, std::string> Records(const LanguageSource& source) {
  return {source.records.begin(), source.records.end()};
}

TEST(LanguageSourceTest, SplitsSectionsIntoRecords) {
  LanguageSource parsed = ParseLanguageSource(
      "\xEF\xBB\xBF# header\r\n[strings]\r\nqsA=1 \r\n\r\n# note\r\nqsB=x=y\r\n"
      "[AdsHtml]\r\n# raw\r\n\r\n<p>\r\n  \r\n\r\n[DestForm]\r\nDestForm=Destinataires\r\n");
  ASSERT_TRUE(parsed.errors.empty());
  EXPECT_TRUE(parsed.warnings.empty());
  auto records = Records(parsed);
  // Five records from three sections: Url and AdsText are absent from the text yet present, empty.
  EXPECT_EQ(records.size(), 5u);
  // "[strings]" matches whatever its case. Comment and blank lines are dropped, and the value's
  // trailing space stays.
  EXPECT_EQ(records["Strings"], "qsA=1 \r\nqsB=x=y");
  EXPECT_EQ(records["Url"], "");
  EXPECT_EQ(records["AdsText"], "");
  // A raw record keeps its '#' line and inner blank lines, but not the blank and whitespace-only
  // lines at its end.
  EXPECT_EQ(records["AdsHtml"], "# raw\r\n\r\n<p>");
  EXPECT_EQ(records["DestForm"], "DestForm=Destinataires");
  // A section outside the fixed ones comes after them, here at index 4.
  EXPECT_EQ(parsed.records[4].first, "DestForm");
}

TEST(LanguageSourceTest, ReportsLinesThatCannotBeRight) {
  LanguageSource parsed = ParseLanguageSource(
      "stray\n[Strings]\nqsA=1\nno equals sign\n=empty name\nQSA=2\n[Strings]\n");
  EXPECT_EQ(parsed.errors,
            (std::vector<std::string>{"line 1: text before the first section",
                                      "line 4: expected name=value", "line 5: expected name=value",
                                      "line 7: section [Strings] given twice"}));
  ASSERT_EQ(parsed.warnings.size(), 1u);
  // The repeat is found regardless of case: QSA repeats qsA.
  EXPECT_EQ(parsed.warnings[0], "line 6: \"QSA\" given again; the first one counts");
}

}  // namespace
}  // namespace tess
