/*
 * Checks how an SMTP settings record moves to and from a set of form fields, and which field
 * changes the page counts as edits. ShowSmtpSetup copies a record into the fields, replacing a
 * zero port with 25 and a zero timeout with 60 in the record as well. TakeSmtpSetup copies the
 * fields back unchecked and leaves Spare alone. The page's Show suspends change handling while its
 * OnShow callback runs, even if that callback throws. Change and a confirmed DialogClosed write
 * the fields into the record; a cancelled close restores the shown fields.
 */
#include "smtp/smtp_setup.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace tess {
namespace {

// Port 2525 and timeout 120 are non-zero, so Show leaves them as they are and the round-trip test
// can compare the whole record.
SmtpSettings SampleRecord() {
  return {"smtp.example.org:587",
          "spare",
          "me@example.org",
          true,
          "me",
          "s3cret",
          120,
          2525,
          ssStartTls};
}

TEST(SmtpSetupTest, ShowFillsTheFieldsAndRepairsZeroPortAndTimeout) {
  SmtpSettings record = SampleRecord();
  // Zero is the case Show repairs: the record gets port 25 and timeout 60 before the fields are
  // filled from it.
  record.Port = 0;
  record.Timeout = 0;
  SmtpSetupFields fields;
  ShowSmtpSetup(record, fields);
  EXPECT_EQ(record.Port, 25);
  EXPECT_EQ(record.Timeout, 60);
  EXPECT_EQ(fields, (SmtpSetupFields{"smtp.example.org:587",
                                     "me@example.org",
                                     {25, 60, true, "me", "s3cret", ssStartTls}}));
}

TEST(SmtpSetupTest, TakeReadsTheFieldsAsTheyAre) {
  struct Case {
    int32_t port, timeout, wantPort, wantTimeout;
  };
  // Zeros and negatives come back unchanged, so the repair happens only in Show; for example {-1,
  // -5} leaves port -1 and timeout -5.
  for (const Case& c : {Case{0, 0, 25, 60}, Case{587, 1000, 587, 1000}, Case{-1, -5, -1, -5}}) {
    SmtpSettings record = SampleRecord();
    const SmtpSetupFields fields{"", "", {c.port, c.timeout, false, "", "", ssNone}};
    TakeSmtpSetup(fields, record);
    // Empty server and sender are taken: the send command is where they are refused.
    EXPECT_EQ(record,
              (SmtpSettings{"", "spare", "", false, "", "", c.wantTimeout, c.wantPort, ssNone}))
        << c.port << " " << c.timeout;
  }
}

TEST(SmtpSetupTest, ShowThenTakeGivesTheRecordBack) {
  const SmtpSettings original = SampleRecord();
  SmtpSettings record = original;
  SmtpSetupFields fields;
  ShowSmtpSetup(record, fields);
  SmtpSettings taken;
  // Take never writes Spare, so it is copied by hand for the whole-record comparison to hold.
  taken.Spare = original.Spare;
  TakeSmtpSetup(fields, taken);
  EXPECT_EQ(taken, original);
}

// A project load writes the fields; the widgets' change signals that follow must not mark the
// project modified, while the user's typing must.
TEST(SmtpSetupPageTest, ChangesDuringShowAreNotEdits) {
  SmtpSetupPage page;
  SmtpSettings record = SampleRecord();
  int shows = 0;
  bool changedDuringShow = true;
  page.OnShow = [&](const SmtpSetupFields& shown) {
    ++shows;
    EXPECT_TRUE(page.Suspended());
    EXPECT_EQ(shown.SmtpHost, "smtp.example.org:587");
    page.fields.SmtpHost = "echo of the widget";
    // While suspended, Change must report no edit and leave the record untouched, even though the
    // host field now differs.
    changedDuringShow = page.Change(record);
  };
  page.Show(record);
  EXPECT_EQ(shows, 1);
  EXPECT_FALSE(changedDuringShow);
  EXPECT_EQ(record, SampleRecord());
  EXPECT_FALSE(page.Suspended());

  page.fields.SmtpHost = "typed.example.org";
  EXPECT_TRUE(page.Change(record));
  EXPECT_EQ(record.Server, "typed.example.org");
}

TEST(SmtpSetupPageTest, CancelledDialogShowsTheRecordAgain) {
  SmtpSetupPage page;
  SmtpSettings record = SampleRecord();
  page.Show(record);
  const SmtpSetupFields shown = page.fields;
  // Cancelling must drop these edits from the fields and put back exactly what Show filled in.
  page.fields.Form.Port = 465;
  page.fields.Form.Password = "changed";
  EXPECT_FALSE(page.DialogClosed(false, record));
  EXPECT_EQ(page.fields, shown);
  EXPECT_EQ(record, SampleRecord());

  page.fields.Form.Port = 465;
  page.fields.Form.Security = ssTls;
  EXPECT_TRUE(page.DialogClosed(true, record));
  EXPECT_EQ(record.Port, 465);
  EXPECT_EQ(record.Security, ssTls);
}

TEST(SmtpSetupPageTest, AFailingFrontEndDoesNotLeaveTheHandlerSuspended) {
  SmtpSetupPage page;
  SmtpSettings record = SampleRecord();
  // The throw leaves Show midway, yet the suspension must still end so later typing is counted as
  // an edit.
  page.OnShow = [](const SmtpSetupFields&) { throw std::runtime_error("widget gone"); };
  EXPECT_THROW(page.Show(record), std::runtime_error);
  EXPECT_FALSE(page.Suspended());
  EXPECT_TRUE(page.Change(record));
}

}  // namespace
}  // namespace tess
