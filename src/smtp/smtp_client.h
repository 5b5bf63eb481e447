// SmtpClient: the SMTP client. It connects to the configured server, greets it (with optional
// authentication and transport security), and delivers one prepared message to a list of
// recipients in as many transactions as the server needs, reporting per recipient what became
// of it. A server named "simul" (any case) delivers everything without any network traffic.
//
// A recipient must never get the message twice: once the end of the data has left, a
// transaction whose outcome is unknown is never tried again.
//
// Everything runs on the calling thread; every network wait calls Pump after each short poll
// slice and stops with "Operation has been canceled" when Cancelled answers true.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net_socket.h"
#include "smtp/smtp_setup.h"

namespace tess {

// Raised by SmtpClient; what() is a text to show the user as it stands.
class SmtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The states Send gives a recipient.
enum SpamState : int {
  spUnsent = -2,    // every try failed before the server took the message: it never reached it
  spRefused = -1,   // refused by the server (5xx to RCPT TO), or an address that cannot be sent
  spPending = 0,    // not yet handled in a transaction that completed
  spDelivered = 1,  // the server acknowledged the message for this address
  spAccepted = 2,   // accepted by "RCPT TO" in the transaction under way
  spDeferred = 3,   // a transient (4xx) reply: not delivered, to be tried again later
  spUncertain = 4,  // the connection was lost, or timed out, after the end of the data: the
                    // server may have kept the message, so it must not be sent again blindly
};

struct TSpamRecipient {
  TSpamRecipient() = default;
  // A constructor rather than an aggregate, so that {address, state} stays a complete
  // initialisation for the compiler's missing-initializer check.
  TSpamRecipient(std::string address, int state = spPending, std::string reply = {})
      : Address(std::move(address)), State(state), Reply(std::move(reply)) {}

  std::string Address;
  int State = spPending;
  // The server's reply line that refused or deferred it, or the failure that made it
  // uncertain or unsent; empty otherwise.
  std::string Reply;
};
using TSpamRecipients = std::vector<TSpamRecipient>;

// The longest reply line read; a longer one fails the try.
inline constexpr size_t kMaxReplyLine = 64 * 1024;
// The most bytes one reply may take, all its lines together; more fails the try.
inline constexpr size_t kMaxReplySize = 256 * 1024;
// The Reply of a recipient whose address was never offered to the server.
inline constexpr std::string_view kInvalidAddressText = "invalid address";

class SmtpClient {
 public:
  SmtpClient();
  // Writes the transcript to LogFile (replacing it) when LogFile is set.
  ~SmtpClient();
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  int MaxTry = 3;
  std::string Server;  // host, optionally followed by ":" and a port
  uint16_t DefaultPort = kDefaultSmtpPort;
  // Seconds for every single wait; a reply must arrive whole, all its lines, within it.
  int TimeOut = kDefaultSmtpTimeout;
  bool Auth = false;
  std::string UserName;
  std::string Password;
  int Security = ssAuto;  // an SmtpSecurity value
  // A PEM file of certificate authorities trusted besides the system's store.
  std::string CaFile;
  // In ssAuto a password may go in clear to a loopback address (a local relay); tests turn
  // this off to see the refusal a remote host gets.
  bool ClearPasswordToLoopback = true;
  // The transcript file; empty means no transcript.
  std::string LogFile;

  // The display text of a language key ("qsSmtpError"...); when unset the key itself is used.
  std::function<std::string(std::string_view key)> Texts;
  // Lets pending window events run during waits and after each transaction.
  std::function<void()> Pump;
  // Asked during every wait; true cancels the operation under way.
  std::function<bool()> Cancelled;
  // Every line sent (sent = true) and received, as it goes; credentials are shown masked.
  std::function<void(std::string_view line, bool sent)> OnLine;
  // Called just before the message data goes out, with the recipients of the transaction:
  // those in spAccepted are in flight from now on. A session journals them here.
  std::function<void(const TSpamRecipients&)> BeforeData;
  // Called at the end of every transaction, whatever its result (also a failed one, after
  // the accepted recipients went back to spPending), before the next transaction starts.
  std::function<void(const TSpamRecipients&)> AfterTransaction;

