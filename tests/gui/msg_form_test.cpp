// The message box window: its buttons and results, the line breaks and growth, the "do not
// show again" box, the notice, and the Host's waiting.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <functional>

#include "gui/gui_host.h"
#include "gui/gui_test_support.h"
#include "gui/msg_form.h"
#include "platform/host.h"
#include "texts/language_source.h"
#include "texts/language_store.h"
#include "ui_msgform.h"

namespace tess::gui {

namespace {

// Counted in 10 ms timer ticks rather than measured on a clock, so the timeout is 500 ticks and a
// slow event loop makes the real wait longer.
constexpr int kGiveUpMs = 5000;

// Runs act once the box is on screen and modal, from inside its exec(). A box still open after
// kGiveUpMs is closed with -1 so that a failing test cannot hang.
void WhenShown(MsgForm& form, std::function<void()> act) {
  // The timer belongs to the window, so it goes with it whatever happens.
  auto* timer = new QTimer(&form);
  // waited is the lambda's own mutable tick counter. act is copied in, so the caller's function
  // object may go away first. The visibility check and the activeModalWidget check together hold
  // act back until exec() has made the box modal, so a click or key sent from act reaches a
  // running loop and can end it.
  QObject::connect(timer, &QTimer::timeout, &form, [&form, act, timer, waited = 0]() mutable {
    if (form.isVisible() && QApplication::activeModalWidget() == &form) {
      // Stopping before act runs keeps a second tick from running act again if act itself spins
      // the event loop. deleteLater is used because this runs inside the timer's own timeout
      // signal.
      timer->stop();
      timer->deleteLater();
      act();
    } else if ((waited += 10) > kGiveUpMs) {
      timer->stop();
      timer->deleteLater();
      // Ends exec() with -1, which matches none of the expected results, so the waiting test fails
      // instead of blocking.
      form.done(-1);
    }
  });
  // The 10 ms interval must match the step added to waited for kGiveUpMs to keep its meaning.
  timer->start(10);
}

QPushButton* ButtonNamed(MsgForm& form, const QString& name) {
  // Returns nullptr when no button has that object name, and the callers dereference the result
  // directly, so every name they pass must exist in the form.
  return form.findChild<QPushButton*>(name);
}

QStringList ShownButtons(MsgForm& form) {
  QStringList shown;
  // Only visible buttons are kept, in the order findChildren yields them. ButtonsAndResults
  // compares the list in order, so that order is part of what it checks.
  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    if (button->isVisible()) shown << button->objectName();
  }
  return shown;
}

// std::clock counts processor time used by the process, not wall time. This lets the Idle test
// tell a sleeping wait from a busy loop.
double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

class MsgFormTest : public QObject {
  Q_OBJECT

 private slots:
  // The scratch home is reset before every test function, so files and settings from one test do
  // not reach the next.
  void init() { test::ResetScratchHome(); }

  void ButtonsAndResults_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("pressed");  // empty: Escape
    QTest::addColumn<int>("result");
    const QStringList ok{"OkBut"}, yesNo{"YesBut", "NoBut"},
        yesNoCancel{"YesBut", "NoBut", "CancelBut"}, okCancel{"OkBut", "CancelBut"};
    QTest::newRow("OK: OK") << 4 << ok << "OkBut" << int(mrOk);
    // Escape on a box that has only OK still yields mrOk. Where No or Cancel is offered, Escape
    // yields that button instead.
    QTest::newRow("OK: Escape") << 4 << ok << "" << int(mrOk);
    QTest::newRow("Yes/No: Yes") << 3 << yesNo << "YesBut" << int(mrYes);
    QTest::newRow("Yes/No: No") << 3 << yesNo << "NoBut" << int(mrNo);
    QTest::newRow("Yes/No: Escape") << 3 << yesNo << "" << int(mrNo);
    QTest::newRow("Yes/No/Cancel: Yes") << 11 << yesNoCancel << "YesBut" << int(mrYes);
    QTest::newRow("Yes/No/Cancel: No") << 11 << yesNoCancel << "NoBut" << int(mrNo);
    QTest::newRow("Yes/No/Cancel: Cancel") << 11 << yesNoCancel << "CancelBut" << int(mrCancel);
    QTest::newRow("Yes/No/Cancel: Escape") << 11 << yesNoCancel << "" << int(mrCancel);
    QTest::newRow("OK/Cancel: OK") << 12 << okCancel << "OkBut" << int(mrOk);
    QTest::newRow("OK/Cancel: Cancel") << 12 << okCancel << "CancelBut" << int(mrCancel);
    QTest::newRow("OK/Cancel: Escape") << 12 << okCancel << "" << int(mrCancel);
    QTest::newRow("Abort: Abort") << 16 << QStringList{"AbortBut"} << "AbortBut" << int(mrAbort);
  }

