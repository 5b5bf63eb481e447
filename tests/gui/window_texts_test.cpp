// Windows described, translated and written to "forms.ini" by the names of their controls.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <map>

#include "gui/gui_test_support.h"
#include "gui/window_texts.h"
#include "platform/ini_file.h"
#include "texts/language_source.h"
#include "texts/language_store.h"

namespace tess::gui {

namespace {

// A small main window with one control of each kind, built as uic builds a form.
struct TestWindow {
  QMainWindow window;
  // The members keep pointers to controls whose texts the tests read back. Each control is owned
  // by the window through Qt's parent chain.
  QPushButton* send;
  QPushButton* unnamed;
  QLabel* info;
  QLabel* counter;
  QTabWidget* tabs;
  QWidget* firstSheet;
  QMenu* fileMenu;
  QAction* openItem;

  // Builds a named window and central panel, five named controls, one unnamed button, a tab page,
  // a menu with an item, and a child dialog holding its own button. Together these cover each case
  // that DescribeWindow includes or leaves out.
  TestWindow() {
    window.setObjectName("TestForm");
    window.setWindowTitle("Fenêtre d'essai");
    auto* central = new QWidget(&window);
    central->setObjectName("CentralPanel");
    auto* layout = new QVBoxLayout(central);
    layout->setObjectName("CentralLayout");
    send = Named(new QPushButton("Envoyer", central), "SendBut", layout);
    send->setToolTip("Lancer l'envoi");
    unnamed = new QPushButton("sans nom", central);
    layout->addWidget(unnamed);
    info = Named(new QLabel("Info", central), "InfoLabel", layout);
    counter = Named(new QLabel("12 adresses", central), "CountLabel", layout);
    // With noTranslate set, CountLabel is expected to be listed without a caption. It also keeps
    // its text through ApplyWindowText and TranslateWindows and is left out of forms.ini.
    counter->setProperty("noTranslate", true);
    auto* edit = Named(new QLineEdit("texte saisi", central), "NameEdit", layout);
    edit->setToolTip("Le nom");
    Named(new QGroupBox("Options", central), "OptionsBox", layout);
    tabs = Named(new QTabWidget(central), "Pages", layout);
    // The page is created without a parent; addTab reparents it into the tab widget. Its caption
    // is the tab text "Premier", not a text of its own.
    firstSheet = new QWidget;
    firstSheet->setObjectName("FirstSheet");
    tabs->addTab(firstSheet, "Premier");
    window.setCentralWidget(central);

    fileMenu = window.menuBar()->addMenu("Fichier");
    fileMenu->setObjectName("FileMenu");
    openItem = new QAction("Ouvrir", &window);
    openItem->setObjectName("OpenItem");
    openItem->setStatusTip("Ouvrir un projet");
    fileMenu->addAction(openItem);

    // The dialog is a Qt child of the window, so findChild can reach its button. Even so, the
    // expectations below leave the dialog and its controls out of the window's texts.
    auto* dialog = new QDialog(&window);
    dialog->setObjectName("ChildDialog");
    // A null layout means the button is only named and added to no layout.
    Named(new QPushButton("Dans le dialogue", dialog), "DialogBut", nullptr);
  }

  // Sets the object name and, when a layout is given, adds the widget to it. The same pointer
  // comes back with its own type, so the members can be assigned in one line.
  template <typename Widget>
  static Widget* Named(Widget* widget, const char* name, QVBoxLayout* layout) {
    widget->setObjectName(name);
    if (layout) layout->addWidget(widget);
    return widget;
  }
};

// Keys the components by name for lookup. A repeated name would keep only the last one. The map's
// sorted order also makes the name list in the failure message alphabetical.
std::map<std::string, ComponentText> ByName(const WindowText& text) {
  std::map<std::string, ComponentText> components;
  for (const ComponentText& component : text.components) components[component.name] = component;
  return components;
}

}  // namespace

class WindowTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs init before each test slot. Each test therefore starts from an empty scratch
  // home, and files written by one test are not seen by the next.
  void init() { test::ResetScratchHome(); }

  void DescribesEveryNamedControlOfTheWindowOnly() {
    TestWindow test;
    const WindowText text = DescribeWindow(&test.window);
    QCOMPARE(text.name, std::string("TestForm"));
    QCOMPARE(text.caption, std::string("Fenêtre d'essai"));
    const auto components = ByName(text);
    struct Expected {
      const char* name;
      bool hasCaption;
      const char* caption;
      const char* hint;
    };
    const Expected expected[] = {
        {"SendBut", true, "Envoyer", "Lancer l'envoi"},
        {"InfoLabel", true, "Info", ""},
        {"CountLabel", false, "", ""},
        {"NameEdit", false, "", "Le nom"},
        {"OptionsBox", true, "Options", ""},
        {"FirstSheet", true, "Premier", ""},
        {"FileMenu", true, "Fichier", ""},
        {"OpenItem", true, "Ouvrir", "Ouvrir un projet"},
        {"CentralPanel", false, "", ""},
        {"Pages", false, "", ""},
    };
    for (const Expected& want : expected) {
      const auto found = components.find(want.name);
      QVERIFY2(found != components.end(), want.name);
      QCOMPARE(found->second.hasCaption, want.hasCaption);
      QCOMPARE(found->second.caption, std::string(want.caption));
      // Every listed component is expected to report hasHint, even when its hint is empty.
      QVERIFY(found->second.hasHint);
      QCOMPARE(found->second.hint, std::string(want.hint));
    }
    QStringList names;
    // The names are gathered only to show, on failure, which components were found.
    for (const auto& [name, component] : components) names << QString::fromStdString(name);
    // No layout, Qt's own parts or the child dialog's controls.
    QVERIFY2(components.size() == std::size(expected), qPrintable(names.join(' ')));
  }

