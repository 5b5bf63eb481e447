// The desktop program.
#include <QApplication>
#include <QIcon>
#include <QSplashScreen>
#include <string>
#include <vector>

#include "gui/html_view.h"
#include "gui/program.h"
#include "platform/folders.h"

int main(int argc, char* argv[]) {
  // PrepareHtmlViews must come first because it registers the scheme and may set up the sandbox
  // before the renderer starts.
  tess::gui::PrepareHtmlViews();  // before the application exists
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaline");
  QApplication::setWindowIcon(QIcon(":/tessaline.svg"));
  // The program folders are computed once the application exists and before Program uses them.
  tess::ComputeFolders();

  QSplashScreen splash(QIcon(":/tessaline.svg").pixmap(256, 256));
  splash.show();
  // Processing events lets the splash paint before the windows are built.
  QApplication::processEvents();

  tess::gui::Program program;
  program.Start(std::vector<std::string>(argv + 1, argv + argc));
  // The splash closes once the main window is shown.
  splash.finish(&program.window());
  return app.exec();
}
