// The main window's start with its command line, the language keys, the close query and a
// batch run in the window.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "gui/gui_test_support.h"
#include "gui/program.h"
#include "platform/folders.h"
#include "ui_MainForm.h"

namespace tess::gui {

namespace {

// Saves a project for the tests in file: the server "simul", which delivers without a network,
// and three recipients.
void MakeProject(const std::string& file) {
  // A separate Program is used only to build and save the file. It is never started, and it is
  // destroyed before the case starts its own.
  Program program;
  Workspace& ws = program.ws();
  ws.NewProject();
  ws.header().Subject = "Bonjour";
  ws.project().Smtp.Server = "simul";
  ws.project().Smtp.Sender = "me@example.com";
  // The file has a header line "Email" and three addresses. The batch case counts three sendings
  // from these.
  const std::string recipients = test::WriteScratchFile("docs/recipients.txt",
                                                        "Email\na@example.com\nb@example.com\n"
                                                        "c@example.com\n");
  ws.recipients().SetRecipientsFile(recipients, true, -1, -1);
  ws.project().TextBody = "Hello";
  // If the save fails, QVERIFY returns from MakeProject only. The case that called it then goes on
  // and fails on its own checks.
  QVERIFY(ws.SaveProjectAs(file));
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// init only resets the scratch home. Each case makes its own Program, sometimes two in turn, to
// check what a later start sees.
class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { test::ResetScratchHome(); }

  void FirstStartOpensANewProject() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    // The title is the looked-up new-project name with ".mlg", because a first start begins with
    // an unsaved new project.
    const QString expected =
        "Tessaline : " + QString::fromStdString(program.ws().Lookup("qsNewprojectName")) + ".mlg";
    QCOMPARE(program.window().windowTitle(), expected);
    QVERIFY(!program.ws().ProjectDirty());
    QCOMPARE(program.window().ui().MainPc->currentIndex(), int(kDestPage));
  }

  // The ".MLG" extension in capitals must still be taken as a project and not handed to the batch
  // runner. The observer records any attempt to run a batch.
  void ProjectArgumentInCapitalsOpensThatProject() {
    const std::string file = test::ScratchHome() + "docs/Mailing.MLG";
    std::filesystem::create_directories(test::ScratchHome() + "docs");
    MakeProject(file);
    Program program;
    bool batch_ran = false;
    FunctionObserver batches;
    // The assignment gives true, so the observer both records the call and reports success.
    batches.runBatchFile = [&](const std::string&) { return batch_ran = true; };
    batches.Observe(program.ws());
    program.Start({file});
    QTRY_VERIFY(program.window().Started());
    QCOMPARE(program.window().windowTitle(), QString("Tessaline : Mailing.MLG"));
    QCOMPARE(program.ws().header().Subject, std::string("Bonjour"));
    QVERIFY(!batch_ran);
  }

  void RelativeArgumentIsResolvedAgainstTheProgramFolder() {
    const std::string file = AppFolder() + "Projects/relative.mlg";
    std::filesystem::create_directories(AppFolder() + "Projects");
    MakeProject(file);
    // The current folder must differ from the program folder, or a resolution against the current
    // folder would also find the file.
    QVERIFY(std::filesystem::current_path() != AppFolder());
    Program program;
    program.Start({"Projects/relative.mlg"});
    QTRY_VERIFY(program.window().Started());
    QCOMPARE(program.window().windowTitle(), QString("Tessaline : relative.mlg"));
  }

  void LanguageKeyWithoutItsFileChangesNothing() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    // The language file is removed after the start, so Alt+F2 finds nothing to load. Both the
    // captions and the looked-up texts must stay as they were.
    std::filesystem::remove(AppFolder() + "Tessaline.qc");
    const QString caption = program.window().ui().MainPc->tabText(kSendPage);
    const std::string text = program.ws().Lookup("qsNewprojectName");
    QTest::keyClick(&program.window(), Qt::Key_F2, Qt::AltModifier);
    QCOMPARE(program.window().ui().MainPc->tabText(kSendPage), caption);
    QCOMPARE(program.ws().Lookup("qsNewprojectName"), text);
  }