  // Server is setup.Server alone when setup.Port is 25 or 0, otherwise Server + ":" + Port;
  // the sender, time-out, authentication and security come from setup.
  void Setup(const SmtpSettings& setup);
  // Connects and greets (EHLO, HELO for a server that refuses it). Raises SmtpError (the
  // qsSmtpOpenError or qsSmtpAuthError text, a network text, or a security refusal) with the
  // connection closed. With authentication the mechanism is one the server offers: LOGIN, else
  // PLAIN, else LOGIN when it lists none.
  void Open();
  // Says goodbye and closes; never raises.
  void Close() noexcept;
  // Delivers message (sent as it stands apart from dot-stuffing, followed by an empty line and
  // the "." line) to recipients, opening the connection when it is not open.
  //
  // Every recipient starts in spPending with an empty Reply. A non-empty sender that
  // IsSendableAddress refuses raises SmtpError at once, nothing sent, every recipient in
  // spUnsent. An address IsSendableAddress refuses is never offered: spRefused, Reply
  // kInvalidAddressText. Then transactions run one after the other while a recipient is
  // pending; each one that does not fail settles at least one of them:
  //  - MAIL FROM, with BODY=8BITMIME when message holds bytes above 127: the transaction fails
  //    at once, nothing sent, when the server did not offer 8BITMIME. A 4xx reply defers every
  //    pending recipient; anything but 250 fails.
  //  - RCPT TO: 2xx accepts; 452 or 552 once someone was accepted stops the recipients there,
  //    that one and the rest left pending for the next transaction; another 4xx (or 452 with
  //    nobody accepted) defers; anything else refuses. Nobody accepted: RSET, and it ends.
  //  - DATA: a 4xx reply defers the accepted (then RSET); anything but 354 fails.
  //  - BeforeData, then the data. The reply to its end: 2xx delivers the accepted, 4xx defers
  //    them, 5xx fails. No reply at all (connection lost, time-out, cancel) or one without a
  //    valid code makes them spUncertain, Reply the failure's text: the connection is closed
  //    and the transaction ends without failing; they are never offered again.
  //  - A 421 reply to any of these (the server closes the channel) defers every recipient
  //    accepted or still pending, and the connection is closed.
  // Refused and deferred recipients get the (last) reply line as Reply. A transaction fails on a
  // network error before the end of the data has been handed over, on a time-out before then,
  // or on a refusal above: the connection is closed, the accepted recipients go back to
  // spPending and the next transaction starts on a new connection. AfterTransaction runs at the
  // end of each transaction, failed or not. After MaxTry failures in one call (at once when
  // MaxTry <= 0), every recipient still pending becomes spUnsent with the last failure's text
  // as Reply, and SmtpError raises that text; so does kCanceledText once Cancelled answers
  // true between transactions, no new transaction starting then. The recipients settled before
  // keep their states. Otherwise every recipient ends in spDelivered, spRefused, spDeferred or
  // spUncertain.
  //
  // In simulation every pending recipient is accepted (BeforeData), then delivered
  // (AfterTransaction). An exception from a callback leaves Send as it is, with the
  // connection closed and the accepted recipients back in spPending.
  void Send(TSpamRecipients& recipients, std::string_view message);

  const std::string& SenderAddress() const { return sender_; }
  const std::string& LastReply() const { return lastReply_; }
  bool Connected() const { return socket_.Connected(); }
  bool Secure() const { return socket_.Secure(); }
  // Whether 8-bit message data may go out: in simulation, or when the open connection's
  // server listed 8BITMIME in its EHLO reply.
  bool Offers8BitMime() const { return IsSimulation() || (socket_.Connected() && eightBitMime_); }
  // The transcript gathered while LogFile is set, one line each.
  const std::vector<std::string>& Transcript() const { return transcript_; }

 private:
  bool IsSimulation() const;
  std::string Text(std::string_view key) const;
  [[noreturn]] void Refuse(const std::string& text);
  void Note(std::string_view line, bool sent);
  void SendLine(std::string_view text, bool secret = false);
  int ReadReply();
  int Command(std::string_view text, bool secret = false);
  bool Greet();
  void AuthenticateLogin();
  void AuthenticatePlain();
  void Transaction(TSpamRecipients& recipients, std::string_view message);
  void Exchange(TSpamRecipients& recipients, std::string_view message);
  void Reset();
  void Notify(const std::function<void(const TSpamRecipients&)>& callback,
              const TSpamRecipients& recipients);

  NetSocket socket_;
  std::string sender_;
  std::string lastCommand_;
  std::string lastReply_;
  std::vector<std::string> replyLines_;  // the lines of the last reply (capabilities)
  bool eightBitMime_ = false;            // the server listed 8BITMIME
  int code_ = 0;
  std::vector<std::string> transcript_;
};

// Every line of message that begins with "." gets one more "." in front, so that no line of
// the message can end the data.
std::string DotStuffed(std::string_view message);

// The reply code of a line: the number its first three characters form, -1 when they do not.
int ReplyCode(std::string_view line);

}  // namespace tess
