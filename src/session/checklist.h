// The pre-send checklist: a short HTML page that reviews the recipients, the content, the header
// and the sending parameters of the project before a session or a test starts. Each finding is
// an item of a level (title, information, advice, error) and may carry the name of the main
// window's page where it can be fixed. The window that shows the page belongs to the front
// end; everything here is plain data and pure functions, so the rules are tested without it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// Bits of the checklist byte (settings().check_list): which sections run.
inline constexpr int32_t kCheckRecipients = 1;
inline constexpr int32_t kCheckContent = 2;
inline constexpr int32_t kCheckHeader = 4;
inline constexpr int32_t kCheckSending = 8;
inline constexpr int32_t kCheckAllSections = 15;

enum class CheckLevel : int { kTitle = 0, kInfo = 1, kAdvice = 2, kWarning = 3, kError = 4 };

// How an item of a level is shown: its CSS class, the image before its text ("" for none) and
// whether the item is wrapped in line breaks.
struct CheckLevelStyle {
  std::string_view cssClass;
  std::string_view image;
  bool lineBreaks;
};
// The style of a level; a value outside the table is shown as information.
const CheckLevelStyle& StyleOf(CheckLevel level);
// "title", "info", "advice", "warning" or "error".
std::string_view LevelName(CheckLevel level);

// One finding as it was given, before any HTML was wrapped around it.
struct CheckItem {
  CheckLevel level;
  std::string text;
  std::string link;
};

// "<" becomes "&lt " and ">" becomes "&gt " (four characters each, the last a blank): texts of
// errors and advice are shown as they read, never as markup.
std::string NeutraliseMarkup(std::string_view text);

// The page of one run: its HTML lines, the items in the order they came, and the
// section-problem flag of the section being examined.
class ChecklistPage {
 public:
  // styleFolder: the folder of "tessaline.css" (ends with "/"); title: the page's heading,
  // inserted as markup.
  ChecklistPage(std::string styleFolder, std::string title);

  // Empties the page; the next item creates it again.
  void Clear();
  // Adds one item line at the insertion point (the page is created around it first when
  // empty). The text is inserted as markup; every "%style%" in the line becomes the level's CSS
  // class. An empty link adds no anchor.
  void AddCheckItem(std::string_view text, CheckLevel level, std::string_view link = {});
  // An error: the text neutralised (NeutraliseMarkup), the section-problem flag set.
  void CheckError(std::string_view text, std::string_view link = {});
  // Advice: the text neutralised; the flag is left as it is.
  void CheckAdvice(std::string_view text, std::string_view link = {});
  // A section's title, which clears the section-problem flag.
  void CheckTitle(std::string_view text);
  void CheckInfo(std::string_view text, std::string_view link = {}) {
    AddCheckItem(text, CheckLevel::kInfo, link);
  }

  // An error was reported since the last title.
  bool SectionProblem() const { return section_problem_; }
  // Any error item on the page.
  bool HasErrors() const;
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<CheckItem>& Items() const { return items_; }
  // Every line followed by CR LF: what the viewer shows and "Imprimer" saves.
  std::string Html() const;

 private:
  void Create();

  std::string style_folder_;
  std::string title_;
  std::vector<std::string> lines_;
  std::vector<CheckItem> items_;
  size_t insert_at_ = 0;
  bool section_problem_ = false;
};

