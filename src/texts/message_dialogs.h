// The program's message boxes and notices, shown through the front end's Host.
//
// During a batch run no message box is shown: each answers mrOk (1) at once, which callers
// asking Yes/No take as neither No nor Cancel. The batch flag is the caller's (the Workspace's
// BatchRunning), passed in at each call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace tess {

class TLanguageStore;

// Shows text ("|" marks a line break) under title with the buttons (MessageButtons flags) and
// returns the ModalResult of the button pressed; mrOk without showing anything in a batch run.
int MessageDialog(Host& host, bool batchRunning, const std::string& text, const std::string& title,
                  int buttons);

// MessageDialog of Lookup("qsError") + ":|" + detail, title "Attention", button OK.
int ErrorDialog(Host& host, bool batchRunning, TLanguageStore& store, std::string_view detail);

struct NoMoreAnswer {
  int result = mrOk;
  bool noMore = false;  // the "do not show this again" check box, cleared when the box opens
};
// MessageDialog with the "do not show this again" check box; {mrOk, false} in a batch run.
NoMoreAnswer MessageDialogNoMore(Host& host, bool batchRunning, const std::string& text,
                                 const std::string& title, int buttons);

// A message without buttons that stays while long work runs, until HideNotice.
void ShowNotice(Host& host, const std::string& text, const std::string& title);
void HideNotice(Host& host);

// What a front end needs to draw a message box.
struct DialogButton {
  int flag;             // mbYes...
  std::string caption;  // from "qsYes", "qsNo", "qsOk", "qsCancel", "qsAbort"
  int result;           // mrYes...
};
// The requested buttons in the order Yes, No, OK, Cancel, Abort, with their captions in the
// store's current language (a front end looks them up once, when it creates its box).
std::vector<DialogButton> DialogButtons(TLanguageStore& store, int buttons);
// The text as the box shows it: every "|" becomes CR LF.
std::string DialogText(std::string_view text);

}  // namespace tess
