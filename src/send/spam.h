// TSPAM: the SMTP client. It connects to the configured server, greets it (with optional
// authentication and transport security), and delivers one prepared message to a list of
// recipients in one transaction, retrying a failed transaction MaxTry times and reporting per
// recipient whether the server took the message. A server named "simul" (any case) delivers
// everything without any network traffic.
//
// Everything runs on the calling thread; every network wait calls Pump after each short poll
// slice and stops with "Operation has been canceled" when Cancelled answers true.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net_socket.h"
#include "send/smtp_setup.h"

namespace tess {

// Raised by TSPAM; what() is a text to show the user as it stands.
class ESpamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The states Send gives a recipient.
enum SpamState : int {
  spRefused = -1,   // refused by "RCPT TO", or not delivered when every try is spent
  spPending = 0,    // not yet handled in a transaction that completed
  spDelivered = 1,  // the server acknowledged the message for this address
  spAccepted = 2,   // accepted by "RCPT TO" in the transaction under way
};

struct TSpamRecipient {
  std::string Address;
  int State = spPending;
};
using TSpamRecipients = std::vector<TSpamRecipient>;

// The longest reply line read; a longer one fails the try.
inline constexpr size_t kMaxReplyLine = 64 * 1024;

class TSPAM {
 public:
  TSPAM();
  // Writes the transcript to LogFile (replacing it) when LogFile is set.
  ~TSPAM();
  TSPAM(const TSPAM&) = delete;
  TSPAM& operator=(const TSPAM&) = delete;

  int MaxTry = 3;
  std::string Server;  // host, optionally followed by ":" and a port
  uint16_t DefaultPort = kDefaultSmtpPort;
  int TimeOut = kDefaultSmtpTimeout;  // seconds, for every single wait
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

  // Server is setup.Server alone when setup.Port is 25 or 0, otherwise Server + ":" + Port;
  // the sender, time-out, authentication and security come from setup.
  void Setup(const TSmtpSetup& setup);
  // Connects and greets. Raises ESpamError (the qsSmtpOpenError or qsSmtpAuthError text, a
  // network text, or a security refusal) with the connection closed.
  void Open();
  // Says goodbye and closes; never raises.
  void Close() noexcept;
  // Delivers message (sent as it stands apart from dot-stuffing, followed by an empty line and
  // the "." line) to recipients. On return every state is spDelivered or spRefused. Raises
  // ESpamError with the last failure's text when no try succeeded.
  void Send(TSpamRecipients& recipients, std::string_view message);

  const std::string& SenderAddress() const { return sender_; }
  const std::string& LastReply() const { return lastReply_; }
  bool Connected() const { return socket_.Connected(); }
  bool Secure() const { return socket_.Secure(); }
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
  void Authenticate();
  void AuthenticateLogin();
  void AuthenticatePlain();
  void Transaction(TSpamRecipients& recipients, std::string_view message);

  NetSocket socket_;
  std::string sender_;
  std::string lastCommand_;
  std::string lastReply_;
  std::vector<std::string> replyLines_;  // the lines of the last reply (capabilities)
  int code_ = 0;
  std::vector<std::string> transcript_;
};

// Every line of message that begins with "." gets one more "." in front, so that no line of
// the message can end the data.
std::string DotStuffed(std::string_view message);

// The reply code of a line: the number its first three characters form, -1 when they do not.
int ReplyCode(std::string_view line);

}  // namespace tess
