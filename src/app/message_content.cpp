// The message content of the Workspace: the HTML version and its objects, the attachments, and
// the message built from them for a recipient, a preview or the status bar's size.
#include "app/message_content.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include "app/workspace.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "util/format.h"
#include "util/text_tools.h"

namespace tess {

MessageContent::MessageContent(Workspace& workspace, ObjectFetcher* fetcher)
    : ws_(workspace), fetcher_(fetcher) {}

// The list takes the project's paths; AddAttachment and RemoveAttachmentRow write its paths back
// to the project after every edit.
void MessageContent::ListAttachments() { attachments_.SetPaths(ws_.project().Attachments); }

// Runs a full analysis of the current document, so its objects are brought in step as a side
// effect; only the frames flag is returned.
bool MessageContent::FramesIn() {
  HtmlDocument document = Document();
  return tess::AnalyseHtml(document, fetcher_).FramesMet;
}

void MessageContent::ContentChanged() {
  // The message is built once, for its size; a message that cannot be built now (an
  // attachment that cannot be read) keeps the last size and says so when it is sent.
  try {
    std::vector<std::string> lines;
    // Built with HTML and no recipient; BuildMessage stores the size in last_message_size_, and a
    // throw leaves the previous size there.
    BuildMessage(lines, true, "", nullptr);
  } catch (const std::exception&) {
  }
  // The display, dirty flag and ReleaseDirty are set even when the build above threw.
  ws_.TellDisplayChanged();
  ws_.SetDirtyProject();
  ws_.project().ReleaseDirty = true;
}

// Gathers the project's HTML source, address, base, objects and embed flags with this object's
// page background for the HTML functions.
HtmlDocument MessageContent::Document() {
  return HtmlDocument{ws_.project().HtmlSource, ws_.project().Url,   ws_.project().Base,
                      ws_.project().Objects,    ws_.project().Embed, background_};
}

void MessageContent::AfterAnalysis(const HtmlAnalysis& analysis) {
  // The frames warning is shown before ContentChanged marks the project changed.
  if (analysis.FramesMet) ws_.MessageDialog(ws_.Lookup("qsFrames"), "Attention", mbOK);
  ContentChanged();
}

void MessageContent::AnalyseHtml() {
  HtmlDocument document = Document();
  AfterAnalysis(tess::AnalyseHtml(document, fetcher_));
}

bool MessageContent::LoadHtml(const std::string& location) {
  HtmlDocument document = Document();
  const std::optional<HtmlAnalysis> analysis = tess::LoadHtml(document, location, fetcher_);
  // An empty result is a location that was neither a local path nor a web address; ContentChanged
  // is then not called.
  if (!analysis) return false;
  AfterAnalysis(*analysis);
  return true;
}

void MessageContent::ClearHtml() {
  HtmlDocument document = Document();
  tess::ClearHtml(document);
  ContentChanged();
}

void MessageContent::EmbedAllObjects() {
  EmbedAllWebObjects(ws_.project().Objects, ws_.project().Embed);
  ContentChanged();
}

void MessageContent::EmbedNoObjects() {
  EmbedNoWebObjects(ws_.project().Embed);
  ContentChanged();
}

bool MessageContent::SwitchEmbed(int index) {
  // Only a switch the HTML code accepts reaches ContentChanged; a rejected index returns false
  // without it.
  if (!tess::SwitchEmbed(ws_.project().Objects, ws_.project().Embed, index)) return false;
  ContentChanged();
  return true;
}

bool MessageContent::AddImageToEmbed(std::string_view src) {
  if (!tess::AddImageToEmbed(ws_.project().Objects, ws_.project().Embed, src, ws_.project().Base))
    return false;
  ContentChanged();
  return true;
}

bool MessageContent::RemoveImageFromEmbed(std::string_view src) {
  if (!tess::RemoveImageFromEmbed(ws_.project().Embed, src, ws_.project().Base)) return false;
  ContentChanged();
  return true;
}

void MessageContent::AddAttachment(const std::string& file) {
  attachments_.Add(file);
  ws_.project().Attachments = attachments_.Paths();
  ContentChanged();
}

void MessageContent::RemoveAttachmentRow(int row) {
  attachments_.RemoveRow(row);
  ws_.project().Attachments = attachments_.Paths();
  ContentChanged();
}

bool MessageContent::UpdatePersonalisedFlag() {
  // Header lines are rebuilt first so that the header values read below follow the current sender
  // and reply-to settings.
  RebuildHeaderLines(ws_.project(), ws_.header(), ws_.settings().sender, ws_.settings().reply_to);
  std::vector<std::string> values;
  // The values go in header-name order, then the two unsubscribe fields; the last argument says
  // whether an HTML part exists, and a source of only blanks counts as none.
  for (std::string_view name : kHeaderNames) values.push_back(ws_.project().HeaderValue(name));
  values.push_back(ws_.project().UnsubscribeMail);
  values.push_back(ws_.project().UnsubscribeWeb);
  personalised_ = IsPersonalised(values, ws_.project().TextBody, ws_.project().HtmlSource,
                                 !Trim(ws_.project().HtmlSource).empty());
  return personalised_;
}

bool MessageContent::EightBitThrough(SmtpClient& client) {
  // With the 8-bit option off, the connection is not touched at all.
  if (!ws_.HasSetupOption(soEightBit)) return false;
  try {
    if (!client.Connected()) client.Open();
  } catch (const SmtpError&) {
    return false;
  }
  return client.Offers8BitMime();
}

MessageInput MessageContent::MessageInputFor(bool useHtml, const std::string& extraHeaderLine) {
  RebuildHeaderLines(ws_.project(), ws_.header(), ws_.settings().sender, ws_.settings().reply_to);
  MessageInput input;
  for (size_t i = 0; i < kHeaderNames.size(); ++i) {
    input.HeaderValues[i] = ws_.project().HeaderValue(kHeaderNames[i]);
  }
  input.ExtraHeaderLine = extraHeaderLine;
  input.UnsubscribeMail = ws_.project().UnsubscribeMail;
  input.UnsubscribeWeb = ws_.project().UnsubscribeWeb;
  input.TextBody = ws_.project().TextBody;
  input.HtmlSource = ws_.project().HtmlSource;
  input.UseHtml = useHtml;
  input.Attachments = ws_.project().Attachments;
  input.Objects = ws_.project().Objects;
  input.Embed = ws_.project().Embed;
  // An empty project charset falls back to UTF-8.
  input.Charset = ws_.project().Charset.empty() ? "UTF-8" : ws_.project().Charset;
  input.Signature = ws_.HasSetupOption(soSignature);
  input.EightBit = ws_.HasSetupOption(soEightBit);
  // The signature texts are read and their URL keys expanded only when the signature option is on;
  // otherwise they are left as a new MessageInput holds them.
  if (input.Signature) {
    input.TextSignature = ws_.texts().ExpandUrlKeys(ws_.texts().ReadScrambled("AdsText"));
    input.HtmlSignature = ws_.texts().ExpandUrlKeys(ws_.texts().ReadScrambled("AdsHtml"));
  }
  input.Base = ws_.project().Base;
  input.SmtpSender = ws_.project().Smtp.Sender;
  return input;
}

int64_t MessageContent::BuildMessage(std::vector<std::string>& lines, bool useHtml,
                                     const std::string& extraHeaderLine,
                                     const RecipientRecord* record) {
  const MessageInput input = MessageInputFor(useHtml, extraHeaderLine);
  // The merge pairs the record (nullptr keeps the placeholders as written) with the recipients
  // file's field names and the project's global variables.
  const MergeInput merge{record, ws_.recipients().FieldNames(), ws_.project().GlobalVars};
  last_message_size_ = tess::BuildMessage(input, merge, lines);
  return last_message_size_;
}

std::string MessageContent::MessageSizeText() {
  return Format(ws_.Lookup("qsMsgSize"), {last_message_size_});
}

std::string MessageContent::SavePreview(Preview kind, bool open) {
  std::vector<std::string> lines;
  BuildMessage(lines, kind != Preview::kTextOnly, "", nullptr);
  std::string text;
  // The last size, just set by the build above, sizes the buffer; each line then gets CRLF as a
  // mail file expects.
  text.reserve(static_cast<size_t>(last_message_size_));
  for (const std::string& line : lines) text.append(line).append("\r\n");
  // The mail-reader and text-only previews share "preview.eml", so each overwrites the other.
  const std::string file =
      AppFolder() + (kind == Preview::kBrowser ? "preview.mhtml" : "preview.eml");
  // A failed write throws before the desktop is asked to open anything.
  if (!WriteFileAtomically(file, text)) throw std::runtime_error("cannot write " + file);
  if (open) OpenWithDesktop(file);
  return file;
}

}  // namespace tess
