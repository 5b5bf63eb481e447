/*
 * Builds the pre-send checklist as HTML lines plus a parallel list of raw findings, and derives
 * the checklist menu's state from the section bits. ChecklistPage creates its skeleton lazily on
 * the first item and keeps an insertion point just before the closing tag, so items appear in the
 * order they are added. Each section opens with a title, which resets the per-section error flag,
 * and ends with a closing information line only when no error was reported since that title.
 * FillChecklist clears the page, gathers the inputs once and runs the chosen sections in a fixed
 * order.
 */
#include "session/checklist.h"

#include <utility>

#include "platform/files.h"
#include "platform/host.h"
#include "util/email_address.h"
#include "util/format.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// Indexed by the numeric value of CheckLevel, so the rows must stay in enum order (title, info,
// advice, warning, error).
constexpr std::array<CheckLevelStyle, 5> kLevelStyles = {{
    {"check_title", "<img src=\"skin50\" align=\"absmiddle\" border=\"0\">", true},
    {"check_info", "", false},
    {"check_advice", "<img src=\"skin51\" align=\"absmiddle\" border=\"0\">", true},
    {"check_warning", "", true},
    {"check_error", "<img src=\"skin52\" align=\"absmiddle\" border=\"0\">", true},
}};

// Same order as kLevelStyles and the enum; LevelIndex serves both tables.
constexpr std::array<std::string_view, 5> kLevelNames = {"title", "info", "advice", "warning",
                                                         "error"};

size_t LevelIndex(CheckLevel level) {
  // A level cast from an out-of-range int falls back to the info row: static_cast<CheckLevel>(7)
  // gives index 1, "check_info".
  const int index = static_cast<int>(level);
  return index >= 0 && index < static_cast<int>(kLevelStyles.size())
             ? static_cast<size_t>(index)
             : static_cast<size_t>(CheckLevel::kInfo);
}

// Messages between two pauses below which, or above which, a long list deserves advice.
constexpr int32_t kFewPerPause = 20;
// Only lists that are long or uncounted are checked against these: a pause count of 15 gets the
// "few" advice, 150 the "many" advice, and 20 to 100 gets neither.
constexpr int32_t kManyPerPause = 100;
// Lists longer than this (or of unknown length) call for deduplication and sensible pauses.
constexpr int64_t kLongList = 100;
// A message larger than this is slow to receive.
constexpr int64_t kHeavyMessage = 35000;
// Bytes per second of a 56 kbit/s modem.
constexpr int64_t kModemBytesPerSecond = 5600;

// An uncounted list (-1) is treated as long; 100 records is not long, 101 is.
bool CountUnknownOrLong(int64_t count) { return count == -1 || count > kLongList; }

// One-click unsubscribing (RFC 8058) is only honoured over https. A value that opens with a
// field may give the whole address, scheme included, so it is left to the recipients' data.
bool UnsubscribePageIsPlainHttp(std::string_view web) {
  return !web.empty() && !StartsWithNoCase(web, "https://") && web.front() != '{';
}

}  // namespace

const CheckLevelStyle& StyleOf(CheckLevel level) { return kLevelStyles[LevelIndex(level)]; }

std::string_view LevelName(CheckLevel level) { return kLevelNames[LevelIndex(level)]; }

std::string NeutraliseMarkup(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '<') {
      result += "&lt ";
    } else if (c == '>') {
      result += "&gt ";
    } else {
      result += c;
    }
  }
  return result;
}

// --- The page ------------------------------------------------------------------------------------

ChecklistPage::ChecklistPage(std::string styleFolder, std::string title)
    : style_folder_(std::move(styleFolder)), title_(std::move(title)) {}

void ChecklistPage::Clear() {
  lines_.clear();
  items_.clear();
  insert_at_ = 0;
  section_problem_ = false;
}

void ChecklistPage::Create() {
  lines_ = {
      "",
      "<html><head>",
      "<link href=\"" + EscapeHtml(style_folder_) +
          "tessaline.css\" rel=\"STYLESHEET\" type=\"text/css\">",
      "</head><body>",
      "<div class=\"header\">" + title_ + "</div>",
      "</body></html>",
  };
  // Points at the closing "</body></html>" line (index 5), so every item is inserted before it and
  // that line stays last.
  insert_at_ = lines_.size() - 1;
}