  void AppliedTextsComeBackFromTheSameControls() {
    TestWindow test;
    WindowText text = DescribeWindow(&test.window);
    text.caption = "Test window";
    for (ComponentText& component : text.components) {
      // Only components that have a caption get a new one, so CountLabel, NameEdit, CentralPanel
      // and Pages keep none.
      if (component.hasCaption) component.caption = component.name + " caption";
      component.hint = component.name + " hint";
    }
    ApplyWindowText(&test.window, text);

    const WindowText again = DescribeWindow(&test.window);
    QCOMPARE(again.caption, text.caption);
    QCOMPARE(again.components.size(), text.components.size());
    // Components are compared by index, so DescribeWindow must list them in the same order each
    // time it runs.
    for (size_t i = 0; i < text.components.size(); ++i) {
      QCOMPARE(again.components[i].name, text.components[i].name);
      QCOMPARE(again.components[i].caption, text.components[i].caption);
      QCOMPARE(again.components[i].hint, text.components[i].hint);
    }
    // These checks confirm where the texts went: the tab title, the menu title and the action's
    // status tip.
    QCOMPARE(test.tabs->tabText(0), QString("FirstSheet caption"));
    QCOMPARE(test.fileMenu->title(), QString("FileMenu caption"));
    QCOMPARE(test.openItem->statusTip(), QString("OpenItem hint"));
    QCOMPARE(test.counter->text(), QString("12 adresses"));
    QCOMPARE(test.unnamed->text(), QString("sans nom"));
  }

  void TranslatesByNameFromTheLanguageStore() {
    const std::string folder = test::ScratchHome() + "lang/";
    std::filesystem::create_directories(folder);
    // The form's section is named after the window's object name. Its key equal to that name sets
    // the title, a bare control name sets its caption, and the hint_ prefix sets its hint. The
    // CountLabel and DialogBut lines exist to prove they are ignored.
    WriteLanguageStore(ParseLanguageSource("[Strings]\nqsOk=OK\n"
                                           "[TestForm]\n"
                                           "TestForm=Test window\n"
                                           "SendBut=Send\n"
                                           "hint_SendBut=Start sending\n"
                                           "FirstSheet=First\n"
                                           "FileMenu=&File\n"
                                           "OpenItem=Open\n"
                                           "hint_OpenItem=Open a project\n"
                                           "CountLabel=not a caption\n"
                                           "DialogBut=not this window's\n"),
                       folder + "Tessaline.us");
    // The store is opened by the language suffix "us", which matches the file name written above.
    TLanguageStore store(folder);
    store.Open("us");
    TestWindow test;
    TranslateWindows(store, {&test.window});

    QCOMPARE(test.window.windowTitle(), QString("Test window"));
    QCOMPARE(test.send->text(), QString("Send"));
    QCOMPARE(test.send->toolTip(), QString("Start sending"));
    QCOMPARE(test.tabs->tabText(0), QString("First"));
    // The ampersand is kept exactly as written in the language file.
    QCOMPARE(test.fileMenu->title(), QString("&File"));
    QCOMPARE(test.openItem->text(), QString("Open"));
    QCOMPARE(test.openItem->statusTip(), QString("Open a project"));
    QCOMPARE(test.info->text(), QString("Info"));  // no line: kept
    QCOMPARE(test.counter->text(), QString("12 adresses"));
    QCOMPARE(test.unnamed->text(), QString("sans nom"));
    auto* dialogButton = test.window.findChild<QPushButton*>("DialogBut");
    QCOMPARE(dialogButton->text(), QString("Dans le dialogue"));
  }

  // "?" is used as the default so that a missing key can be told apart from an empty value.
  void FormsIniHoldsTheWindowsBuiltInTexts() {
    TestWindow test;
    const std::string path = test::ScratchHome() + "forms.ini";
    QVERIFY(WriteFormsIni({&test.window}, path));
    IniFile ini(path);
    QCOMPARE(ini.ReadString("TestForm", "TestForm", "?"), std::string("Fenêtre d'essai"));
    QCOMPARE(ini.ReadString("TestForm", "SendBut", "?"), std::string("Envoyer"));
    QCOMPARE(ini.ReadString("TestForm", "hint_SendBut", "?"), std::string("Lancer l'envoi"));
    QCOMPARE(ini.ReadString("TestForm", "FirstSheet", "?"), std::string("Premier"));
    QCOMPARE(ini.ReadString("TestForm", "OpenItem", "?"), std::string("Ouvrir"));
    QCOMPARE(ini.ReadString("TestForm", "hint_OpenItem", "?"), std::string("Ouvrir un projet"));
    QCOMPARE(ini.ReadString("TestForm", "CountLabel", "?"), std::string("?"));
    // NameEdit has no caption, so no bare NameEdit key is written, even though it has a hint.
    QCOMPARE(ini.ReadString("TestForm", "NameEdit", "?"), std::string("?"));
    QCOMPARE(ini.ReadString("TestForm", "DialogBut", "?"), std::string("?"));
    // Besides the form's section, a Tessaline section is also written.
    QVERIFY(ini.SectionExists("Tessaline"));
  }
};

}  // namespace tess::gui

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
TESS_GUI_TEST_MAIN(tess::gui::WindowTextsTest)
#include "window_texts_test.moc"
