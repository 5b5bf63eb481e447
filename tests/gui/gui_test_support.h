// What every GUI test program shares: a scratch home for the settings, the program folder and
// the documents, made before the application starts, and helpers to wait for the window.
#pragma once

#include <QApplication>
#include <QtTest>
#include <string>

#include "gui/html_view.h"

namespace tess::gui::test {

// Makes an empty scratch home and points HOME, TESSALINE_HOME and the XDG folders into it.
void PrepareScratchHome();
// Empties the scratch home again (settings, program folder, documents) between test cases.
void ResetScratchHome();
// The scratch home's folder, ending with "/".
std::string ScratchHome();
// Writes text into a file of the scratch home (folders made as needed); returns its path.
std::string WriteScratchFile(const std::string& relativePath, const std::string& text);

}  // namespace tess::gui::test

// main() of a GUI test program: the scratch home, the HTML views' preparation, then QtTest.
#define TESS_GUI_TEST_MAIN(TestClass)        \
  int main(int argc, char** argv) {          \
    tess::gui::test::PrepareScratchHome();   \
    tess::gui::PrepareHtmlViews();           \
    QApplication app(argc, argv);            \
    app.setAttribute(Qt::AA_Use96Dpi, true); \
    TestClass test;                          \
    return QTest::qExec(&test, argc, argv);  \
  }
