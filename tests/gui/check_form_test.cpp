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

class CheckFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { test::ResetScratchHome(); }

  // Whatever is done in the window while it shows, once it shows.
  void WhenShown(CheckForm& form, std::function<void()> act) {
    auto* timer = new QTimer(&form);
    connect(timer, &QTimer::timeout, &form, [&form, timer, act] {
      if (!form.isVisible()) return;
      timer->stop();
      timer->deleteLater();
      act();
    });
    timer->start(20);
  }

  void AbandonKeepsTheSessionFromStarting() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    Workspace& ws = program.ws();
    ws.settings().check_list = 15;
    ws.settings().send = true;
    ws.settings().test1 = ws.settings().test2 = ws.settings().resume = false;
    CheckForm& form = program.window().checkForm();
    QString page;
    WhenShown(form, [&] {
      page = form.ui().CheckViewer->Html();
      form.ui().CancelBut->click();
    });
    QCOMPARE(ws.StartSend(), Workspace::SessionEnd::kRefused);
    // No recipients file: the recipients section reports it as an error.
    QVERIFY(page.contains("check_error"));
    QCOMPARE(ws.settings().check_list, 15);
  }

  void ConfirmingWithTheBoxTicksTheChecklistOff() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    Workspace& ws = program.ws();
    ws.settings().check_list = 15;
    CheckForm& form = program.window().checkForm();
    WhenShown(form, [&] {
      form.ui().CheckListHideCb->setChecked(true);
      form.ui().OkBut->click();
    });
    QCOMPARE(ws.RunChecklist(false), int(mrOk));
    QCOMPARE(ws.settings().check_list, 0);
    QVERIFY(!form.ui().CheckListHideCb->isChecked());
  }

  void LinkShowsItsPageAndAbandons() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    Workspace& ws = program.ws();
    ws.settings().check_list = 15;
    CheckForm& form = program.window().checkForm();
    const struct {
      const char* link;
      int page, contentPage;
    } cases[] = {{"src", kContentPage, kSourcePage},
                 {"HEADER", kContentPage, kHeaderPage},
                 {"send", kSendPage, -1},
                 {"dest", kDestPage, -1}};
    for (const auto& c : cases) {
      WhenShown(form, [&] {
        emit form.ui().CheckViewer->linkClicked(QUrl(QString("tessobj://page/x/") + c.link));
      });
      QCOMPARE(ws.RunChecklist(false), int(mrCancel));
      QCOMPARE(program.window().ui().MainPc->currentIndex(), c.page);
      if (c.contentPage >= 0) {
        QCOMPARE(program.window().ui().ContentPc->currentIndex(), c.contentPage);
      }
    }
  }
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::CheckFormTest)
#include "check_form_test.moc"
