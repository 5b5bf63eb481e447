// The Workspace's pre-send checklist: what the sections look at, taken from the open project,
// the header fields, the settings and the recipients analyser.
#include "app/workspace.h"
#include "platform/folders.h"
#include "session/checklist.h"

namespace tess {

namespace {

// Gathers, at the moment it is called, everything the checklist sections look at; the personalised
// flag is asked of the content through UpdatePersonalisedFlag rather than read from the project.
ChecklistInputs ChecklistInputsOf(Workspace& ws, bool hasHtml) {
  ChecklistInputs in;
  const Project& project = ws.project();
  in.hasRecipientsFile = !ws.recipients().FileName().empty();
  in.recordCount = ws.recipients().GetRecordCount(false);
  // The deduplicated check rests only on the project's flag bit, which DedupApply sets; the
  // recipients file itself is not examined.
  in.deduplicated = (project.Flags & kFlagDeduplicated) != 0;

  in.messageSize = ws.content().LastMessageSize();
  in.hasHtml = hasHtml;
  in.hasObjects = !project.Objects.empty();
  in.hasEmbed = !project.Embed.empty();
  in.textEmpty = project.TextBody.empty();
  in.personalised = ws.content().UpdatePersonalisedFlag();
  in.releaseDirty = project.ReleaseDirty;
  in.emailsDbUse = ws.settings().emails_db_use;
  in.release = project.Release;
  in.sentRelease = project.SentRelease;

  const HeaderFields& header = ws.header();
  in.senderName = header.SenderName;
  in.senderEmail = header.SenderEmail;
  in.recipientName = header.RecipientName;
  in.recipientEmail = header.RecipientEmail;
  in.replyToEmail = header.ReplyToEmail;
  in.subject = header.Subject;
  in.date = header.Date;
  in.unsubscribeMail = header.UnsubscribeMail;
  in.unsubscribeWeb = header.UnsubscribeWeb;

  in.smtpPort = project.Smtp.Port;
  in.smtpTimeout = project.Smtp.Timeout;
  in.smtpServer = project.Smtp.Server;
  in.smtpSender = project.Smtp.Sender;
  in.pauseCount = ws.settings().pause_count;
  return in;
}

}  // namespace

int Workspace::RunChecklist(bool hasHtml) {
  ChecklistPage page(AppFolder(), Lookup("qsCheckTitle"));
  // The inputs go in as a callable and the texts as a lookup; which sections are filled is decided
  // by the bits of settings_.check_list.
  FillChecklist(
      page, settings_.check_list, [this, hasHtml] { return ChecklistInputsOf(*this, hasHtml); },
      [this](std::string_view key) { return Lookup(key); });
  bool hideNextTime = false;
  // In a batch run nothing is shown and the answer is mrOk; otherwise the first observer that
  // answers decides, and with none answering the result is mrOk too.
  const int result =
      BatchRunning ? mrOk : FirstAnswer<std::optional<int>>([&](WorkspaceObserver& observer) {
                              return observer.ShowChecklist(page, hideNextTime);
                            }).value_or(mrOk);
  // The option is recomputed from its old value, the answer and the box, so the choice is kept
  // even when the checklist was not shown.
  settings_.check_list = ChecklistAfterClose(settings_.check_list, result, hideNextTime);
  return result;
}

}  // namespace tess
