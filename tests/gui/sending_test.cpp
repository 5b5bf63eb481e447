// The sending page, the SMTP properties dialog and the follow-up page: sessions started from
// the send button against the simulated server "simul" (it delivers without a network), with
// the pause, resume and abort buttons clicked while the session runs.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "gui/file_dialogs.h"
#include "gui/gui_test_support.h"
#include "gui/program.h"
#include "gui/smtp_setup_form.h"
#include "session/delivery_journal.h"
#include "ui_MainForm.h"
#include "util/format.h"

namespace tess::gui {

namespace {

std::string Addresses(int count) {
  // Addresses are numbered from 1 in file order, so the Nth delivered is amiN. The tests rely on
  // this when they read stEmail and ResumeEdit.
  std::string text = "Email\n";
  for (int i = 1; i <= count; ++i) text += "ami" + std::to_string(i) + "@example.com\n";
  return text;
}

// Every item of the tree, depth first.
QStringList TreeTexts(const QTreeWidget* tree) {
  QStringList texts;
  // A std::function is used so the lambda can call itself. The invisible root is not listed, and
  // each item comes before its children.
  std::function<void(const QTreeWidgetItem*)> walk = [&](const QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
      texts << item->child(i)->text(0);
      walk(item->child(i));
    }
  };
  walk(tree->invisibleRootItem());
  return texts;
}

// Runs check every few milliseconds from the event loop, as a user's clicks would come, also
// while a session holds the window inside its own loop.
class Watcher {
 public:
  // timer_ is declared after check_, so it is destroyed first, and no timeout can reach a
  // destroyed check_ once the Watcher leaves scope.
  explicit Watcher(std::function<void()> check) : check_(std::move(check)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { check_(); });
    // A 1 ms interval makes check run on nearly every pass of any event loop, including the loop a
    // session runs inside the SendBut click.
    timer_.start(1);
  }

 private:
  std::function<void()> check_;
  QTimer timer_;
};

}  // namespace

class SendingTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    test::ResetScratchHome();
    // Each test gets a new Program. The scripted answer is set before Start, so any message during
    // start-up is recorded and answered mrOk instead of blocking in a box.
    program_ = std::make_unique<Program>();
    messages_.clear();
    program_->host().SetScriptedAnswer([this](const std::string& text, const std::string&, int) {
      messages_.push_back(text);
      return mrOk;
    });
    program_->Start({});
    QTRY_VERIFY(window().Started());
  }
  // Destroys the program after each test, before init builds the next one.
  void cleanup() { program_.reset(); }

  void SessionFromTheSendButtonFillsTheFollowUpPage() {
    Prepare(20);
    Click<QRadioButton>("SendRb");
    Click<QPushButton>("SendBut");

    // On failure the first recorded message is shown. The condition keeps front() from being
    // called on an empty vector.
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : messages_.front().c_str());
    QCOMPARE(window().ui().MainPc->currentIndex(), int(kLogPage));
    QCOMPARE(Text("stSessionCount"), QString("00020"));
    QCOMPARE(Text("stSessionSent"), QString("00020"));
    QCOMPARE(Text("StSessionTodo"), QString("00000"));
    QCOMPARE(Text("stSessionError"), QString("00000"));
    QCOMPARE(Text("stEmail"), QString("ami20@example.com"));
    QCOMPARE(Text("stProjectSessions"), QString("1"));
    QCOMPARE(Text("stProjectSent"), QString("20"));
    QVERIFY(!Find<QPushButton>("AbortBut")->isEnabled());
    QVERIFY(!Find<QPushButton>("PauseBut")->isEnabled());
    // The file was read to its end: no resume point is left.
    QVERIFY(Find<QRadioButton>("SendRb")->isChecked());
    QCOMPARE(Find<QLineEdit>("ResumeEdit")->text(), QString());

    // The tree shows the whole history: day, session and the session's summary.
    auto* tree = Find<QTreeWidget>("History");
    const QStringList texts = TreeTexts(tree);
    // Every history entry has a tree item, so the two counts match.
    QCOMPARE(texts.size(), ws().project().History.Count());
    QVERIFY(texts.contains(Q(Format(ws().Lookup("qsSentResults"), {20}))));
    QCOMPARE(tree->topLevelItemCount(), 1);

    // Clearing the session count resets both the label and the project's Sessions field.
    Click<QPushButton>("clearsessioncountbut");
    QCOMPARE(Text("stProjectSessions"), QString("0"));
    QCOMPARE(ws().project().Sessions, 0);

    // "&Supprimer" on the day node takes the whole session with it.
    QTreeWidgetItem* day = tree->topLevelItem(0)->child(0);
    QVERIFY(day);
    tree->setCurrentItem(day);
    auto* remove = Find<QMenu>("HistoPopup")->findChild<QAction*>("HistoPopupDeleteItem");
    QVERIFY(remove);
    remove->trigger();
    // Deleting the node leaves a single history entry and a single tree item.
    QCOMPARE(ws().project().History.Count(), 1);
    QCOMPARE(TreeTexts(tree).size(), 1);
    QVERIFY(ws().ProjectDirty());
  }

  void PauseHoldsTheSessionAndItsPageUntilResumed() {
    Prepare(200);
    Click<QRadioButton>("SendRb");
    // One address per transaction, so the buttons act between two of them.
    Find<QCheckBox>("QuickCb")->setChecked(false);
    // The watcher moves through steps. First it clicks Pause after the first delivery and marks
    // that with "?". Then it waits for the paused text in stAction and records the sent count. For
    // 300 ms it checks that the count holds, and after that it clicks Resume once.
    auto* pause = Find<QPushButton>("PauseBut");
    auto* resume = Find<QPushButton>("ResumeBut");
    const QString paused_text = Q(ws().Lookup("qsSessionPaused"));
    QString sent_when_paused;
    bool resume_shown = false;
    bool page_kept = false, sent_held = true, resumed = false;
    QElapsedTimer paused_for;
    Watcher user([&] {
      // Does nothing outside a sending session or after resuming, so the later steps do not
      // repeat.
      if (!ws().HasState(msSending) || resumed) return;
      if (sent_when_paused.isEmpty() && Text("stSessionSent") != "00000") {
        pause->click();
        sent_when_paused = "?";
      } else if (Text("stAction") == paused_text && !paused_for.isValid()) {
        sent_when_paused = Text("stSessionSent");
        resume_shown = resume->isVisible();
        // Tries to leave the log page while paused. page_kept needs the log page still current and
        // a refused ShowMainPage to the sending page.
        window().ui().MainPc->setCurrentIndex(kDestPage);
        page_kept =
            window().ui().MainPc->currentIndex() == kLogPage && !window().ShowMainPage(kSendPage);
        paused_for.start();
      } else if (paused_for.isValid() && paused_for.elapsed() < 300) {
        sent_held = sent_held && Text("stSessionSent") == sent_when_paused;
      } else if (paused_for.isValid()) {
        resume->click();
        resumed = true;
      }
    });
    Click<QPushButton>("SendBut");

    QVERIFY(resumed);
    // The pause must fall strictly inside the session: after at least one delivery and before the
    // last.
    QVERIFY(sent_when_paused.toInt() > 0 && sent_when_paused.toInt() < 200);
    QVERIFY(resume_shown);
    QVERIFY(page_kept);
    QVERIFY(sent_held);
    QCOMPARE(Text("stSessionSent"), QString("00200"));
    QVERIFY(!resume->isVisible());
    QCOMPARE(Text("stAction"), Q(ws().Lookup("qsEnd")));
    // Once the session is over the window moves freely again.
    QVERIFY(window().ShowMainPage(kSendPage));
  }

  void AbortEndsTheSessionEarlyAndLeavesTheResumePoint() {
    Prepare(200);
    Click<QRadioButton>("SendRb");
    Find<QCheckBox>("QuickCb")->setChecked(false);
    // Clicks Abort on every tick once anything has been sent during the session.
    Watcher user([&] {
      if (ws().HasState(msSending) && Text("stSessionSent") != "00000") {
        Find<QPushButton>("AbortBut")->click();
      }
    });
    Click<QPushButton>("SendBut");

    const int sent = Text("stSessionSent").toInt();
    QVERIFY2(sent > 0 && sent < 200, qPrintable(Text("stSessionSent")));
    QCOMPARE(Text("stAction"), Q(ws().Lookup("qsEnd")));
    // The summary uses the singular string qsSentResult for one message and qsSentResults for
    // more.
    QVERIFY(
        TreeTexts(Find<QTreeWidget>("History"))
            .contains(Q(Format(ws().Lookup(sent > 1 ? "qsSentResults" : "qsSentResult"), {sent}))));
    // The next session resumes after the last address delivered.
    QVERIFY(Find<QRadioButton>("ResumeRb")->isChecked());
    // Since amiN is the Nth address, the resume point after sent deliveries is ami followed by
    // that number.
    QCOMPARE(Find<QLineEdit>("ResumeEdit")->text(), QString("ami%1@example.com").arg(sent));
  }

  void TestSendTrimsItsAddressAndLeavesTheProjectCounters() {
    Prepare(3);
    Click<QRadioButton>("Test1Rb");
    // The address has spaces on both sides. It is trimmed both in the field and as the recipient
    // shown in stEmail.
    Find<QLineEdit>("TestEmailEdit")->setText("  essai@example.com ");
    Click<QPushButton>("SendBut");

    QVERIFY2(messages_.empty(), messages_.empty() ? "" : messages_.front().c_str());
    QCOMPARE(window().ui().MainPc->currentIndex(), int(kLogPage));
    QCOMPARE(Text("stSessionSent"), QString("00001"));
    QCOMPARE(Text("stEmail"), QString("essai@example.com"));
    QCOMPARE(Find<QLineEdit>("TestEmailEdit")->text(), QString("essai@example.com"));
    // A test send leaves the project's session and sent counters at zero.
    QCOMPARE(Text("stProjectSessions"), QString("0"));
    QCOMPARE(Text("stProjectSent"), QString("0"));
  }

  void SendChoiceGovernsTheStoreOfAddressesAlreadySent() {
    // No Prepare is called; the controls are read straight after Start.
    auto* use = Find<QCheckBox>("EmailsDbUseCb");
    auto* mode = Find<QComboBox>("EmailsDbCheckCombo");
    QCOMPARE(mode->count(), 3);
    QCOMPARE(mode->itemText(1), Q(ws().Lookup("qsMaildb1")));
    QCOMPARE(Find<QComboBox>("PauseCombo")->count(), 12);

    // Each case gives a send choice, the tick given to the store box, and whether the box and the
    // mode combo must then be enabled. The setting follows the tick even when the box is disabled.
    const struct {
      const char* choice;
      bool ticked;
      bool useEnabled, modeEnabled;
    } cases[] = {{"Test1Rb", true, false, false},
                 {"Test2Rb", true, true, true},
                 {"SendRb", false, true, false},
                 {"ResumeRb", true, true, true},
                 {"Test1Rb", false, false, false}};
    for (const auto& c : cases) {
      // The sending page is shown again before each choice.
      window().ShowMainPage(kSendPage);
      Click<QRadioButton>(c.choice);
      use->setChecked(c.ticked);
      QVERIFY2(use->isEnabled() == c.useEnabled, c.choice);
      QVERIFY2(mode->isEnabled() == c.modeEnabled, c.choice);
      QCOMPARE(ws().settings().emails_db_use, c.ticked);
    }
    Click<QRadioButton>("Test2Rb");
    // Choosing Test2Rb sets test2 and clears test1.
    QVERIFY(ws().settings().test2 && !ws().settings().test1);
    mode->setCurrentIndex(2);
    QCOMPARE(ws().settings().emails_db_check, 2);
  }

  void ProjectFieldsShowWithoutEditingAndTakeEveryEdit() {
    Prepare(1);
    // Typing in the host field marks the project changed. Saving and reopening clears the mark and
    // shows the saved value.
    Find<QLineEdit>("SmtpHostEdit")->setText("elsewhere");
    QVERIFY(ws().ProjectDirty());
    QVERIFY(ws().SaveCurrentProject());
    QVERIFY(ws().OpenProjectFile(test::ScratchHome() + "docs/amis.mlg"));
    QVERIFY(!ws().ProjectDirty());
    QCOMPARE(Find<QLineEdit>("SmtpHostEdit")->text(), QString("elsewhere"));
    // The save gave the project its identifier; the page shows it when it comes into view.
    window().ShowMainPage(kDestPage);
    window().ShowMainPage(kSendPage);
    auto* id = Find<QLineEdit>("ProjectIdEdit");
    QCOMPARE(id->text(), Q(ws().project().ProjectId));
    QVERIFY(id->text().startsWith("amis_"));

    id->setText("My;Id=2");
    // editingFinished is emitted by hand because setText does not emit it, and the identifier is
    // only taken on that signal.
    emit id->editingFinished();
    // Here the identifier is lowercased, and ';' and '=' are dropped: "My;Id=2" becomes "myid2".
    // The field shows the result.
    QCOMPARE(ws().project().ProjectId, std::string("myid2"));
    QCOMPARE(id->text(), QString("myid2"));
    QVERIFY(ws().ProjectDirty());
    // The release spin box and the sender field are taken into the project right away, with no
    // finishing signal.
    Find<QSpinBox>("ReleaseEdit")->setValue(3);
    QCOMPARE(ws().project().Release, 3);
    Find<QLineEdit>("SmtpSenderEdit")->setText("autre@example.com");
    QCOMPARE(ws().project().Smtp.Sender, std::string("autre@example.com"));
  }

  void BatchFileFollowsTheSendChoice() {
    Prepare(3);
    Click<QRadioButton>("Test2Rb");
    Find<QSpinBox>("TestCountEdit")->setValue(4);
    const std::string batch = test::ScratchHome() + "docs/envoi.sbb";
    // The hook answers only a save dialog of kind Batch. Any other dialog gets an empty list.
    SetFileDialogHook([&](FileKind kind, bool save) {
      return kind == FileKind::Batch && save ? QStringList{Q(batch)} : QStringList{};
    });
    Click<QPushButton>("MakeBatchBut");
    SetFileDialogHook(nullptr);
    // Opened in binary mode so the "\r\n" line ends survive for the searches below.
    std::ifstream in(batch, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    QVERIFY2(text.find("Project=" + test::ScratchHome() + "docs/amis.mlg\r\n") != std::string::npos,
             text.c_str());
    // The test count of 4 with Test2Rb chosen becomes "Send 4", followed by Quit.
    QVERIFY2(text.find("Actions=Send 4;Quit\r\n") != std::string::npos, text.c_str());
    // The chosen batch path is remembered in the settings under its file kind.
    QCOMPARE(ws().settings().path(FileKind::Batch), batch);
  }

  void PropertiesOkTakesPortAndSecurityCancelTakesNothing() {
    Prepare(1);
    SmtpSetupForm& dialog = window().smtpSetupForm();
    // The cases run in order, and the Cancel case expects the 587 and StartTLS that the OK case
    // stored. Each case saves first, so dirty shows only what that dialog did.
    const struct {
      const char* button;
      int port, security;
      int expectedPort, expectedSecurity;
      bool dirty;
    } cases[] = {{"OkBut", 587, ssStartTls, 587, ssStartTls, true},
                 {"CancelBut", 2525, ssTls, 587, ssStartTls, false}};
    for (const auto& c : cases) {
      QVERIFY(ws().SaveCurrentProject());
      bool answered = false;
      // The zero-delay timer fires inside the dialog's modal loop started by the SmtpSetupBut
      // click. It records that the dialog was visible, then fills it and answers it.
      QTimer::singleShot(0, &dialog, [&] {
        answered = dialog.isVisible();
        dialog.findChild<QSpinBox*>("PortEdit")->setValue(c.port);
        dialog.findChild<QComboBox*>("SecurityCombo")->setCurrentIndex(c.security);
        dialog.findChild<QPushButton*>(c.button)->click();
      });
      Click<QPushButton>("SmtpSetupBut");
      QVERIFY(answered);
      QCOMPARE(ws().project().Smtp.Port, c.expectedPort);
      QCOMPARE(ws().project().Smtp.Security, c.expectedSecurity);
      // Neither answer changes the server taken from the host field.
      QCOMPARE(ws().project().Smtp.Server, std::string("simul"));
      QCOMPARE(ws().ProjectDirty(), c.dirty);
    }
    // The dialog opens on the record's values again.
    QTimer::singleShot(0, &dialog, [&] {
      QCOMPARE(dialog.findChild<QSpinBox*>("PortEdit")->value(), 587);
      dialog.findChild<QPushButton*>("CancelBut")->click();
    });
    Click<QPushButton>("SmtpSetupBut");
  }

  void AnInterruptedSessionIsSettledWhenTheWindowOpensItsProject() {
    Prepare(5);
    const std::string project = test::ScratchHome() + "docs/amis.mlg";
    {
      // What a session killed while ami3's message was going out leaves behind.
      FileLock lock;
      // The journal is locked under the path DeliveryJournal gives for the project, as a running
      // session would hold it.
      QCOMPARE(lock.TryLock(DeliveryJournal::PathFor(project), true), FileLock::Result::kLocked);
      JournalHeader header;
      header.sessionId = "0011223344556677";
      header.startedAt = 1700000000;
      header.projectId = ws().project().ProjectId;
      header.followResume = true;
      DeliveryJournal journal;
      QVERIFY(journal.Start(std::move(lock), header));
      // Records ami1 and ami2 as delivered and settled, then ami3 as in flight with no settlement.
      // Abandon leaves that state unfinished.
      journal.History(1700000000, "");
      journal.InFlight(SendPass::kMain, {"ami1@example.com", "ami2@example.com"},
                       {2, 0, 0, 0, "ami2@example.com"});
      journal.Settled(
          {{1700000001, SendPass::kMain, Delivery::kDelivered, "ami1@example.com", "OK"},
           {1700000001, SendPass::kMain, Delivery::kDelivered, "ami2@example.com", "OK"}},
          {2, 0, 0, 0, "ami2@example.com"});
      journal.InFlight(SendPass::kMain, {"ami3@example.com"}, {3, 0, 0, 0, "ami3@example.com"});
      journal.Abandon();
    }
    // Opening the project settles the journal: two sent, one uncertain, a recovery message and an
    // interrupted-session history line.
    QVERIFY(ws().OpenProjectFile(project));

    QVERIFY(std::any_of(messages_.begin(), messages_.end(), [&](const std::string& text) {
      // Only a 20-character prefix of the formatted recovery text is compared.
      return text.starts_with(Format(ws().Lookup("qsSessionRecovered"), {"", 2, 1}).substr(0, 20));
    }));
    window().ShowMainPage(kLogPage);
    QCOMPARE(Text("stProjectSent"), QString("2"));
    QCOMPARE(Text("stProjectUncertain"), QString("1"));
    const QStringList history = TreeTexts(Find<QTreeWidget>("History"));
    QVERIFY(std::any_of(history.begin(), history.end(), [&](const QString& line) {
      // section('%', 0, 0) keeps the text before the string's first '%', so only the fixed opening
      // is matched.
      return line.startsWith(Q(ws().Lookup("qsSessionInterrupted")).section('%', 0, 0));
    }));
    // The sending page offers to resume after the address that may have been delivered.
    window().ShowMainPage(kSendPage);
    QVERIFY(Find<QRadioButton>("ResumeRb")->isChecked());
    // ami3 may have been delivered, so the resume point is after it and only ami4 and ami5 remain.
    QCOMPARE(Find<QLineEdit>("ResumeEdit")->text(), QString("ami3@example.com"));
    messages_.clear();
    Click<QPushButton>("SendBut");
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : messages_.front().c_str());
    QCOMPARE(Text("stSessionSent"), QString("00002"));  // ami4 and ami5
    // The two settled before the interruption plus the two sent now give 4.
    QCOMPARE(Text("stProjectSent"), QString("4"));
  }

 private:
  static QString Q(const std::string& text) { return QString::fromStdString(text); }
  MainForm& window() { return program_->window(); }
  Workspace& ws() { return program_->ws(); }
  template <class T>
  T* Find(const char* name) {
    T* widget = window().findChild<T*>(name);
    // A missing control ends the whole run with qFatal instead of handing back a null pointer.
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  QString Text(const char* label) { return Find<QLabel>(label)->text(); }
  template <class T>
  void Click(const char* name) {
    T* control = Find<T>(name);
    // QVERIFY2 returns from Click on failure, so a disabled control is never clicked.
    QVERIFY2(control->isEnabled(), name);
    control->click();
  }

  // A saved project with count recipients, a subject and a text, sent through "simul" as the
  // sending page's fields give it; the checklist and the store of addresses already sent to
  // stay out of the way.
  void Prepare(int count) {
    ws().settings().check_list = 0;
    const std::string recipients = test::WriteScratchFile("docs/amis.txt", Addresses(count));
    // The project's recipients file is set to the scratch list written just before.
    ws().recipients().SetRecipientsFile(recipients, true, -1, -1);
    ws().header().Subject = "Nouvelles";
    ws().project().TextBody = "Bonjour";
    window().ShowMainPage(kSendPage);
    Find<QLineEdit>("SmtpHostEdit")->setText("simul");
    Find<QLineEdit>("SmtpSenderEdit")->setText("moi@example.com");
    Find<QCheckBox>("EmailsDbUseCb")->setChecked(false);
    Find<QLineEdit>("Logfileedit")->setText(Q(test::ScratchHome() + "docs/envois.log"));
    // Saved after the fields are filled, so the project file holds the host, sender and log path.
    // The server check confirms that the host field reached the project.
    QVERIFY(ws().SaveProjectAs(test::ScratchHome() + "docs/amis.mlg"));
    QCOMPARE(ws().project().Smtp.Server, std::string("simul"));
  }

  // Held by pointer so init can build a new Program for each test and cleanup can destroy it.
  std::unique_ptr<Program> program_;
  std::vector<std::string> messages_;
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::SendingTest)
#include "sending_test.moc"