// Everything the sections look at, gathered from the workspace before they run.
struct ChecklistInputs {
  // Recipients
  bool hasRecipientsFile = false;
  int64_t recordCount = -1;  // -1: not counted
  bool deduplicated = false;
  // Content
  int64_t messageSize = 0;  // the message as last built
  bool hasHtml = false;     // the HTML source, trimmed, is not empty
  bool hasObjects = false;  // the HTML refers to objects
  bool hasEmbed = false;    // objects are sent inside the message
  bool textEmpty = true;    // the text version has no line
  bool personalised = false;
  bool releaseDirty = false;  // changed since the last recorded send
  bool emailsDbUse = true;    // sent addresses are recorded
  int32_t release = 1;
  int32_t sentRelease = -1;
  // Header
  std::string senderName, senderEmail;
  std::string recipientName, recipientEmail;
  std::string replyToEmail;
  std::string subject;
  std::string date;
  // Where a recipient unsubscribes: an address and a web page, as typed (fields allowed).
  std::string unsubscribeMail, unsubscribeWeb;
  // Sending parameters
  int32_t smtpPort = 25;
  int32_t smtpTimeout = 60;  // seconds
  std::string smtpServer;
  std::string smtpSender;
  int32_t pauseCount = 1000;  // messages between two automatic pauses
};

// The text of a language key.
using CheckTexts = std::function<std::string(std::string_view key)>;

// The four sections; each adds its items to the page in a fixed order.
void CheckRecipientsSection(ChecklistPage& page, const ChecklistInputs& in, const CheckTexts& text);
void CheckContentSection(ChecklistPage& page, const ChecklistInputs& in, const CheckTexts& text);
void CheckHeaderSection(ChecklistPage& page, const ChecklistInputs& in, const CheckTexts& text);
void CheckSendingSection(ChecklistPage& page, const ChecklistInputs& in, const CheckTexts& text);

// Clears the page and runs the sections whose bits are set in sections, in the order
// recipients, content, header, sending parameters, with the inputs that gather returns. When
// anything throws, the remaining checks are dropped and the page ends with the information
// item "Error": the user can still confirm or abandon.
void FillChecklist(ChecklistPage& page, int32_t sections,
                   const std::function<ChecklistInputs()>& gather, const CheckTexts& text);

// The transfer time of size bytes at 5,600 bytes per second, "hh h mm m ss s" (two digits
// each, whole seconds, the hours wrapping at 24): 56,000 bytes give "00 h 00 m 10 s".
std::string TransferTimeText(int64_t size);

// The main window's pages that a link of the page selects.
enum class MainPage { kNone, kDestSheet, kContentSheet, kHeaderSheet, kFilterSheet, kSendSheet };
// The tabs of the message page.
enum class ContentPage { kNone, kTextSheet, kSrcSheet, kObjSheet, kFileSheet };
struct CheckLinkTarget {
  MainPage page = MainPage::kNone;
  ContentPage tab = ContentPage::kNone;
  bool operator==(const CheckLinkTarget&) const = default;
};
// The page a link name selects, the name compared in lower case: "dest", "content", "header",
// "filter", "send", and the message page's tabs "text", "src", "obj", "files". Anything else
// selects nothing (and then the checklist stays open).
CheckLinkTarget LinkTarget(std::string_view link);

// Saves the page as "checklist.html" in folder (ends with "/"), replacing any earlier one.
// Returns the file written, "" when it could not be written.
std::string SaveChecklistPage(const ChecklistPage& page, const std::string& folder);

// --- The "Avant l'envoi vérifier" menu ---------------------------------------------------------
// Its four section entries (tag = bit position: recipients, content, header, sending
// parameters), "&Tout" and "&Rien", for a checklist byte.
struct ChecklistMenuState {
  std::array<bool, 4> checked{};
  bool allEnabled = true;   // "&Tout": off once every section is chosen
  bool noneEnabled = true;  // "&Rien": off once none is
  bool operator==(const ChecklistMenuState&) const = default;
};
ChecklistMenuState ChecklistMenu(int32_t checklist);
// A click on the section entry of that tag (0 to 3) toggles its bit; other tags change nothing.
int32_t ToggleChecklistSection(int32_t checklist, int tag);
// The checklist byte after the window closed: confirming with "Ne plus effectuer la check-liste
// avant l'envoi" ticked turns every section off; anything else keeps the byte.
int32_t ChecklistAfterClose(int32_t checklist, int result, bool hideNextTime);

}  // namespace tess
