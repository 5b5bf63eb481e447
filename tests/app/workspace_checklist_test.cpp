/*
 * Checks the pre-send checklist of a Workspace: when StartSend shows it, how the hide box turns it
 * off, and which items the page lists for a given workspace. Answer installs a showChecklist
 * function on a FunctionObserver and attaches it to the workspace. That function records each
 * page's items in pages_ and returns a fixed answer. A started workspace has an untitled project,
 * so a send that gets past the checklist is refused at the save, and NoSaveShown detects this
 * through the qsNoSave box.
 */
#include "session/checklist.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "util/format.h"
#include "workspace_fixture.h"

namespace tess {
namespace {

class WorkspaceChecklistTest : public WorkspaceTest {
 protected:
  // Installs a checklist window that answers answer, ticking the box with hide.
  void Answer(Workspace& workspace, int answer, bool hide = false) {
    // answer and hide are copied into the lambda, so a later call to Answer replaces the behaviour
    // instead of changing it after the fact.
    viewer_.showChecklist = [this, answer, hide](const ChecklistPage& page, bool& hideNext) {
      pages_.push_back(page.Items());
      hideNext = hide;
      return answer;
    };
    // Observe attaches the window to the workspace, so RunChecklist and StartSend reach
    // showChecklist.
    viewer_.Observe(workspace);
  }
  bool NoSaveShown(Workspace& workspace) {
    for (const auto& box : host_.shown) {
      if (box.text == workspace.Lookup("qsNoSave")) return true;
    }
    return false;
  }
  std::vector<std::vector<CheckItem>> pages_;
  FunctionObserver viewer_;  // the checklist window
};

// Any nonzero check_list shows the page once. Cancel stops the send before the save, while OK, or
// a zero value that skips the page, goes on to the save, which is refused for the untitled
// project. StartSend returns kRefused in every case.
TEST_F(WorkspaceChecklistTest, TheSendCommandShowsTheChecklistOnlyWhenASectionIsChosen) {
  const struct {
    int32_t sections;
    int answer;
    bool shown;
    bool goesOn;  // reaches the save (an untitled project is then refused with "qsNoSave")
  } cases[] = {
      {15, mrOk, true, true},
      {15, mrCancel, true, false},
      {8, mrCancel, true, false},
      {0, mrCancel, false, true},
  };
  for (const auto& c : cases) {
    auto workspace = Started();
    workspace->settings().check_list = c.sections;
    Answer(*workspace, c.answer);
    // pages_ and host_.shown belong to the fixture and would otherwise carry over from earlier
    // cases.
    pages_.clear();
    host_.shown.clear();
    EXPECT_EQ(workspace->StartSend(), Workspace::SessionEnd::kRefused);
    EXPECT_EQ(pages_.size(), c.shown ? 1u : 0u) << c.sections;
    EXPECT_EQ(NoSaveShown(*workspace), c.goesOn) << c.sections << " " << c.answer;
  }
}

// Ticking the box only matters with OK: Cancel keeps the value 15, and OK sets it to 0. With
// showChecklist removed, RunChecklist answers OK on its own and leaves the setting as it is.
TEST_F(WorkspaceChecklistTest, ConfirmingWithTheBoxTickedTurnsTheChecklistOff) {
  auto workspace = Started();
  Answer(*workspace, mrCancel, true);
  EXPECT_EQ(workspace->RunChecklist(false), mrCancel);
  EXPECT_EQ(workspace->settings().check_list, 15);
  Answer(*workspace, mrOk, true);
  EXPECT_EQ(workspace->RunChecklist(false), mrOk);
  EXPECT_EQ(workspace->settings().check_list, 0);

  // Without a window (the command line) the answer is OK and nothing changes.
  workspace->settings().check_list = 15;
  viewer_.showChecklist = nullptr;
  EXPECT_EQ(workspace->RunChecklist(false), mrOk);
  EXPECT_EQ(workspace->settings().check_list, 15);
}

// With only the header section checked, the advice items depend on the unsubscribe fields. With no
// way out, the advice is qsCheckUnsubscribe. With a web link over plain http, it is
// qsCheckUnsubscribeHttps. With a mail address, there is no advice.
TEST_F(WorkspaceChecklistTest, TheUnsubscribeAdviceFollowsTheHeaderFields) {
  auto workspace = Started();
  std::string list = "Email\r\n";
  for (int i = 1; i <= 101; ++i) list += "r" + std::to_string(i) + "@example.org\r\n";
  testing_support::WriteFile(home_.File("list.txt"), list);
  workspace->recipients().SetRecipientsFile(home_.File("list.txt"), true, -1, 101);
  workspace->settings().check_list = kCheckHeader;
  Answer(*workspace, mrOk);
  const std::string noWayOut = workspace->Lookup("qsCheckUnsubscribe");
  const std::string plainHttp = workspace->Lookup("qsCheckUnsubscribeHttps");
  ASSERT_NE(noWayOut, plainHttp);
  // Each run clears pages_ first, so at(0) is always the page from this run.
  auto adviceOfARun = [&] {
    pages_.clear();
    EXPECT_EQ(workspace->RunChecklist(false), mrOk);
    std::vector<std::string> advice;
    for (const CheckItem& item : pages_.at(0)) {
      if (item.level == CheckLevel::kAdvice) advice.push_back(item.text);
    }
    return advice;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(adviceOfARun(), Texts{noWayOut});
  workspace->header().UnsubscribeWeb = "http://exemple.fr/stop?e={Email}";
  EXPECT_EQ(adviceOfARun(), Texts{plainHttp});
  workspace->header().UnsubscribeWeb = "";
  workspace->header().UnsubscribeMail = "desinscription@exemple.fr";
  EXPECT_EQ(adviceOfARun(), Texts{});
}

// Sets up a workspace with two recipients, deduplication, a text body using a field, a full header
// and SMTP settings, then compares the page item by item. Order and level both count. The size
// item uses LastMessageSize, which is read after the run and must be positive.
TEST_F(WorkspaceChecklistTest, ThePageReflectsTheWorkspace) {
  auto workspace = Started();
  testing_support::WriteFile(home_.File("list.txt"),
                             "Nom;Email\r\nA;a@example.org\r\nB;b@example.org\r\n");
  workspace->recipients().SetRecipientsFile(home_.File("list.txt"), true, -1, 2);
  workspace->project().Flags |= kFlagDeduplicated;
  workspace->project().TextBody = "Bonjour {Nom}";
  // ContentChanged is called after the body is edited so that the run works from the new text, and
  // the next line sets ReleaseDirty back to false.
  workspace->content().ContentChanged();
  workspace->project().ReleaseDirty = false;
  HeaderFields& header = workspace->header();
  header.SenderName = "Anne";
  header.SenderEmail = "anne@example.org";
  header.ReplyToEmail = "";
  header.RecipientEmail = "{Email}";
  header.Subject = "News";
  workspace->project().Smtp.Port = 25;
  workspace->project().Smtp.Timeout = 5;
  workspace->project().Smtp.Server = "smtp.example.org";
  workspace->project().Smtp.Sender = "bounce@example.org";
  workspace->settings().emails_db_use = true;
  Answer(*workspace, mrOk);
  workspace->RunChecklist(false);

  ASSERT_EQ(pages_.size(), 1u);
  auto text = [&](const char* key) { return workspace->Lookup(key); };
  std::vector<std::pair<CheckLevel, std::string>> items;
  for (const CheckItem& item : pages_[0]) items.emplace_back(item.level, item.text);
  using L = CheckLevel;
  const std::vector<std::pair<CheckLevel, std::string>> expected = {
      {L::kTitle, text("qsCheck1")},
      {L::kInfo, Format(text("qsCheck3"), {2})},
      {L::kInfo, text("qsCheck6")},
      {L::kTitle, text("qsCheck7")},
      {L::kInfo, Format(text("qsCheck8"), {workspace->content().LastMessageSize()})},
      {L::kInfo, text("qsCheck9") + "00 h 00 m 00 s"},
      {L::kInfo, text("qsCheck16")},
      {L::kAdvice, text("qsCheck18")},
      {L::kInfo, text("qsCheck19")},
      {L::kInfo, text("qsCheck24")},
      {L::kTitle, text("qsCheck25")},
      {L::kError, text("qsCheck29")},
      {L::kTitle, text("qsCheck33")},
      {L::kAdvice, text("qsCheck43")},
      {L::kInfo, text("qsCheck41")},
  };
  EXPECT_EQ(items, expected);
  EXPECT_GT(workspace->content().LastMessageSize(), 0);
}

}  // namespace
}  // namespace tess