void ChecklistPage::AddCheckItem(std::string_view text, CheckLevel level, std::string_view link) {
  // After Clear the lines are empty, so the first item after a Clear rebuilds the head and title.
  if (lines_.empty()) Create();
  const CheckLevelStyle& style = StyleOf(level);
  const std::string css(style.cssClass);
  std::string line =
      "<div class=\"" + css + "\">" + std::string(style.image) + std::string(text) + "</div>";
  // The replacement runs over the whole assembled line, so a "%style%" inside the item's own text
  // is replaced as well.
  line = ReplaceAll(line, "%style%", css);
  if (!link.empty()) line = "<a href=\"" + std::string(link) + "\">" + line + "</a>";
  // The breaks go outside the anchor: an advice item with a link reads "<br><a ...><div
  // ...>...</div></a><br>".
  if (style.lineBreaks) line = "<br>" + line + "<br>";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at_), std::move(line));
  // Advancing the insertion point keeps later items after earlier ones rather than in reverse
  // order.
  ++insert_at_;
  items_.push_back({level, std::string(text), std::string(link)});
}

void ChecklistPage::CheckError(std::string_view text, std::string_view link) {
  AddCheckItem(NeutraliseMarkup(text), CheckLevel::kError, link);
  // AddCheckItem recorded the neutralised text; this puts back the text as given, so Items() holds
  // the original while the HTML line shows the neutralised form. It relies on AddCheckItem having
  // just pushed this item.
  items_.back().text = text;
  section_problem_ = true;
}

void ChecklistPage::CheckAdvice(std::string_view text, std::string_view link) {
  AddCheckItem(NeutraliseMarkup(text), CheckLevel::kAdvice, link);
  items_.back().text = text;
}

void ChecklistPage::CheckTitle(std::string_view text) {
  AddCheckItem(text, CheckLevel::kTitle);
  // Cleared after the title is added, so errors from the previous section do not suppress this
  // section's closing line.
  section_problem_ = false;
}

bool ChecklistPage::HasErrors() const {
  for (const CheckItem& item : items_) {
    if (item.level == CheckLevel::kError) return true;
  }
  return false;
}

std::string ChecklistPage::Html() const {
  std::string html;
  for (const std::string& line : lines_) html += line + "\r\n";
  return html;
}

// --- The sections
// ----------------------------------------------------------------------------------

void CheckRecipientsSection(ChecklistPage& page, const ChecklistInputs& in,
                            const CheckTexts& text) {
  page.CheckTitle(text("qsCheck1"));
  // A count of 0 is an error, but -1 (uncounted) goes to the else branch, where only the count
  // line is skipped.
  if (!in.hasRecipientsFile || in.recordCount == 0) {
    page.CheckError(text("qsCheck2"), "dest");
  } else {
    if (in.recordCount != -1) page.CheckInfo(Format(text("qsCheck3"), {in.recordCount}), "dest");
    if (!in.deduplicated) {
      page.CheckInfo(text("qsCheck4"));
      if (CountUnknownOrLong(in.recordCount)) page.CheckAdvice(text("qsCheck5"), "dest");
    }
  }
  // Advice does not set the section flag, so the closing line still appears after advice alone.
  if (!page.SectionProblem()) page.CheckInfo(text("qsCheck6"));
}

