// The checklist before a sending: confirmed, abandoned, switched off, and its links.
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "gui/check_form.h"
#include "gui/gui_test_support.h"
#include "gui/program.h"
#include "ui_CheckForm.h"
#include "ui_MainForm.h"

namespace tess::gui {

// Each case starts from an empty scratch home and a started Program. The checklist window is
// driven from queued actions, because the calls that show it only return once it has closed.
class CheckFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    test::ResetScratchHome();
    program_ = std::make_unique<Program>();
    program_->Start({});
    QTRY_VERIFY(program_->window().Started());
    // check_list is given a non-zero value here. The cases then check whether it is kept (15 after
    // abandoning) or cleared (0 after confirming with the hide box ticked).
    program_->ws().settings().check_list = 15;
  }
  void cleanup() { program_.reset(); }

  // Whatever is done in the window while it shows, once it shows.
  void WhenShown(CheckForm& form, std::function<void()> act) {
    // The timer belongs to the form and polls every 20 ms. The action has to be queued before
    // RunChecklist or StartSend is called, because those calls only return after the form has
    // closed.
    auto* timer = new QTimer(&form);
    connect(timer, &QTimer::timeout, &form, [&form, timer, act] {
      if (!form.isVisible()) return;
      timer->stop();
      // Stopping the timer and using deleteLater makes the action run only once. deleteLater is
      // used because the timer is still inside its own timeout slot here.
      timer->deleteLater();
      act();
    });
    timer->start(20);
  }

  void AbandonKeepsTheSessionFromStarting() {
    Workspace& ws = program_->ws();
    ws.settings().send = true;
    ws.settings().test1 = ws.settings().test2 = ws.settings().resume = false;
    CheckForm& form = program_->window().checkForm();
    QString page;
    WhenShown(form, [&] {
      // The page is read before Cancel is clicked, while the form still holds it.
      page = form.ui().CheckViewer->Html();
      form.ui().CancelBut->click();
    });
    QCOMPARE(ws.StartSend(), Workspace::SessionEnd::kRefused);
    // No recipients file: the recipients section reports it as an error.
    QVERIFY(page.contains("check_error"));
    // Abandoning leaves the checklist setting as it was.
    QCOMPARE(ws.settings().check_list, 15);
  }

  void ConfirmingWithTheBoxTicksTheChecklistOff() {
    Workspace& ws = program_->ws();
    CheckForm& form = program_->window().checkForm();
    WhenShown(form, [&] {
      form.ui().CheckListHideCb->setChecked(true);
      form.ui().OkBut->click();
    });
    QCOMPARE(ws.RunChecklist(false), int(mrOk));
    QCOMPARE(ws.settings().check_list, 0);
    // After OK with the box ticked, check_list becomes 0 and the box is unticked again, so the
    // next showing starts with it clear.
    QVERIFY(!form.ui().CheckListHideCb->isChecked());
  }

  void LinkShowsItsPageAndAbandons() {
    Workspace& ws = program_->ws();
    CheckForm& form = program_->window().checkForm();
    const struct {
      const char* link;
      // page is the main tab each link must bring forward. contentPage is the message sub-page it
      // must show, or -1 when no sub-page is checked.
      int page, contentPage;
    } cases[] = {{"src", kContentPage, kSourcePage},
                 {"HEADER", kContentPage, kHeaderPage},
                 {"send", kSendPage, -1},
                 {"dest", kDestPage, -1}};
    for (const auto& c : cases) {
      // A new timer is armed for each case, because the previous one deleted itself after its
      // single use.
      WhenShown(form, [&] {
        emit form.ui().CheckViewer->linkClicked(QUrl(QString("tessobj://page/x/") + c.link));
      });
      // A link click closes the checklist as abandoned, so each run returns mrCancel.
      QCOMPARE(ws.RunChecklist(false), int(mrCancel));
      QCOMPARE(program_->window().ui().MainPc->currentIndex(), c.page);
      if (c.contentPage >= 0) {
        QCOMPARE(program_->window().ui().ContentPc->currentIndex(), c.contentPage);
      }
    }
  }

 private:
  std::unique_ptr<Program> program_;
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::CheckFormTest)
#include "check_form_test.moc"
