// The message pages: the header fields and the build timer, the HTML preview and the objects it
// shows from the project, text import, HTML to text.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <memory>
#include <optional>

#include "gui/file_dialogs.h"
#include "gui/gui_test_support.h"
#include "gui/html_view.h"
#include "gui/program.h"
#include "ui_MainForm.h"

namespace tess::gui {

namespace {

// Encodes a red image, width by 3 pixels, as PNG in memory. The preview case reads the width back
// through naturalWidth to tell which object was loaded.
QByteArray PngOfWidth(int width) {
  QImage image(width, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Runs a script in the view and waits for its answer (invalid when none came in time).
QVariant Evaluate(HtmlView& view, const QString& script) {
  // Shared: an answer that comes after the wait must not write into a finished frame.
  auto answer = std::make_shared<std::optional<QVariant>>();
  view.RunJavaScript(script, [answer](const QVariant& value) { *answer = value; });
  // qWaitFor keeps processing events, which lets the callback run. After 10 s without an answer
  // the function returns an invalid QVariant, which converts to "" or 0, so a retrying comparison
  // just tries again.
  if (!QTest::qWaitFor([&] { return answer->has_value(); }, 10000)) return {};
  return **answer;
}

}  // namespace

class MessagePagesTest : public QObject {
  Q_OBJECT

 private:
  template <typename T>
  static T* Find(Program& program, const char* name) {
    T* widget = program.window().findChild<T*>(name);
    // qFatal ends the whole test program, not just the current case, when a control is missing.
    if (!widget) qFatal("no control %s", name);
    return widget;
  }

  static void StartProgram(Program& program) {
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    // The project must start clean, because later cases check that only their own edits dirty it.
    QVERIFY(!program.ws().ProjectDirty());
  }

 private slots:
  void init() {
    test::ResetScratchHome();
    // Clears any file dialog hook left by an earlier case, so that no stale answer reaches a
    // dialog.
    SetFileDialogHook(nullptr);
  }

  void TypingTheSubjectDirtiesTheProjectWhenTheBuildTimerFires() {
    Program program;
    StartProgram(program);
    program.window().ShowMainPage(kContentPage, kHeaderPage);
    QSignalSpy fired(&program.window().BuildTimer(), &QTimer::timeout);
    auto* subject = Find<QLineEdit>(program, "SubjectEdit");
    QTest::keyClicks(subject, "Bonjour");
    // Each keystroke reaches the header at once; only the marking of the project waits for the
    // timer.
    QCOMPARE(program.ws().header().Subject, std::string("Bonjour"));
    // Each keystroke restarted the timer: nothing is marked until it fires.
    QVERIFY(!program.ws().ProjectDirty());
    QVERIFY(program.window().BuildTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(program.ws().ProjectDirty(), 6000);
    QCOMPARE(fired.count(), 1);
    // Waiting another 2.5 s shows that the timer fired once and then stayed quiet, instead of
    // repeating.
    QTest::qWait(2500);
    QCOMPARE(fired.count(), 1);
    QVERIFY(program.ws().project().ReleaseDirty);
  }

  void ShowingAProjectDoesNotDirtyIt() {
    Program program;
    StartProgram(program);
    program.ws().header().Subject = "Sujet";
    program.ws().project().TextBody = "ligne 1\r\nligne 2";
    program.ws().project().HtmlSource = "<p>x</p>";
    program.window().ShowProject();
    QCOMPARE(Find<QLineEdit>(program, "SubjectEdit")->text(), QString("Sujet"));
    // The body is stored with CR LF line ends but shown with LF. Filling the edits from the
    // project must not start the build timer.
    QCOMPARE(Find<QPlainTextEdit>(program, "TextMemo")->toPlainText(), QString("ligne 1\nligne 2"));
    QCOMPARE(Find<QPlainTextEdit>(program, "SrcMemo")->toPlainText(), QString("<p>x</p>"));
    QVERIFY(!program.window().BuildTimer().isActive());
    QVERIFY(!program.ws().ProjectDirty());
  }

  void UnsubscribeEditsReachTheProjectFileAndComeBackFromIt() {
    std::filesystem::create_directories(test::ScratchHome() + "docs");
    const std::string file = test::ScratchHome() + "docs/unsubscribe.mlg";
    const QString mail = "stop+{Email}@exemple.fr";
    const QString web = "https://exemple.fr/stop?e={Email}";
    {
      Program program;
      StartProgram(program);
      program.window().ShowMainPage(kContentPage, kHeaderPage);
      auto* mailEdit = Find<QLineEdit>(program, "UnsubscribeMailEdit");
      auto* webEdit = Find<QLineEdit>(program, "UnsubscribeWebEdit");
      QTest::keyClicks(mailEdit, mail);
      QTest::keyClicks(webEdit, web);
      QCOMPARE(program.ws().header().UnsubscribeMail, mail.toStdString());
      QCOMPARE(program.ws().header().UnsubscribeWeb, web.toStdString());
      // Typing is an edit like any other: the build timer marks the project.
      QVERIFY(program.window().BuildTimer().isActive());
      QVERIFY(program.ws().SaveProjectAs(file));
      // The typed values are copied into the project's own fields by the save, which these checks
      // read after it.
      QCOMPARE(program.ws().project().UnsubscribeMail, mail.toStdString());
      QCOMPARE(program.ws().project().UnsubscribeWeb, web.toStdString());
      // A new project shows its own, empty, values.
      QVERIFY(program.ws().NewProject());
      QCOMPARE(mailEdit->text(), QString());
      QCOMPARE(webEdit->text(), QString());
    }
    // After the reopen the edits show the saved values, and loading them does not dirty the
    // project.
    Program reopened;
    reopened.Start({file});
    QTRY_VERIFY(reopened.window().Started());
    QCOMPARE(Find<QLineEdit>(reopened, "UnsubscribeMailEdit")->text(), mail);
    QCOMPARE(Find<QLineEdit>(reopened, "UnsubscribeWebEdit")->text(), web);
    QVERIFY(!reopened.ws().ProjectDirty());
  }

  void PreviewServesTheProjectObjects_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("width");
    // Each row gives the project base, the img src, the name the object is stored under, and the
    // width the image must show. The rows cover a path with a space, resolution against the base,
    // a name in another case and a web base. In the last row the src matches no stored name, so
    // the expected width is 0.
    QTest::newRow("absolute local path") << "/nowhere/site/"
                                         << "/nowhere/site/img/a b.png"
                                         << "/nowhere/site/img/a b.png" << 7;
    QTest::newRow("relative to the base") << "/nowhere/site/"
                                          << "img/logo.png"
                                          << "/nowhere/site/img/logo.png" << 9;
    QTest::newRow("name in another case") << "/nowhere/site/"
                                          << "/nowhere/site/Logo.PNG"
                                          << "/nowhere/site/logo.png" << 5;
    QTest::newRow("web object") << "http://example.invalid/site/"
                                << "img/w.png"
                                << "http://example.invalid/site/img/w.png" << 11;
    QTest::newRow("not an object") << "/nowhere/site/"
                                   << "/nowhere/site/other.png"
                                   << "/nowhere/site/img/logo.png" << 0;
  }

  void PreviewServesTheProjectObjects() {
    QFETCH(QString, base);
    QFETCH(QString, src);
    QFETCH(QString, objectName);
    QFETCH(int, width);
    Program program;
    StartProgram(program);
    Project& project = program.ws().project();
    project.Base = base.toStdString();
    // A width of 0 still stores a valid 4-pixel image, but under a name the src does not match.
    project.AddObject(objectName.toStdString(), PngOfWidth(width ? width : 4).toStdString());
    program.window().ShowMainPage(kContentPage, kHtmlPage);
    auto* preview = Find<HtmlView>(program, "HtmlBrowser");
    QSignalSpy loaded(preview, &HtmlView::loadFinished);
    // Typed into the source: the preview follows when the build timer fires.
    Find<QPlainTextEdit>(program, "SrcMemo")
        ->setPlainText(
            "<html><head><meta charset=\"iso-8859-1\"></head><body>\n"
            "<p id=\"t\">Été</p><img id=\"i\" src=\"" +
            src + "\"></body></html>");
    // The edit's text uses LF, but the project stores it with CR LF line ends.
    QVERIFY(project.HtmlSource.find("\r\n") != std::string::npos);
    // The page of the typed source is shown once the timer fired; the images follow.
    QTRY_COMPARE_WITH_TIMEOUT(
        Evaluate(*preview, "(document.getElementById('t') || {}).textContent || ''").toString(),
        QString("Été"), 20000);
    QVERIFY(!loaded.isEmpty());
    QVERIFY(loaded.last().first().toBool());
    // -1 while the image is still loading keeps the wait going. A finished image gives its natural
    // width, which is 0 when nothing was served for the src.
    QTRY_COMPARE_WITH_TIMEOUT(Evaluate(*preview,
                                       "document.getElementById('i').complete ? "
                                       "document.getElementById('i').naturalWidth : -1")
                                  .toInt(),
                              width, 10000);
  }

  void TextImportReadsUtf8OrWindows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The same text in Windows-1252 and in UTF-8. Both must import as the same characters, é, è
    // and €.
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 cr\xe8me\r\n\x80 5");
    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 cr\xc3\xa8me\r\n\xe2\x82\xac 5");
  }

  void TextImportReadsUtf8OrWindows1252() {
    QFETCH(QByteArray, bytes);
    Program program;
    StartProgram(program);
    const std::string file = test::WriteScratchFile("docs/lettre.txt", bytes.toStdString());
    // Only a Text open dialog gets the file. Any other dialog gets an empty list.
    SetFileDialogHook([&](FileKind kind, bool save) {
      return kind == FileKind::Text && !save ? QStringList{QString::fromStdString(file)}
                                             : QStringList{};
    });
    program.window().ShowMainPage(kContentPage, kTextPage);
    Find<QPushButton>(program, "TextImportBut")->click();
    QCOMPARE(Find<QPlainTextEdit>(program, "TextMemo")->toPlainText(),
             QString::fromUtf8("Café crème\n€ 5"));
    // The body is stored with CR LF line ends, and the import restarts the build timer like typing
    // does.
    QCOMPARE(program.ws().project().TextBody, std::string("Café crème\r\n€ 5"));
    QVERIFY(program.window().BuildTimer().isActive());
  }

  void EditButtonShowsOnlyWithAnEditorAndHandsItTheSource() {
    Program program;
    StartProgram(program);
    program.window().ShowMainPage(kContentPage, kSourcePage);
    auto* edit = Find<QPushButton>(program, "HtmlEditBut");
    program.ws().settings().html_editor_command.clear();
    program.window().ShowProject();
    // With no editor command configured, the button is hidden.
    QVERIFY(!edit->isVisible());
    // The "editor" copies the file it is given where the test can see it.
    const std::string copy = test::ScratchHome() + "edited copy.html";
    // The "editor" is cp: %1 is the file it is given, and the quoted target contains a space. The
    // button caption ends with the editor's description.
    program.ws().settings().html_editor_command = "cp \"%1\" \"" + copy + "\"";
    program.ws().settings().html_editor_description = "Copie";
    program.ws().project().HtmlSource = "<p>\xc3\xa9t\xc3\xa9</p>\r\n";
    program.window().ShowProject();
    QVERIFY(edit->isVisible());
    QVERIFY(edit->text().endsWith(" Copie"));
    edit->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(copy)), 10000);
    QFile copied(QString::fromStdString(copy));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    // The copy must match the project's HTML source byte for byte, including its UTF-8 text and CR
    // LF line end.
    QCOMPARE(copied.readAll().toStdString(), program.ws().project().HtmlSource);
  }