  void ButtonsAndResults() {
    QFETCH(int, buttons);
    QFETCH(QStringList, shown);
    QFETCH(QString, pressed);
    QFETCH(int, result);
    MsgForm form(nullptr, nullptr);
    QStringList seen;
    // The act runs inside Execute's modal loop, so seen is filled and the click is done before
    // Execute returns. This is why seen can be compared afterwards and why capturing by reference
    // is enough.
    WhenShown(form, [&] {
      seen = ShownButtons(form);
      if (pressed.isEmpty()) {
        QTest::keyClick(&form, Qt::Key_Escape);
      } else {
        ButtonNamed(form, pressed)->click();
      }
    });
    QCOMPARE(form.Execute("Question ?", "Titre", buttons, nullptr), result);
    QCOMPARE(seen, shown);
    // The box must also be hidden once Execute has returned.
    QVERIFY(!form.isVisible());
  }

  void ButtonsAreLeftAlignedInOrder() {
    MsgForm form(nullptr, nullptr);
    int yesX = -1, noX = -1, cancelX = -1;
    WhenShown(form, [&] {
      yesX = form.ui().YesBut->x();
      noX = form.ui().NoBut->x();
      cancelX = form.ui().CancelBut->x();
      form.ui().CancelBut->click();
    });
    form.Execute("Question ?", "Titre", mbYes | mbNo | mbCancel, nullptr);
    // x() is relative to the buttons' parent, so 0 puts Yes at its left edge. The strict order
    // then places No and Cancel to its right.
    QCOMPARE(yesX, 0);
    QVERIFY(yesX < noX && noX < cancelX);
  }

  void BarsBreakLinesAndTheWindowGrows() {
    MsgForm form(nullptr, nullptr);
    // The same form serves both calls. The height is read while the box is shown inside exec(),
    // after it has sized itself for that text.
    auto shownWith = [&form](const std::string& text, QString* label) {
      int height = 0;
      WhenShown(form, [&] {
        height = form.height();
        *label = form.ui().MsgLabel->text();
        form.ui().OkBut->click();
      });
      form.Execute(text, "Titre", mbOK, nullptr);
      return height;
    };
    QString oneLine, fourLines;
    const int oneHeight = shownWith("Une seule ligne", &oneLine);
    const int fourHeight = shownWith("un|deux|trois|quatre", &fourLines);
    QCOMPARE(oneLine, QString("Une seule ligne"));
    // Each bar in the text becomes a newline in the label.
    QCOMPARE(fourLines, QString("un\ndeux\ntrois\nquatre"));
    const int lineHeight = form.ui().MsgLabel->fontMetrics().lineSpacing();
    // Three more lines should add at least three line spacings, and the 2 pixels allow for
    // rounding. For example, with a spacing of 17 and a one-line height of 120, the four-line box
    // must be at least 120 + 51 - 2 = 169 pixels tall.
    QVERIFY2(fourHeight >= oneHeight + 3 * lineHeight - 2,
             qPrintable(QString("%1 -> %2").arg(oneHeight).arg(fourHeight)));
    // An equal minimum and maximum size means the user cannot resize the window away from the size
    // computed for its text.
    QVERIFY(form.width() > 0 && form.minimumSize() == form.maximumSize());
  }

  void NoMoreBoxIsReturnedThenCleared() {
    MsgForm form(nullptr, nullptr);
    bool panelShown = false, checkedAtOpen = true;
    // answer only arms the watcher, and the next Execute runs it. tick is captured by value
    // because answer has returned by then.
    auto answer = [&](bool tick) {
      WhenShown(form, [&, tick] {
        panelShown = form.ui().NoMorePanel->isVisible();
        checkedAtOpen = form.ui().NoMoreCb->isChecked();
        if (tick) form.ui().NoMoreCb->click();
        form.ui().YesBut->click();
      });
    };
    bool noMore = false;
    answer(true);
    QCOMPARE(form.Execute("Info", "Titre", mbYes | mbNo, &noMore), int(mrYes));
    QVERIFY(panelShown);
    // The check box starts unticked even though the caller's noMore starts false. The next call
    // shows that a previous tick is not carried over either.
    QVERIFY(!checkedAtOpen);
    QVERIFY(noMore);

    // noMore is already true from the first call, yet it comes back false. Execute writes the
    // box's state into it rather than leaving it untouched.
    answer(false);
    form.Execute("Info", "Titre", mbYes | mbNo, &noMore);
    QVERIFY(!checkedAtOpen);
    QVERIFY(!noMore);

    answer(false);
    form.Execute("Info", "Titre", mbYes | mbNo, nullptr);
    // With a null flag pointer, the panel with the check box is not shown at all.
    QVERIFY(!panelShown);
  }

