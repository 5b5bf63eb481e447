/*
 * Routes the program's dialog requests to Host, with each Host call skipped in a batch run, and
 * builds what a front end draws: the requested buttons with localised captions, and the text with
 * "|" turned into line breaks. Nothing here keeps state between calls.
 */
#include "texts/message_dialogs.h"

#include "texts/language_store.h"

namespace tess {

namespace {

constexpr std::string_view kErrorTitle = "Attention";

struct ButtonDefinition {
  int flag;
  std::string_view key;
  int result;
};

// The order of this table is the order DialogButtons returns, and a caption key is looked up only
// when its flag is requested.
constexpr ButtonDefinition kButtons[] = {
    {mbYes, "qsYes", mrYes},          {mbNo, "qsNo", mrNo},          {mbOK, "qsOk", mrOk},
    {mbCancel, "qsCancel", mrCancel}, {mbAbort, "qsAbort", mrAbort},
};

}  // namespace

int MessageDialog(Host& host, bool batchRunning, const std::string& text, const std::string& title,
                  int buttons) {
  if (batchRunning) {
    host.Unshown(text, title);
    return mrOk;
  }
  return host.ShowMessage(text, title, buttons, nullptr);
}

int ErrorDialog(Host& host, bool batchRunning, TLanguageStore& store, std::string_view detail) {
  // The ":|" puts the detail on its own line once DialogText turns "|" into CR LF.
  std::string text = store.Lookup("qsError") + ":|" + std::string(detail);
  return MessageDialog(host, batchRunning, text, std::string(kErrorTitle), mbOK);
}

NoMoreAnswer MessageDialogNoMore(Host& host, bool batchRunning, const std::string& text,
                                 const std::string& title, int buttons) {
  NoMoreAnswer answer;
  if (batchRunning) {
    host.Unshown(text, title);
    return answer;
  }
  // Host writes the check box state straight into answer.noMore; in a batch run it keeps its
  // default of false.
  answer.result = host.ShowMessage(text, title, buttons, &answer.noMore);
  return answer;
}

void ShowNotice(Host& host, const std::string& text, const std::string& title) {
  host.ShowNotice(text, title);
}

void HideNotice(Host& host) { host.HideNotice(); }

std::vector<DialogButton> DialogButtons(TLanguageStore& store, int buttons) {
  std::vector<DialogButton> shown;
  for (const ButtonDefinition& button : kButtons) {
    if (buttons & button.flag) {
      shown.push_back({button.flag, store.Lookup(button.key), button.result});
    }
  }
  return shown;
}

std::string DialogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '|') {
      // Each "|" grows the text by one byte, so the reserve is only a lower bound: "a|b" becomes
      // five bytes.
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tess