  void HtmlToTextAsksBeforeReplacingAText_data() {
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("expected");
    // The expected text has a blank line between the paragraphs, and the non-breaking space has
    // become a plain space.
    const QString converted = "Bonjour\r\n\r\nLe monde";
    // Text made only of blanks counts as empty, so it is replaced without a question.
    QTest::newRow("blank text: no question") << " \n " << int(mrNo) << false << converted;
    QTest::newRow("text kept on No") << "ancien" << int(mrNo) << true << "ancien";
    QTest::newRow("text replaced on Yes") << "ancien" << int(mrYes) << true << converted;
  }

  void HtmlToTextAsksBeforeReplacingAText() {
    QFETCH(QString, oldText);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(QString, expected);
    Program program;
    StartProgram(program);
    bool question = false;
    program.host().SetScriptedAnswer([&](const std::string& text, const std::string&, int) {
      // The flag is set only if the question is the looked-up overwrite text. The row's answer is
      // then returned.
      question = text == program.ws().Lookup("qsOverwriteText");
      return answer;
    });
    Find<QPlainTextEdit>(program, "TextMemo")->setPlainText(oldText);
    Find<QPlainTextEdit>(program, "SrcMemo")
        ->setPlainText("<html><body><p>Bonjour</p><p>Le&nbsp;monde</p></body></html>");
    program.window().ShowMainPage(kContentPage, kHtmlPage);
    Find<QPushButton>(program, "HtmlToTextBut")->click();
    QCOMPARE(question, asked);
    QCOMPARE(QString::fromStdString(program.ws().project().TextBody),
             asked && answer != mrYes ? oldText : expected);
    if (answer == mrYes || !asked) {
      // Whenever the conversion replaced the text, the window switches to the text sub-page.
      QCOMPARE(program.window().ui().ContentPc->currentIndex(), int(kTextPage));
    }
  }
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::MessagePagesTest)
#include "message_pages_test.moc"