void CheckContentSection(ChecklistPage& page, const ChecklistInputs& in, const CheckTexts& text) {
  page.CheckTitle(text("qsCheck7"));
  page.CheckInfo(Format(text("qsCheck8"), {in.messageSize}));
  page.CheckInfo(text("qsCheck9") + TransferTimeText(in.messageSize));
  // A 40,000-byte message gets the heavy-message advice, with the object and embedding sentences
  // appended when those flags hold.
  if (in.messageSize > kHeavyMessage) {
    std::string advice = text("qsCheck10");
    if (in.hasObjects) advice += text("qsCheck11");
    if (in.hasEmbed) advice += text("qsCheck12");
    page.CheckAdvice(advice, "content");
  }
  if (in.hasHtml) {
    page.CheckInfo(text("qsCheck13"));
    page.CheckAdvice(text("qsCheck14"));
    if (in.hasObjects && !in.hasEmbed) page.CheckAdvice(text("qsCheck15"), "obj");
  } else {
    page.CheckInfo(text("qsCheck16"));
    if (in.textEmpty) {
      page.CheckError(text("qsCheck17"), "text");
    } else {
      page.CheckAdvice(text("qsCheck18"), "src");
    }
  }
  // The personalised and the plain message each have their own language key.
  page.CheckInfo(text(in.personalised ? "qsCheck19" : "qsCheck21"));
  // The sent-addresses store keys its lines by release: a changed message under the release
  // already sent would skip everyone it reached before.
  if (in.releaseDirty && in.emailsDbUse && in.release == in.sentRelease) {
    page.CheckError(text("qsCheck23"), "content");
  }
  if (!page.SectionProblem()) page.CheckInfo(text("qsCheck24"));
}

void CheckHeaderSection(ChecklistPage& page, const ChecklistInputs& in, const CheckTexts& text) {
  page.CheckTitle(text("qsCheck25"));
  // Only both sender fields being empty is an error; a non-empty sender address is also validated
  // on the next check.
  if (in.senderName.empty() && in.senderEmail.empty()) page.CheckError(text("qsCheck26"), "header");
  if (!in.senderEmail.empty() && !IsValidEmail(in.senderEmail)) {
    page.CheckError(text("qsCheck27"), "header");
  }
  if (in.recipientName.empty() && in.recipientEmail.empty()) {
    page.CheckError(text("qsCheck28"), "header");
  }
  // The reply-to address is validated even when it is empty, unlike the sender address.
  if (!IsValidEmail(in.replyToEmail)) page.CheckError(text("qsCheck29"), "header");
  if (in.subject.empty()) page.CheckError(text("qsCheck30"), "header");
  if (in.date.empty()) page.CheckError(text("qsCheck31"), "header");
  // Large senders must offer a way out: the big mailbox providers ask for a List-Unsubscribe
  // header. Only a counted list is known to be that long.
  const std::string_view unsubscribeMail = TrimView(in.unsubscribeMail);
  // Trimmed, so values made only of blanks count as absent in both checks below.
  const std::string_view unsubscribeWeb = TrimView(in.unsubscribeWeb);
  // Unlike CountUnknownOrLong, an uncounted list (-1) is not greater than kLongList and gets no
  // advice here.
  if (in.recordCount > kLongList && unsubscribeMail.empty() && unsubscribeWeb.empty()) {
    page.CheckAdvice(text("qsCheckUnsubscribe"), "header");
  }
  if (UnsubscribePageIsPlainHttp(unsubscribeWeb)) {
    page.CheckAdvice(text("qsCheckUnsubscribeHttps"), "header");
  }
  if (!page.SectionProblem()) page.CheckInfo(text("qsCheck32"));
}

void CheckSendingSection(ChecklistPage& page, const ChecklistInputs& in, const CheckTexts& text) {
  page.CheckTitle(text("qsCheck33"));
  // Submission (587) and implicit TLS (465) are proper choices with the encryption the client
  // offers: another port is worth a second look, not an error.
  if (in.smtpPort != 25) page.CheckAdvice(text("qsCheck42"), "send");
  // Timeout 1 gives an error, 5 gives advice under the same key, and 10 or more gives nothing.
  if (in.smtpTimeout < 2) {
    page.CheckError(text("qsCheck43"), "send");
  } else if (in.smtpTimeout < 10) {
    page.CheckAdvice(text("qsCheck43"), "send");
  }
  if (in.smtpServer.empty()) page.CheckError(text("qsCheck34"), "send");
  if (!IsValidEmail(in.smtpSender)) {
    page.CheckError(text("qsCheck35"), "send");
    // Extra advice with no link follows the invalid-sender error.
    page.CheckAdvice(text("qsCheck36"));
  }
  if (!in.emailsDbUse) page.CheckAdvice(text("qsCheck37"), "send");
  if (CountUnknownOrLong(in.recordCount)) {
    if (in.pauseCount < kFewPerPause) page.CheckAdvice(text("qsCheck38"), "send");
    if (in.pauseCount > kManyPerPause) page.CheckAdvice(text("qsCheck39"), "send");
  }
  if (!page.SectionProblem()) page.CheckInfo(text("qsCheck41"));
}

