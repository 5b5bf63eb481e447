// The complete Internet message, header and body, built from the project's message for one
// recipient (or none), as the lines that are handed to the SMTP client.
//
// Structures, from the outside in:
//   text only                   the text part continues the header
//   text with attachments       multipart/mixed: text part, attachment parts
//   HTML                        [multipart/mixed:] [multipart/related:] multipart/alternative
//                               (text part, HTML part) [, object parts] [, attachment parts]
// The mixed level is there when Attachments is not empty (even when none of its files still
// exists), the related level when Embed is not empty. Every level draws its own boundary.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "compose/mime_encoding.h"
#include "compose/personalisation.h"
#include "compose/project_object.h"
#include "recipients/recipient_record.h"

namespace tess {

// The header lines, in the order they are written.
inline constexpr std::array<std::string_view, 8> kHeaderNames = {
    "From", "To", "Reply-To", "Subject", "Date", "Importance", "X-Mailer", "Mime-Version"};

// Everything a build reads besides the recipient. It does not change from one recipient to the
// next, so a session fills it once.
struct MessageInput {
  // Values of kHeaderNames, in that order, unmerged ("Anne <{Email}>", "{$DATE}").
  std::array<std::string, 8> HeaderValues;
  std::string ExtraHeaderLine;  // written after the eight when not empty
  // Where the recipient unsubscribes, unmerged: an address (with or without "mailto:") and a
  // web address. Either one gives a List-Unsubscribe line; an https web address also gives
  // List-Unsubscribe-Post, which lets mailbox providers unsubscribe in one click.
  std::string UnsubscribeMail;
  std::string UnsubscribeWeb;
  std::string TextBody;  // lines ended by CR LF
  std::string HtmlSource;
  bool UseHtml = true;                   // false builds the text structure whatever the HTML source
  std::vector<std::string> Attachments;  // file paths, read at build time
  std::vector<ProjectObject> Objects;    // every object the HTML refers to, with its bytes
  std::vector<std::string> Embed;        // the references of Objects sent inside the message
  std::string Charset = "UTF-8";         // "UTF-8", "ISO-8859-1" or "ISO-8859-2"
  bool Signature = false;                // append the signatures below
  bool EightBit =
      false;  // bodies whose lines fit 998 octets sent as they are, not quoted-printable
  std::string TextSignature;  // already expanded; not merged
  std::string HtmlSignature;  // already expanded; not merged
  std::string Base;           // the document base the HTML references resolve on
  std::string SmtpSender;     // the envelope sender, for the Message-ID's domain
};

// What personalises a build: the recipient's record (nullptr for none) with the field names of
// its file, and the project's global variables, which MergeFields may add entries to.
struct MergeInput {
  const RecipientRecord* record = nullptr;
  const std::vector<std::string>& fieldNames;
  TGlobalVars& globals;
};

// An attachment that exists but cannot be read: the message cannot be built as the user made it.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Clears lines and fills them with the message, one line per entry without its CR LF (no entry
// holds a CR or LF). Returns the size of the message text, every line followed by CR LF
// (LastMessageSize). Header values are merged, kept on one line and encoded; a "Message-ID"
// line follows the "Date" line (its domain that of the From address, else of SmtpSender, else
// "localhost"). Attachment paths that name no file are skipped; one that cannot be read throws
// EFOpenError, lines being left incomplete. random draws the boundaries and the Message-ID.
int64_t BuildMessage(const MessageInput& input, const MergeInput& merge,
                     std::vector<std::string>& lines, MimeRandom& random = DefaultMimeRandom());

}  // namespace tess