  void EnglishKeyTranslatesTheWindowsAndFrenchBringsThemBack() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    MainForm& window = program.window();
    QCOMPARE(window.ui().MainPc->tabText(kSendPage), QString("Envoi"));
    // Alt+F3 switches to English and Alt+F1 back to French. The checks cover a tab caption, a menu
    // item, a looked-up text and the size panel, which is found by its object name.
    QTest::keyClick(&window, Qt::Key_F3, Qt::AltModifier);
    QCOMPARE(window.ui().MainPc->tabText(kSendPage), QString("Sending"));
    QCOMPARE(window.ui().NewItem->text(), QString("&New"));
    QCOMPARE(program.ws().Lookup("qsNewprojectName"), std::string("New project"));
    const QLabel* size = window.findChild<QLabel*>("SizePanel");
    QVERIFY2(size->text().startsWith("Message size"), qPrintable(size->text()));
    QTest::keyClick(&window, Qt::Key_F1, Qt::AltModifier);
    QCOMPARE(window.ui().MainPc->tabText(kSendPage), QString("Envoi"));
    QCOMPARE(window.ui().NewItem->text(), QString("&Nouveau"));
  }

  void FormsTemplateKeepsTheBuiltInCaptions() {
    // The Program is only constructed, never started, yet forms.ini must already be in the program
    // folder. The case checks its main-window section, the French caption of the send sheet and
    // its version line.
    Program program;
    const std::string forms = ReadFile(AppFolder() + "forms.ini");
    QVERIFY(forms.find("[MainForm]") != std::string::npos);
    QVERIFY(forms.find("SendSheet=Envoi") != std::string::npos);
    QVERIFY(forms.find("Version=P1.15b") != std::string::npos);
  }

  void WindowBoundsComeBackAtTheNextStart() {
    {
      Program program;
      program.Start({});
      QTRY_VERIFY(program.window().Started());
      program.window().setGeometry(60, 70, 1000, 760);
      // The window system may apply the new geometry later, so the comparison is retried until it
      // matches.
      QTRY_COMPARE(program.window().geometry(), QRect(60, 70, 1000, 760));
      QVERIFY(program.window().close());
    }
    // The second Program is not started, yet it already has the saved bounds. The bounds are
    // therefore applied when the window is built, and the window is no longer centred.
    Program program;
    QCOMPARE(program.window().geometry(), QRect(60, 70, 1000, 760));
    QVERIFY(!program.ws().settings().window.centred);
  }

  void CloseWithAutoSaveSavesWithoutAsking() {
    const std::string file = test::ScratchHome() + "docs/auto.mlg";
    std::filesystem::create_directories(test::ScratchHome() + "docs");
    MakeProject(file);
    Program program;
    int questions = 0;
    // Every question is counted and would be answered Cancel, so any question at all would make
    // close fail.
    program.host().SetScriptedAnswer([&](const std::string&, const std::string&, int) {
      ++questions;
      return mrCancel;
    });
    program.Start({file});
    QTRY_VERIFY(program.window().Started());
    program.window().ui().AutoSaveItem->trigger();
    QVERIFY(program.ws().HasSetupOption(soAutoSave));
    program.ws().header().Subject = "Changed";
    // The subject is set directly, and ContentChanged then marks the project dirty, as the next
    // check confirms.
    program.ws().content().ContentChanged();
    QVERIFY(program.ws().ProjectDirty());
    QVERIFY(program.window().close());
    QCOMPARE(questions, 0);
    QVERIFY(!program.ws().ProjectDirty());
    Program reopened;
    // Opening the file in a fresh Program shows that close wrote the changed subject to disk.
    QVERIFY(reopened.ws().OpenProjectFile(file));
    QCOMPARE(reopened.ws().header().Subject, std::string("Changed"));
  }

  void CloseWithoutAutoSaveAsksAndCancelKeepsTheWindow() {
    Program program;
    int questions = 0;
    // The answer is Cancel whenever the question offers a Cancel button, and OK otherwise. Closing
    // must ask exactly once and then keep the window.
    program.host().SetScriptedAnswer([&](const std::string&, const std::string&, int buttons) {
      ++questions;
      return buttons & mbCancel ? mrCancel : mrOk;
    });
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    program.ws().content().ContentChanged();
    QVERIFY(!program.window().close());
    QCOMPARE(questions, 1);
    QVERIFY(program.window().isVisible());
  }

  void BatchArgumentRunsInTheWindowAndQuits() {
    const std::string project = test::ScratchHome() + "docs/batch.mlg";
    std::filesystem::create_directories(test::ScratchHome() + "docs");
    MakeProject(project);
    const std::string log = test::ScratchHome() + "docs/batch.log";
    const std::string batch = test::WriteScratchFile(
        "docs/run.sbb", "Project=" + project + "\nLog=" + log + "\nActions=Send;Quit\n");
    Program program;
    program.Start({batch});
    QTRY_VERIFY_WITH_TIMEOUT(!program.window().isVisible(), 20000);
    QVERIFY(program.ws().LastBatch().quit);
    // The three sendings are the three recipients written by MakeProject, and each address must
    // appear in the log.
    QCOMPARE(program.ws().Session().Counts.sent, 3);
    const std::string lines = ReadFile(log);
    for (const char* address : {"a@example.com", "b@example.com", "c@example.com"}) {
      QVERIFY2(lines.find(address) != std::string::npos, address);
    }
  }

  void EditMenuActsOnTheLastFocusedEdit() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    MainForm& window = program.window();
    // Activating the window lets the setFocus calls below give the line edit real focus, which
    // EditTarget follows.
    QApplication::setActiveWindow(&window);
    window.ShowMainPage(kContentPage, kHeaderPage);
    auto* subject = window.findChild<QLineEdit*>("SubjectEdit");
    subject->setText("Bonjour");
    subject->setFocus();
    QTRY_COMPARE(window.EditTarget(), subject);
    window.ui().SelectAllItem->trigger();
    window.ui().CutItem->trigger();
    QCOMPARE(subject->text(), QString());
    // Select all and cut leave the text on the clipboard. Two pastes double it, and one undo takes
    // back the second paste.
    window.ui().PasteItem->trigger();
    window.ui().PasteItem->trigger();
    QCOMPARE(subject->text(), QString("BonjourBonjour"));
    window.ui().UndoItem->trigger();
    QCOMPARE(subject->text(), QString("Bonjour"));
    // The focus moving to a button leaves the target where it was.
    window.findChild<QWidget*>("HeaderFieldBut")->setFocus();
    QCOMPARE(window.EditTarget(), subject);
    // kPasteField inserts its text into the target at the cursor, which is at the end after the
    // undo.
    MainForm::ApplyEditCommand(window.EditTarget(), kPasteField, "{Ville}");
    QCOMPARE(subject->text(), QString("Bonjour{Ville}"));
  }

  void MenuTagShowsItsPageAndRefusesDuringASession() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    MainForm& window = program.window();
    // Tags without an action only change the page: their first digit picks the page, the
    // second one the message's sub-page.
    const struct {
      const char* tag;
      int page, contentPage;
    } cases[] = {{"22", kContentPage, kHtmlPage},
                 {"21", kContentPage, kTextPage},
                 {"3", kFilterPage, -1},
                 {"5", kLogPage, -1},
                 {"1", kDestPage, -1}};
    for (const auto& c : cases) {
      // A bare action is enough here, because MenuItemClick is driven only by the action's "tag"
      // property.
      QAction item;
      item.setProperty("tag", c.tag);
      window.MenuItemClick(&item);
      QCOMPARE(window.ui().MainPc->currentIndex(), c.page);
      if (c.contentPage >= 0) QCOMPARE(window.ui().ContentPc->currentIndex(), c.contentPage);
    }
    program.ws().SetState(msSending, true);
    // During a sending the tabs refuse to change: the page bounces back to the one shown before,
    // which the last table case left at the destinations page.
    window.ui().MainPc->setCurrentIndex(kSendPage);
    QCOMPARE(window.ui().MainPc->currentIndex(), int(kDestPage));
    QVERIFY(!window.ShowMainPage(kFilterPage));
    // The session's own page may still come forward, and then it keeps the window.
    QVERIFY(window.ShowMainPage(kLogPage));
    window.ui().MainPc->setCurrentIndex(kDestPage);
    QCOMPARE(window.ui().MainPc->currentIndex(), int(kLogPage));
    // The sending state is cleared before the Program is destroyed at the end of the case.
    program.ws().SetState(msSending, false);
  }
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::MainFormTest)
#include "main_form_test.moc"
