/*
 * Builds the windows in a fixed order: the environment first, then the main and host windows,
 * forms.ini from their built-in texts before translation, then placement; Start shows and posts.
 */
#include "gui/program.h"

#include "gui/window_texts.h"
#include "platform/folders.h"

namespace tess::gui {

Program::Program() : ws_(host_) {
  ws_.LoadEnvironment();
  window_ = std::make_unique<MainForm>(ws_);
  host_.CreateWindows(window_.get(), ws_.texts());
  window_->AddWindow(host_.MessageWindow());
  WriteFormsIni(window_->Windows(), AppFolder() + "forms.ini");
  TranslateWindows(ws_.texts(), window_->Windows());
  window_->RestorePlacement();
}

void Program::Start(const std::vector<std::string>& args) {
  window_->show();
  window_->PostStart(args);
}

}  // namespace tess::gui
