// tessaline-screenshots OUTDIR: opens the demo mailing of examples/demo in the desktop program,
// sends it to the server "simul" so that the follow-up page has counters and history, then
// saves a picture of every page, in French and after Alt+F3 in English, into OUTDIR. Run it
// under an X server (scripts/gui_screenshots does, with Xvfb).
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <string>

#include "gui/html_view.h"
#include "gui/main_form.h"
#include "gui/program.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "ui_MainForm.h"

namespace {

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void Snap(const QString& file) {
  Wait(1500);  // the HTML views render on their own schedule
  QApplication::primaryScreen()->grabWindow(0).save(file);
  std::printf("%s\n", file.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tessaline-screenshots DEMO_FOLDER OUTDIR\n");
    return 2;
  }
  tess::gui::PrepareHtmlViews();
  QApplication app(argc, argv);
  tess::ComputeFolders();
  const std::string demo = QDir(argv[1]).absolutePath().toStdString() + "/";
  const QString out = QDir(argv[2]).absolutePath() + "/";
  QDir().mkpath(out);

  tess::gui::Program program;
  tess::Workspace& ws = program.ws();
  program.host().SetScriptedAnswer([](const std::string&, const std::string&, int) { return 1; });
  program.Start({});
  while (!program.window().Started()) Wait(50);
  program.window().setGeometry(40, 40, 1000, 760);

  // The demo project, made as a user would fill the pages.
  ws.header().SenderName = "Les Ateliers Mosaïque";
  ws.header().SenderEmail = "bonjour@example.com";
  ws.header().RecipientName = "{Prénom} {Nom}";
  ws.header().RecipientEmail = "{Email}";
  ws.header().Subject = "{Prénom}, une initiation à la mosaïque à {Ville}";
  ws.project().TextBody = tess::ReadWholeFile(demo + "message.txt").value_or("");
  ws.content().LoadHtml(demo + "message.html");
  ws.recipients().SetRecipientsFile(demo + "recipients.txt", true, -1, -1);
  ws.project().Smtp.Server = "simul";
  ws.project().Smtp.Sender = "bonjour@example.com";
  ws.SaveProjectAs(tess::AppFolder() + "demo.mlg");
  ws.OpenProjectFile(tess::AppFolder() + "demo.mlg");
  ws.settings().test_address = "test@example.com";
  ws.RunSession(0, "", tess::AppFolder() + "demo.log");

  tess::gui::MainForm& window = program.window();
  const struct {
    const char* name;
    int page, contentPage;
  } pages[] = {{"recipients", tess::gui::kDestPage, -1},
               {"header", tess::gui::kContentPage, tess::gui::kHeaderPage},
               {"text", tess::gui::kContentPage, tess::gui::kTextPage},
               {"html", tess::gui::kContentPage, tess::gui::kHtmlPage},
               {"source", tess::gui::kContentPage, tess::gui::kSourcePage},
               {"objects", tess::gui::kContentPage, tess::gui::kObjectsPage},
               {"attachments", tess::gui::kContentPage, tess::gui::kAttachmentsPage},
               {"filters", tess::gui::kFilterPage, -1},
               {"sending", tess::gui::kSendPage, -1},
               {"follow-up", tess::gui::kLogPage, -1}};
  for (const char* language : {"fr", "us"}) {
    window.SwitchLanguage(language);
    for (const auto& page : pages) {
      window.ShowMainPage(page.page, page.contentPage);
      Snap(out + language + "-" + page.name + ".png");
    }
  }
  ws.files().SetDirty(false);
  return 0;
}