  void HostUsesTheStoreCaptionsAndTheScriptedAnswer() {
    const std::string folder = test::ScratchHome() + "lang/";
    std::filesystem::create_directories(folder);
    // Writes a language file for "de" in the store's folder from source text holding only the
    // button captions. The store then opens that language.
    WriteLanguageStore(ParseLanguageSource("[Strings]\nqsYes=Ja\nqsNo=Nein\nqsOk=Gut\n"
                                           "qsCancel=Abbrechen\nqsAbort=Abbruch\n"),
                       folder + "Tessaline.de");
    TLanguageStore store(folder);
    store.Open("de");
    QWidget owner;
    owner.setObjectName("MainForm");
    GuiHost host;
    host.CreateWindows(&owner, store);
    // MessageWindow gives back a plain widget. The cast yields null, and the QVERIFY fails, if it
    // is not a MsgForm.
    auto* form = qobject_cast<MsgForm*>(host.MessageWindow());
    QVERIFY(form);
    QCOMPARE(form->objectName(), QString("msgform"));
    QCOMPARE(form->ui().YesBut->text(), QString("Ja"));
    QCOMPARE(form->ui().CancelBut->text(), QString("Abbrechen"));
    QCOMPARE(form->ui().AbortBut->text(), QString("Abbruch"));
    QVERIFY(!owner.findChild<MsgForm*>());  // not one of the main window's controls

    // The watcher must be armed before ShowMessage, which blocks in the modal box until the No
    // click arrives.
    WhenShown(*form, [form] { form->ui().NoBut->click(); });
    QCOMPARE(host.ShowMessage("Sûr ?", "Titre", mbYes | mbNo, nullptr), int(mrNo));

    std::string askedTitle;
    // Once a scripted answer is set, ShowMessage returns the scripted value with the title it was
    // given. It writes false into noMore, which started true, and the box is left hidden.
    host.SetScriptedAnswer([&](const std::string&, const std::string& title, int) {
      askedTitle = title;
      return int(mrCancel);
    });
    bool noMore = true;
    QCOMPARE(host.ShowMessage("Sûr ?", "Scripté", mbOK | mbCancel, &noMore), int(mrCancel));
    QCOMPARE(askedTitle, std::string("Scripté"));
    QVERIFY(!noMore);
    QVERIFY(!form->isVisible());
  }

  void NoticeShowsWithoutButtonsAndComesBackAfterAMessage() {
    GuiHost host;
    QWidget owner;
    TLanguageStore store(test::ScratchHome());
    host.CreateWindows(&owner, store);
    auto* form = qobject_cast<MsgForm*>(host.MessageWindow());
    // ShowNotice returns at once, leaving a non-modal window with the text but no buttons.
    host.ShowNotice("Chargement|en cours", "Patience");
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    QCOMPARE(form->windowTitle(), QString("Patience"));
    QCOMPARE(form->ui().MsgLabel->text(), QString("Chargement\nen cours"));
    QVERIFY(ShownButtons(*form).isEmpty());

    host.ProgressLine("fichier.txt");
    host.ProgressPercent(40);
    // The status line joins the progress text and the percent with two spaces and a trailing " %".
    QCOMPARE(form->ui().StatusLabel->text(), QString("fichier.txt  40 %"));
    QVERIFY(form->ui().StatusLabel->isVisible());

    // While a message borrows the notice's window, the status label is hidden.
    WhenShown(*form, [form] {
      QVERIFY(!form->ui().StatusLabel->isVisible());
      form->ui().OkBut->click();
    });
    QCOMPARE(host.ShowMessage("Erreur", "Attention", mbOK, nullptr), int(mrOk));
    // After the message is answered, the same window goes back to being the notice: visible, with
    // its own title and no buttons.
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QString("Patience"));
    QVERIFY(ShownButtons(*form).isEmpty());

    QTest::keyClick(form, Qt::Key_Escape);  // the notice is not the user's to close
    QVERIFY(form->isVisible());
    host.HideNotice();
    QVERIFY(!form->isVisible());
  }

  void MessageBeforeTheWindowsExistStillShows() {
    GuiHost host;
    // No CreateWindows call is made, so ShowMessage must build the window itself. The zero-delay
    // timer fires only once ShowMessage's loop runs, when MessageWindow has a form to return.
    QTimer::singleShot(0, [&host] {
      auto* form = qobject_cast<MsgForm*>(host.MessageWindow());
      if (form) WhenShown(*form, [form] { form->ui().OkBut->click(); });
    });
    QCOMPARE(host.ShowMessage("Erreur au démarrage", "Attention", mbOK, nullptr), int(mrOk));
    auto* form = qobject_cast<MsgForm*>(host.MessageWindow());
    QVERIFY(form);
    // With no language store, the OK button keeps its built-in caption.
    QCOMPARE(form->ui().OkBut->text(), QString("OK"));
  }

  void IdleWaitsWithoutSpinningAndWakesOnAnEvent() {
    GuiHost host;
    QElapsedTimer clock;
    // A paused session calls Idle over and over: that must sleep, not spin.
    const double cpuBefore = CpuSeconds();
    clock.start();
    while (clock.elapsed() < 500) host.Idle(100);
    // Half a second of Idle(100) calls must cost under 0.15 s of processor time, whereas a busy
    // loop would cost close to the full 0.5 s.
    QVERIFY2(CpuSeconds() - cpuBefore < 0.15, "the wait used the processor");

    bool fired = false;
    QTimer::singleShot(20, [&fired] { fired = true; });
    clock.restart();
    while (!fired && clock.elapsed() < 2000) host.Idle(5000);
    QVERIFY(fired);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
  }
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::MsgFormTest)
#include "msg_form_test.moc"
