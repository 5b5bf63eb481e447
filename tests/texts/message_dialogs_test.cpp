/*
 * Tests the dialog helpers through RecordingHost, which plays the front end: it records each
 * message and notice and answers with a preset button and check box state. In a batch run the
 * helpers return mrOk without reaching the host. Otherwise text, title and buttons pass through
 * unchanged, and ErrorDialog and DialogButtons take their words from a TLanguageStore.
 */
#include "texts/message_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "texts/language_fixture.h"
#include "texts/language_store.h"

namespace tess {
namespace {

// Records what reaches the front end and answers with a scripted button and check box.
class RecordingHost : public Host {
 public:
  // One entry per ShowMessage call. withCheckBox records whether the caller passed a no-more flag.
  struct Shown {
    std::string text, title;
    int buttons;
    bool withCheckBox;
  };
  int ShowMessage(const std::string& text, const std::string& title, int buttons,
                  bool* noMore) override {
    shown.push_back({text, title, buttons, noMore != nullptr});
    // The flag is written only when the caller passed one.
    if (noMore) *noMore = tick;
    return answer;
  }
  void ShowNotice(const std::string& text, const std::string& title) override {
    notices.push_back(title + ": " + text);
  }
  void HideNotice() override { notices.push_back("hidden"); }
  void Pump() override {}

  // mrNo by default, so a returned mrNo shows that the host's answer came through.
  int answer = mrNo;
  bool tick = true;
  std::vector<Shown> shown;
  std::vector<std::string> notices;
};

TEST(MessageDialogsTest, AsksTheHostOutsideABatchRun) {
  RecordingHost host;
  // Outside a batch run, the host's answer is returned as is and no check box is asked for.
  EXPECT_EQ(MessageDialog(host, false, "Continuer ?|Oui ou non", "Titre", mbYes | mbNo), mrNo);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].text, "Continuer ?|Oui ou non");
  EXPECT_EQ(host.shown[0].title, "Titre");
  EXPECT_EQ(host.shown[0].buttons, mbYes | mbNo);
  EXPECT_FALSE(host.shown[0].withCheckBox);

  // MessageDialogNoMore passes a flag, then returns the host's answer together with the ticked
  // state.
  NoMoreAnswer answer = MessageDialogNoMore(host, false, "Info", "T", mbOK);
  EXPECT_EQ(answer.result, mrNo);
  EXPECT_TRUE(answer.noMore);
  EXPECT_TRUE(host.shown.back().withCheckBox);
}

TEST(MessageDialogsTest, ABatchRunAnswersOkAndShowsNothing) {
  RecordingHost host;
  testing_support::ScratchFolder folder;
  TLanguageStore store(folder.path());
  // A batch run answers mrOk even when OK is not among the buttons. The no-more flag stays false,
  // and ErrorDialog does the same even with an unopened store.
  EXPECT_EQ(MessageDialog(host, true, "Continuer ?", "T", mbYes | mbNo | mbCancel), mrOk);
  NoMoreAnswer answer = MessageDialogNoMore(host, true, "Info", "T", mbOK);
  EXPECT_EQ(answer.result, mrOk);
  EXPECT_FALSE(answer.noMore);
  EXPECT_EQ(ErrorDialog(host, true, store, "disque plein"), mrOk);
  EXPECT_TRUE(host.shown.empty());
}

TEST(MessageDialogsTest, ErrorDialogPutsTheDetailUnderTheErrorText) {
  testing_support::ScratchFolder folder;
  WriteLanguageFile(folder.File("Tessaline.fr"), kFrenchSource);
  TLanguageStore store(folder.path());
  store.Open("fr");
  RecordingHost host;
  host.answer = mrOk;
  EXPECT_EQ(ErrorDialog(host, false, store, "disque plein"), mrOk);
  ASSERT_EQ(host.shown.size(), 1u);
  // The store's qsError text, trailing space included, then ':', the '|' break and the detail.
  EXPECT_EQ(host.shown[0].text, "Erreur :|disque plein");
  EXPECT_EQ(host.shown[0].title, "Attention");
  EXPECT_EQ(host.shown[0].buttons, mbOK);

  TLanguageStore empty(folder.path());
  // With no language open, the key name takes the place of the error text.
  ErrorDialog(host, false, empty, "x");
  EXPECT_EQ(host.shown[1].text, "qsError:|x");
}

TEST(MessageDialogsTest, NoticesAndButtonsForTheFrontEnd) {
  RecordingHost host;
  ShowNotice(host, "Chargement", "Tessaline");
  HideNotice(host);
  EXPECT_EQ(host.notices, (std::vector<std::string>{"Tessaline: Chargement", "hidden"}));

  testing_support::ScratchFolder folder;
  WriteLanguageFile(folder.File("Tessaline.fr"), kFrenchSource);
  TLanguageStore store(folder.path());
  store.Open("fr");
  // One button per flag, in the order Yes, No, Cancel, with captions from the store and the
  // matching results.
  std::vector<DialogButton> buttons = DialogButtons(store, mbYes | mbNo | mbCancel);
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0].caption, "Oui");
  EXPECT_EQ(buttons[0].result, mrYes);
  EXPECT_EQ(buttons[1].caption, "Non");
  EXPECT_EQ(buttons[1].result, mrNo);
  EXPECT_EQ(buttons[2].caption, "Annuler");
  EXPECT_EQ(buttons[2].result, mrCancel);
  // OK comes before Abort.
  buttons = DialogButtons(store, mbOK | mbAbort);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].result, mrOk);
  EXPECT_EQ(buttons[1].caption, "Abandonner");
  EXPECT_EQ(buttons[1].result, mrAbort);

  // Each '|' becomes CR LF, so "||" leaves an empty line.
  EXPECT_EQ(DialogText("a|b||c"), "a\r\nb\r\n\r\nc");
}

}  // namespace
}  // namespace tess
