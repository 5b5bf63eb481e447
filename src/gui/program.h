// The program's windows over one Workspace, made and started in the window's order: the
// Workspace's environment (resources, language, settings), the main window and the message box
// window, "forms.ini" from their built-in texts, the translation into the current language,
// and the start message. main() runs it; the GUI tests run the same.
#pragma once

#include <string>
#include <vector>

#include "app/workspace.h"
#include "gui/gui_host.h"
#include "gui/main_form.h"

namespace tess::gui {

class Program {
 public:
  Program();
  // Shows the main window and posts the start message with the command line's arguments.
  void Start(const std::vector<std::string>& args);

  GuiHost& host() { return host_; }
  Workspace& ws() { return ws_; }
  MainForm& window() { return *window_; }

 private:
  GuiHost host_;
  Workspace ws_;
  std::unique_ptr<MainForm> window_;
};

}  // namespace tess::gui
