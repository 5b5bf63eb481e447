// The message content of the Workspace: the HTML version and its objects, the attachments, and
// the message built from them (for a recipient, a preview or the size the status bar shows).
// Every change goes through ContentChanged, which marks the project changed and rebuilds the
// message for its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compose/html_objects.h"
#include "compose/mime_builder.h"
#include "smtp/smtp_client.h"

namespace tess {

class Workspace;

class MessageContent {
 public:
  MessageContent(Workspace& workspace, ObjectFetcher* fetcher);
  MessageContent(const MessageContent&) = delete;
  MessageContent& operator=(const MessageContent&) = delete;

  // A project was created or opened: its attachments are listed afresh; a new one has no page
  // background yet.
  void ListAttachments();
  void ClearBackground() { background_ = PageBackground(); }
  // Keeps the size of a message built elsewhere (a session) as LastMessageSize.
  void KeepMessageSize(int64_t size) { last_message_size_ = size; }
  // Whether the HTML version holds frames (brings its objects in step on the way).
  bool FramesIn();
  // A header field, the text or the HTML changed: the GUI calls it 2,000 ms after the last
  // edit, the command line at once.
  void ContentChanged();
  // Where web objects are fetched (the download window); nullptr: a web object fails to load.
  // By default the Workspace's own web fetcher.
  ObjectFetcher* objectFetcher() const { return fetcher_; }
  void SetObjectFetcher(ObjectFetcher* fetcher) { fetcher_ = fetcher; }

  // --- HTML version and its objects ----------------------------------------------------------
  // Brings the objects in step with the HTML source (references made absolute, BASE removed,
  // new objects loaded and embedded, unused ones dropped); warns "qsFrames" for frames.
  void AnalyseHtml();
  // Replaces the HTML version by the page at a local path or web address; false for any other
  // kind of location.
  bool LoadHtml(const std::string& location);
  void ClearHtml();
  // The objects page: "Inclure tous", "Inclure aucun", switching the web object of one row, and
  // the preview's two items for the image under the pointer.
  void EmbedAllObjects();
  void EmbedNoObjects();
  bool SwitchEmbed(int index);
  bool AddImageToEmbed(std::string_view src);
  bool RemoveImageFromEmbed(std::string_view src);
  const PageBackground& Background() const { return background_; }
  // The attachments page, with the file sizes it shows.
  AttachmentList& Attachments() { return attachments_; }
  void AddAttachment(const std::string& file);
  void RemoveAttachmentRow(int row);

  // --- The message -------------------------------------------------------------------------
  // Everything a build reads besides the recipient, the header lines rebuilt from the header
  // fields first. A session takes it once. Throws EConvertError for a damaged signature text.
  MessageInput MessageInputFor(bool useHtml, const std::string& extraHeaderLine);
  // Whether the bodies may go out 8-bit through client: the setting asks for it and the server,
  // connected to now when it is not yet, lists 8BITMIME. A server that cannot be reached gets
  // quoted-printable; the send that follows meets the failure itself.
  bool EightBitThrough(SmtpClient& client);
  // Builds the message for record (nullptr: as written) into lines; returns its size and keeps
  // it as LastMessageSize. An attachment that cannot be read throws EFOpenError.
  int64_t BuildMessage(std::vector<std::string>& lines, bool useHtml,
                       const std::string& extraHeaderLine, const RecipientRecord* record);
  int64_t LastMessageSize() const { return last_message_size_; }
  // "qsMsgSize" with the last size, for the status bar.
  std::string MessageSizeText();
  // The previews: the message with its HTML ("preview.eml"), with its text part only (also
  // "preview.eml"), or as a web archive ("preview.mhtml"), written in AppFolder() and handed to
  // the desktop when open is set. Returns the file; a failed write throws std::runtime_error.
  enum class Preview { kMailReader, kTextOnly, kBrowser };
  std::string SavePreview(Preview kind, bool open);

  // Whether the message depends on the recipient (IsPersonalised), stored for the sends.
  bool PersonalisedFlag() const { return personalised_; }
  bool UpdatePersonalisedFlag();

 private:
  HtmlDocument Document();
  void AfterAnalysis(const HtmlAnalysis& analysis);

  Workspace& ws_;
  ObjectFetcher* fetcher_;
  PageBackground background_;
  AttachmentList attachments_;
  int64_t last_message_size_ = 0;
  bool personalised_ = false;
};

}  // namespace tess
