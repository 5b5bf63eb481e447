// The recipients page (file, grid, watch, warning), the field menus and the filters page.
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "gui/field_menus.h"
#include "gui/file_dialogs.h"
#include "gui/gui_test_support.h"
#include "gui/program.h"
#include "recipients/blacklist.h"
#include "ui_MainForm.h"
#include "util/format.h"

namespace tess::gui {

namespace {

// One message box as the host would have shown it: its text and its title.
struct Message {
  std::string text, title;
};

// Answers the file dialogs with file and records the message boxes.
struct Scripted {
  // Every file dialog gets the same single path, whatever its kind or save flag. Every message box
  // is recorded into this object's messages and answered with mrOk.
  explicit Scripted(Program& program, const std::string& file) {
    SetFileDialogHook([file](FileKind, bool) { return QStringList{QString::fromStdString(file)}; });
    program.host().SetScriptedAnswer(
        [this](const std::string& text, const std::string& title, int) {
          messages.push_back({text, title});
          return static_cast<int>(mrOk);
        });
  }
  // Clears the file dialog hook when the object goes away, so it does not reach later dialogs. The
  // scripted answer stays set on the host.
  ~Scripted() { SetFileDialogHook(nullptr); }
  std::vector<Message> messages;
};

QStringList Titles(const QTableWidget* grid) {
  QStringList titles;
  for (int column = 0; column < grid->columnCount(); ++column) {
    // horizontalHeaderItem is dereferenced, so every column of the grid must have a header item.
    titles << grid->horizontalHeaderItem(column)->text();
  }
  return titles;
}

QString Cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  // A cell without an item reads as an empty string. The tests use this to find the row past the
  // last record.
  return item ? item->text() : QString();
}

QString CountText(Program& program) {
  return program.window().findChild<QLabel*>("CountPanel")->text();
}

QString RecipientsCount(Program& program, int count) {
  // The expected text is built from the same qsRecipientsCount string through Format, so the check
  // does not depend on the language's wording.
  return QString::fromStdString(Format(program.ws().Lookup("qsRecipientsCount"), {count}));
}

}  // namespace

class RecipientsPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { test::ResetScratchHome(); }

  void ChoosingAFileShowsItsFieldsRecordsAndMenus_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("firstRecord");
    QTest::addColumn<QString>("firstEntry");
    QTest::addColumn<int>("count");
    // The title "E-mail" is shown as "Email". The first menu entry pairs the field with its first
    // record's value, lowercased here to "dupont".
    QTest::newRow("field line") << "Nom;Prénom;E-mail\r\nDupont;Anne;anne@example.org\r\n"
                                   "Martin;Paul;paul@example.org\r\n"
                                << QStringList{"Nom", "Prénom", "Email"}
                                << QStringList{"Dupont", "Anne", "anne@example.org"}
                                << "{Nom} = dupont" << 2;
    // Without a title line, the address column is titled "Email" and the other column gets a
    // generic numbered name.
    QTest::newRow("generic names")
        << "anne@example.org,Paris\r\npaul@example.org,Lyon\r\nluc@example.org,Metz\r\n"
           "eve@example.org,Nice\r\n"
        << QStringList{"Email", "Champ 2"} << QStringList{"anne@example.org", "Paris"}
        << "{Email} = anne@example.org" << 4;
    QTest::newRow("one address a line") << "anne@example.org\r\npaul@example.org\r\n"
                                        << QStringList{"Email"} << QStringList{"anne@example.org"}
                                        << "{Email} = anne@example.org" << 2;
  }
  void ChoosingAFileShowsItsFieldsRecordsAndMenus() {
    QFETCH(QString, content);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, firstRecord);
    QFETCH(QString, firstEntry);
    QFETCH(int, count);
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    QMenu menu;
    QStringList inserted;
    program.window().fieldMenus().Register(&menu, [&](const QString& field) { inserted << field; });
    // The registered menu stays empty until a recipients file is chosen.
    QVERIFY(menu.actions().isEmpty());
    QVERIFY(!program.ws().ProjectDirty());

    const std::string file = test::WriteScratchFile("list.txt", content.toStdString());
    Scripted scripted(program, file);
    // The menu item opens the file dialog, which the hook answers with the scratch file.
    program.window().ui().DestTextItem->trigger();

    QCOMPARE(program.window().findChild<QLineEdit*>("DestFileEdit")->text(),
             QString::fromStdString(file));
    QVERIFY(program.window().findChild<QPushButton*>("DestEditBut")->isEnabled());
    const auto* grid = program.window().findChild<QTableWidget*>("DestGrid");
    QCOMPARE(Titles(grid), titles);
    for (int column = 0; column < firstRecord.size(); ++column) {
      QCOMPARE(Cell(grid, 0, column), firstRecord[column]);
    }
    QVERIFY(!Cell(grid, 1, 0).isEmpty());
    // The grid has more rows than records; the row at index count is the first empty one.
    QVERIFY(grid->rowCount() > count);
    QCOMPARE(Cell(grid, count, 0), QString());
    QVERIFY(scripted.messages.empty());
    // Choosing a file marks the project as changed, where it was clean after Start.
    QVERIFY(program.ws().ProjectDirty());
    QCOMPARE(CountText(program), RecipientsCount(program, count));

    // The registered menu and the Edit menu's sub-menu both offer the fields.
    QCOMPARE(menu.actions().size(), titles.size());
    QCOMPARE(program.window().ui().EditFieldMenu->actions().size(), titles.size());
    QCOMPARE(menu.actions().first()->text(), firstEntry);
    // Picks the Email entry by its title's position. Triggering it passes the field name in braces
    // to the registered callback.
    menu.actions().at(titles.indexOf("Email"))->trigger();
    QCOMPARE(inserted, QStringList{"{Email}"});
  }

  void AFileWithoutAddressesIsShownThenWarnedAbout() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    const std::string file = test::WriteScratchFile("towns.txt", "Nom;Ville\r\nDupont;Paris\r\n");
    Scripted scripted(program, file);
    program.window().findChild<QPushButton*>("DestSrcBut")->click();
    // Exactly one warning is shown, with the qsNoEMailFieldWarning text and the title "Attention".
    // The fields are still listed and offered in the Edit menu.
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.messages[0].text, program.ws().Lookup("qsNoEMailFieldWarning"));
    QCOMPARE(scripted.messages[0].title, std::string("Attention"));
    const auto* grid = program.window().findChild<QTableWidget*>("DestGrid");
    QCOMPARE(Titles(grid), (QStringList{"Nom", "Ville"}));
    QCOMPARE(program.window().ui().EditFieldMenu->actions().size(), 2);
    // With no address field, the duplicate removal button stays disabled.
    QVERIFY(!program.window().findChild<QPushButton*>("DestDedupBut")->isEnabled());
  }

  void TheWatchSeesTheFileRewrittenOnDisk() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    const std::string file =
        test::WriteScratchFile("list.txt", "Nom;Email\r\nA;a@example.org\r\nB;b@example.org\r\n");
    Scripted scripted(program, file);
    program.window().ui().DestTextItem->trigger();
    QCOMPARE(CountText(program), RecipientsCount(program, 2));

    test::WriteScratchFile(
        "list.txt", "Nom;Email\r\nC;c@example.org\r\nD;d@example.org\r\nE;e@example.org\r\n");
    // Another program's save comes with a later time.
    QFile rewritten(QString::fromStdString(file));
    QVERIFY(rewritten.open(QIODevice::ReadWrite));
    // A modification time 5 seconds ahead differs from the one the watch recorded at load, even
    // when both writes land within the same clock tick.
    QVERIFY(rewritten.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                  QFileDevice::FileModificationTime));
    rewritten.close();
    // QTRY_COMPARE keeps the event loop running while it polls, which gives the watch time to see
    // the change and reload.
    QTRY_COMPARE(CountText(program), RecipientsCount(program, 3));
    const auto* grid = program.window().findChild<QTableWidget*>("DestGrid");
    QCOMPARE(Cell(grid, 0, 0), QString("C"));
    QCOMPARE(Cell(grid, 2, 1), QString("e@example.org"));
  }

  void ImportingABlacklistFileFillsTheAddressesPage() {
    Program program;
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    auto* grid = program.window().findChild<QTableView*>("BlackGrid");
    // The blacklist waits for its page.
    QCOMPARE(grid->model()->rowCount(), 0);

    const std::string file =
        test::WriteScratchFile("black.txt", "b@x.org;junk\r\nA@x.org;old\r\nnot-an-address;x\r\n");
    Scripted scripted(program, file);
    program.window().ui().BlackImportItem->trigger();
    // Importing switches the main pages to the filters page.
    QCOMPARE(program.window().ui().MainPc->currentIndex(), int(kFilterPage));
    QVERIFY(scripted.messages.empty());
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(0, 0).data().toInt(), 1);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QString("A@x.org"));
    QCOMPARE(grid->model()->index(1, 1).data().toString(), QString("b@x.org"));
    const std::string label = BlacklistTimerLabel(program.ws().Lookup("qsBlackList"), 2);
    QCOMPARE(program.window().findChild<QLabel*>("BlackListLabel")->text(),
             QString::fromStdString(label));

    // Typed addresses join the grid and select their row; the count label follows.
    auto* edit = program.window().findChild<QLineEdit*>("BlackAddEdit");
    edit->setText("c@x.org;bad");
    QVERIFY(program.window().findChild<QPushButton*>("BlackAddBut")->isEnabled());
    program.window().findChild<QPushButton*>("BlackAddBut")->click();
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->currentIndex().row(), 2);
    QVERIFY(edit->text().isEmpty());
    // After a typed addition, the label comes from BlacklistGridLabel, no longer from the timer
    // label used after the import.
    QCOMPARE(program.window().findChild<QLabel*>("BlackListLabel")->text(),
             QString::fromStdString(BlacklistGridLabel(3)));

    // The domains tab lists the domains before the endings, whatever the order typed.
    auto* domain = program.window().findChild<QLineEdit*>("BlackDomEdit");
    // ".fr" is added first, yet b.org is listed ahead of it.
    for (const char* entry : {".fr", "b.org"}) {
      domain->setText(entry);
      program.window().findChild<QPushButton*>("BlackDomAddBut")->click();
    }
    auto* domains = program.window().findChild<QListWidget*>("BlackDomListBox");
    QCOMPARE(domains->count(), 2);
    QCOMPARE(domains->item(0)->text(), QString("b.org"));
    QCOMPARE(domains->item(1)->text(), QString(".fr"));
    QVERIFY(program.ws().lists().Blacklist().IsBlacklisted("someone@b.org"));
    // Row 1 holds ".fr" at this point, so deleting it lifts the ban on example.fr addresses.
    domains->setCurrentRow(1);
    program.window().findChild<QPushButton*>("BlackDomDelBut")->click();
    QCOMPARE(domains->count(), 1);
    QVERIFY(!program.ws().lists().Blacklist().IsBlacklisted("someone@example.fr"));

    // Answered with OK, which is not Yes: the addresses stay.
    program.window().ui().BlackClearItem->trigger();
    // The Clear item's question is answered with mrOk by Scripted, so the three rows are kept.
    QCOMPARE(grid->model()->rowCount(), 3);
  }
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::RecipientsPageTest)
#include "recipients_page_test.moc"
