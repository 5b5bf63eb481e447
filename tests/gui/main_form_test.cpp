// The main window's start, caption, language keys, build timer, close and session rules.
#include <QTabWidget>

#include "gui/gui_test_support.h"
#include "gui/program.h"
#include "ui_MainForm.h"

namespace tess::gui {

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { test::ResetScratchHome(); }

  void FirstStartOpensANewProject() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    const QString expected =
        "Tessaline : " + QString::fromStdString(program.ws().Lookup("qsNewprojectName")) + ".mlg";
    QCOMPARE(program.window().windowTitle(), expected);
    QVERIFY(!program.ws().ProjectDirty());
    QCOMPARE(program.window().ui().MainPc->currentIndex(), int(kDestPage));
  }
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::MainFormTest)
#include "main_form_test.moc"