void FillChecklist(ChecklistPage& page, int32_t sections,
                   const std::function<ChecklistInputs()>& gather, const CheckTexts& text) {
  // Cleared before gather runs, so a throw never leaves findings from an earlier run; items added
  // before a throw stay on the page.
  page.Clear();
  try {
    const ChecklistInputs in = gather();
    if (sections & kCheckRecipients) CheckRecipientsSection(page, in, text);
    if (sections & kCheckContent) CheckContentSection(page, in, text);
    if (sections & kCheckHeader) CheckHeaderSection(page, in, text);
    if (sections & kCheckSending) CheckSendingSection(page, in, text);
  } catch (const std::exception&) {
    // A literal, not a language key; AddCheckItem recreates the page if nothing was added yet.
    page.CheckInfo("Error");
  }
}

std::string TransferTimeText(int64_t size) {
  // Whole seconds by integer division: 56,000 bytes give 10 s and 5,599 bytes give 0. The modulo
  // wraps at a day, so 25 hours' worth shows as "01 h 00 m 00 s".
  const int64_t seconds = (size > 0 ? size / kModemBytesPerSecond : 0) % (24 * 3600);
  return Format("%.2d h %.2d m %.2d s", {seconds / 3600, seconds / 60 % 60, seconds % 60});
}

// --- Links and the print button ---------------------------------------------------------------

CheckLinkTarget LinkTarget(std::string_view link) {
  struct Entry {
    std::string_view name;
    CheckLinkTarget target;
  };
  // A tab of kNone selects only the main page.
  static constexpr Entry kTargets[] = {
      {"dest", {MainPage::kDestSheet, ContentPage::kNone}},
      {"content", {MainPage::kContentSheet, ContentPage::kNone}},
      {"header", {MainPage::kHeaderSheet, ContentPage::kNone}},
      {"filter", {MainPage::kFilterSheet, ContentPage::kNone}},
      {"send", {MainPage::kSendSheet, ContentPage::kNone}},
      {"text", {MainPage::kContentSheet, ContentPage::kTextSheet}},
      {"src", {MainPage::kContentSheet, ContentPage::kSrcSheet}},
      {"obj", {MainPage::kContentSheet, ContentPage::kObjSheet}},
      {"files", {MainPage::kContentSheet, ContentPage::kFileSheet}},
  };
  // Lowered first, so "DEST" matches; an unknown name returns the default target, both members
  // kNone.
  const std::string name = LowerAscii(link);
  for (const Entry& entry : kTargets) {
    if (entry.name == name) return entry.target;
  }
  return {};
}

std::string SaveChecklistPage(const ChecklistPage& page, const std::string& folder) {
  // The folder is joined without a separator, so it must end with one; an empty return means the
  // write failed.
  const std::string file = folder + "checklist.html";
  return WriteFileAtomically(file, page.Html()) ? file : std::string();
}

// --- The menu ------------------------------------------------------------------------------------

ChecklistMenuState ChecklistMenu(int32_t checklist) {
  ChecklistMenuState state;
  for (size_t tag = 0; tag < state.checked.size(); ++tag) {
    // Tag i reads bit 1 << i: checklist 5 gives {true, false, true, false}.
    state.checked[tag] = (checklist & (1 << tag)) != 0;
  }
  // Only exactly 15 disables "&Tout" and only exactly 0 disables "&Rien"; higher stray bits leave
  // "&Tout" enabled.
  state.allEnabled = checklist != kCheckAllSections;
  state.noneEnabled = checklist != 0;
  return state;
}

int32_t ToggleChecklistSection(int32_t checklist, int tag) {
  // Tag 2 flips bit 4; a tag outside 0 to 3 returns the byte unchanged.
  if (tag < 0 || tag > 3) return checklist;
  return checklist ^ (1 << tag);
}

int32_t ChecklistAfterClose(int32_t checklist, int result, bool hideNextTime) {
  // Only a result equal to mrOk together with the ticked box clears every section.
  return result == mrOk && hideNextTime ? 0 : checklist;
}

}  // namespace tess
