#include "smtp/smtp_client.h"

#include <algorithm>
#include <exception>

#include "platform/files.h"
#include "util/email_address.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::string_view kSimulServer = "simul";
constexpr std::string_view kSuppressedBody = "Suppressing the message body";
constexpr std::string_view kHiddenCredentials = "(credentials hidden)";
// Replies of more lines than this keep only their last line beyond it: enough for any list of
// extensions, and a server cannot make the client hoard memory.
constexpr size_t kMaxKeptReplyLines = 256;
// Prompts answered before the exchange is given up ("*" cancels it).
constexpr int kMaxLoginPrompts = 4;

// What a callback raised, carried through the transaction's clean-up untouched: it is the
// caller's own failure, not one of the server's to retry.
struct CallbackError {
  std::exception_ptr error;
};

void Settle(TSpamRecipients& recipients, int from, int to, const std::string& reply) {
  for (TSpamRecipient& r : recipients) {
    if (r.State != from) continue;
    r.State = to;
    r.Reply = reply;
  }
}

bool AnyPending(const TSpamRecipients& recipients) {
  return std::any_of(recipients.begin(), recipients.end(),
                     [](const TSpamRecipient& r) { return r.State == spPending; });
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64Alphabet[(v >> shift) & 63];
  }
  if (size_t rest = bytes.size() - i; rest > 0) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (rest == 2) v |= uint8_t(bytes[i + 1]) << 8;
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Characters outside the alphabet (padding, spaces) are skipped, as lenient readers do.
std::string FromBase64(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const char* at = std::find(kBase64Alphabet, kBase64Alphabet + 64, c);
    if (at == kBase64Alphabet + 64 || c == '\0') continue;
    bits = (bits << 6) | static_cast<uint32_t>(at - kBase64Alphabet);
    if (++count == 4) {
      out += char((bits >> 16) & 0xFF);
      out += char((bits >> 8) & 0xFF);
      out += char(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count == 2) out += char((bits >> 4) & 0xFF);
  if (count == 3) {
    out += char((bits >> 10) & 0xFF);
    out += char((bits >> 2) & 0xFF);
  }
  return out;
}

bool HasEightBitBytes(std::string_view message) {
  return std::any_of(message.begin(), message.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

struct Extensions {
  bool startTls = false;
  bool login = false;
  bool plain = false;
  bool eightBitMime = false;
};

// Reads the EHLO reply: "250-STARTTLS", "250-8BITMIME", "250-AUTH PLAIN LOGIN", "250-AUTH=LOGIN"...
Extensions ExtensionsOf(const std::vector<std::string>& lines) {
  Extensions found;
  for (const std::string& line : lines) {
    if (line.size() < 4) continue;
    std::string words = UpperAscii(std::string_view(line).substr(4));
    for (char& c : words) {
      if (c == '=') c = ' ';
    }
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < words.size()) {
      size_t end = words.find(' ', at);
      if (end == std::string::npos) end = words.size();
      if (end > at) tokens.push_back(std::string_view(words).substr(at, end - at));
      at = end + 1;
    }
    if (tokens.empty()) continue;
    if (tokens[0] == "STARTTLS") found.startTls = true;
    if (tokens[0] == "8BITMIME") found.eightBitMime = true;
    if (tokens[0] != "AUTH") continue;
    for (std::string_view mechanism : tokens) {
      if (mechanism == "LOGIN") found.login = true;
      if (mechanism == "PLAIN") found.plain = true;
    }
  }
  return found;
}

// What the server meant by a 334 prompt: "Username:", but also "User Name" or "Password" with
// a trailing zero byte.
std::string PromptOf(std::string_view line) {
  if (line.size() <= 4) return {};
  std::string prompt = FromBase64(line.substr(4));
  while (!prompt.empty() && (prompt.back() == '\0' || prompt.back() == ' ')) prompt.pop_back();
  return prompt;
}

}  // namespace

std::string DotStuffed(std::string_view message) {
  std::string out;
  out.reserve(message.size() + message.size() / 64 + 8);
  size_t start = 0;
  while (start < message.size()) {
    size_t end = message.find('\n', start);
    end = end == std::string_view::npos ? message.size() : end + 1;
    if (message[start] == '.') out += '.';
    out.append(message, start, end - start);
    start = end;
  }
  return out;
}

int ReplyCode(std::string_view line) {
  std::string_view head = line.substr(0, 3);
  if (head.empty()) return -1;
  int value = 0;
  for (char c : head) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

SmtpClient::SmtpClient() = default;

SmtpClient::~SmtpClient() {
  socket_.Close();
  if (LogFile.empty()) return;
  std::string text;
  for (const std::string& line : transcript_) text.append(line).append("\n");
  WriteFileAtomically(LogFile, text);
}

void SmtpClient::Setup(const SmtpSettings& setup) {
  Server = setup.Server;
  if (setup.Port != 25 && setup.Port != 0) Server += ":" + std::to_string(setup.Port);
  sender_ = setup.Sender;
  TimeOut = setup.Timeout;
  Auth = setup.Auth;
  UserName = setup.Username;
  Password = setup.Password;
  Security = setup.Security;
}

bool SmtpClient::IsSimulation() const { return SameTextNoCase(Server, kSimulServer); }

std::string SmtpClient::Text(std::string_view key) const {
  return Texts ? Texts(key) : std::string(key);
}

void SmtpClient::Refuse(const std::string& text) {
  Close();
  throw SmtpError(text);
}

void SmtpClient::Note(std::string_view line, bool sent) {
  if (OnLine) OnLine(line, sent);
  if (!LogFile.empty()) transcript_.emplace_back(line);
}

void SmtpClient::SendLine(std::string_view text, bool secret) {
  lastCommand_.assign(text);
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes.append(text).append("\r\n");
  socket_.SendBytes(bytes);
  Note(secret ? kHiddenCredentials : text, true);
}

int SmtpClient::ReadReply() {
  // One deadline and one size for the whole reply: a server that writes continuation lines
  // without end must not hold the client, each line restarting the wait.
  const NetSocket::Clock::time_point deadline = socket_.StepDeadline();
  std::string line = socket_.ReadLine(kMaxReplyLine, deadline);
  Note(line, false);
  int code = ReplyCode(line);
  replyLines_.clear();
  replyLines_.push_back(line);
  size_t size = line.size() + 2;
  if (code > 0 && line.size() >= 4 && line[3] == '-') {
    for (;;) {
      std::optional<std::string> next = socket_.ReadLineOrEnd(kMaxReplyLine, deadline);
      if (!next) break;
      size += next->size() + 2;
      if (size > kMaxReplySize) {
        socket_.Close();
        throw NetError("The server sent a reply longer than " + std::to_string(kMaxReplySize) +
                       " bytes: it does not behave as an SMTP server should.");
      }
      Note(*next, false);
      if (replyLines_.size() >= kMaxKeptReplyLines) replyLines_.pop_back();
      replyLines_.push_back(*next);
      line = std::move(*next);
      // A last line of the code alone is accepted too, as mail servers write it.
      if (ReplyCode(line) == code && (line.size() == 3 || line[3] == ' ')) break;
    }
  }
  lastReply_ = std::move(line);
  code_ = code;
  return code;
}

int SmtpClient::Command(std::string_view text, bool secret) {
  SendLine(text, secret);
  code_ = 0;
  return ReadReply();
}

void SmtpClient::Open() {
  if (IsSimulation()) return;
  socket_.Close();
  eightBitMime_ = false;
  socket_.SetPump(Pump);
  socket_.SetCancel(Cancelled);
  socket_.SetTimeout(TimeOut);
  try {
    // Implicit TLS has a port of its own ("submissions", 465).
    if (Security == ssTls) {
      socket_.Prepare(Server, "submissions", 465);
    } else {
      socket_.Prepare(Server, "smtp", DefaultPort);
    }
    code_ = 0;
    socket_.Connect();
    if (Security == ssTls) socket_.StartTls(TlsOptions{CaFile});
    if (Greet() || code_ == 250) return;
  } catch (const NetError& error) {
    Refuse(error.what());
  }
  Refuse(Text("qsSmtpOpenError"));
}

// True when the greeting ended with authentication done; false leaves the verdict to the
// last reply code (250 is a success).
bool SmtpClient::Greet() {
  int code = ReadReply();
  if (code != 220) return false;
  code = Command("EHLO " + socket_.LocalName());
  if (code != 250) code = Command("EHLO");
  if (code != 250) {
    // A server without the extensions: no encryption, no 8-bit bodies.
    if (Security == ssStartTls) Refuse("The server does not offer encryption (STARTTLS).");
    code = Command("HELO " + socket_.LocalName());
    if (code != 250) Command("HELO");
    return false;
  }
  Extensions offered = ExtensionsOf(replyLines_);
  eightBitMime_ = offered.eightBitMime;
  if ((Security == ssAuto || Security == ssStartTls) && !socket_.Secure()) {
    if (offered.startTls) {
      if (Command("STARTTLS") != 220) {
        Refuse("The server refused to start encryption (STARTTLS): " + lastReply_);
      }
      socket_.StartTls(TlsOptions{CaFile});
      if (Command("EHLO " + socket_.LocalName()) != 250) return false;
      offered = ExtensionsOf(replyLines_);
      eightBitMime_ = offered.eightBitMime;
    } else if (Security == ssStartTls) {
      Refuse("The server does not offer encryption (STARTTLS).");
    }
  }
  if (!Auth) return false;
  if (!socket_.Secure() && Security != ssNone &&
      !(ClearPasswordToLoopback && socket_.PeerIsLoopback())) {
    Refuse(
        "The server does not offer encryption (STARTTLS), so the password was not sent: "
        "choose \"no encryption\" in the SMTP settings only if the network is trusted.");
  }
  // LOGIN first, as the older and the more widely offered; a server that lists nothing may
  // still know it.
  if (offered.plain && !offered.login) {
    AuthenticatePlain();
  } else {
    AuthenticateLogin();
  }
  return true;
}

void SmtpClient::AuthenticateLogin() {
  int code = Command("AUTH LOGIN");
  int position = 0;
  while (code == 334) {
    code_ = 0;
    std::string prompt = PromptOf(lastReply_);
    ++position;
    if (position > kMaxLoginPrompts) break;
    // A prompt not recognised is answered by its place: first the name, then the password.
    if (SameTextNoCase(prompt, "username:") ||
        (!SameTextNoCase(prompt, "password:") && position == 1)) {
      code = Command(Base64(UserName), true);
    } else if (SameTextNoCase(prompt, "password:") || position == 2) {
      code = Command(Base64(Password), true);
    } else {
      code = Command("*");
    }
  }
  if (code < 200 || code >= 300) Refuse(Text("qsSmtpAuthError"));
}

void SmtpClient::AuthenticatePlain() {
  std::string credentials;
  credentials.append(1, '\0').append(UserName).append(1, '\0').append(Password);
  int code = Command("AUTH PLAIN " + Base64(credentials), true);
  if (code == 334) code = Command(Base64(credentials), true);
  if (code < 200 || code >= 300) Refuse(Text("qsSmtpAuthError"));
}

void SmtpClient::Close() noexcept {
  if (IsSimulation()) return;
  try {
    if (Pump) Pump();
    if (socket_.Connected() && !socket_.ClosedByPeer()) Command("QUIT");
  } catch (...) {
    // Close runs during clean-up: a server that is gone is no error here.
  }
  socket_.Close();
}

void SmtpClient::Notify(const std::function<void(const TSpamRecipients&)>& callback,
                        const TSpamRecipients& recipients) {
  if (!callback) return;
  try {
    callback(recipients);
  } catch (...) {
    throw CallbackError{std::current_exception()};
  }
}

// A failed RSET leaves the server in a state not known: the next transaction starts afresh.
void SmtpClient::Reset() {
  try {
    if (Command("RSET") == 250) return;
  } catch (const NetError&) {
  }
  Close();
}

void SmtpClient::Transaction(TSpamRecipients& recipients, std::string_view message) {
  try {
    Exchange(recipients, message);
  } catch (const CallbackError&) {
    Settle(recipients, spAccepted, spPending, {});
    // Perhaps in the middle of the data, where a QUIT would pass for message text.
    socket_.Close();
    throw;
  } catch (...) {
    Settle(recipients, spAccepted, spPending, {});
    Close();
    Notify(AfterTransaction, recipients);
    throw;
  }
  Notify(AfterTransaction, recipients);
  if (Pump) Pump();
}

void SmtpClient::Exchange(TSpamRecipients& recipients, std::string_view message) {
  if (IsSimulation()) {
    Settle(recipients, spPending, spAccepted, {});
    Notify(BeforeData, recipients);
    Settle(recipients, spAccepted, spDelivered, {});
    return;
  }
  if (!socket_.Connected() || socket_.ClosedByPeer()) Open();
  // 421 may answer any command: the server is closing the channel, whatever the recipient.
  auto closing = [&](int code) {
    if (code != 421) return false;
    Settle(recipients, spAccepted, spDeferred, lastReply_);
    Settle(recipients, spPending, spDeferred, lastReply_);
    socket_.Close();
    return true;
  };

  std::string mail = sender_.empty() ? std::string("MAIL") : "MAIL FROM:<" + sender_ + ">";
  if (HasEightBitBytes(message)) {
    // RFC 6152: 8-bit data only to a server that declared it takes them, and said so.
    if (!eightBitMime_) {
      throw SmtpError(
          "The server does not accept 8-bit messages (8BITMIME): send them "
          "quoted-printable (8-bit setting off).");
    }
    mail += " BODY=8BITMIME";
  }
  int code = Command(mail);
  if (closing(code)) return;
  if (code >= 400 && code < 500) {
    Settle(recipients, spPending, spDeferred, lastReply_);
    return;
  }
  if (code != 250) throw SmtpError(Text("qsSmtpError"));

  bool anyAccepted = false;
  for (TSpamRecipient& r : recipients) {
    if (r.State != spPending) continue;
    code = Command("RCPT TO:<" + r.Address + ">");
    if (closing(code)) return;
    if (code >= 200 && code < 300) {
      r.State = spAccepted;
      anyAccepted = true;
    } else if ((code == 452 || code == 552) && anyAccepted) {
      // Too many recipients for one transaction (RFC 5321, 4.5.3.1.10): the rest go in the
      // next one.
      break;
    } else {
      r.State = code >= 400 && code < 500 ? spDeferred : spRefused;
      r.Reply = lastReply_;
    }
  }
  if (!anyAccepted) {
    Reset();
    return;
  }

  code = Command("DATA");
  if (closing(code)) return;
  if (code >= 400 && code < 500) {
    Settle(recipients, spAccepted, spDeferred, lastReply_);
    Reset();
    return;
  }
  if (code != 354) throw SmtpError(Text("qsSmtpError"));
  Notify(BeforeData, recipients);
  // One write for the body, its empty line and the end mark: should it fail, the end mark has
  // not left and the server drops the transaction, so trying again is safe.
  std::string data = DotStuffed(message);
  data.append("\r\n.\r\n");
  socket_.SendBytes(data);
  lastCommand_ = ".";
  Note(kSuppressedBody, true);
  Note("", true);
  Note(".", true);

  // From here the server may have kept the message: whatever goes wrong, it is not sent again.
  code_ = 0;
  std::string lost;
  try {
    code = ReadReply();
  } catch (const NetError& error) {
    lost = error.what();
  }
  if (lost.empty()) {
    if (closing(code)) return;
    if (code >= 200 && code < 300) {
      Settle(recipients, spAccepted, spDelivered, {});
      return;
    }
    if (code >= 400 && code < 500) {
      Settle(recipients, spAccepted, spDeferred, lastReply_);
      return;
    }
    if (code >= 500 && code < 600) throw SmtpError(Text("qsSmtpError"));
    lost = "The server's reply to the end of the message was not understood: " + lastReply_;
  }
  Settle(recipients, spAccepted, spUncertain, lost);
  socket_.Close();
}

void SmtpClient::Send(TSpamRecipients& recipients, std::string_view message) {
  for (TSpamRecipient& r : recipients) {
    r.State = spPending;
    r.Reply.clear();
  }
  auto giveUp = [&recipients](const std::string& text) {
    Settle(recipients, spPending, spUnsent, text);
    throw SmtpError(text);
  };
  if (!sender_.empty() && !IsSendableAddress(sender_)) {
    giveUp("The sender address cannot be used in a mail command: check it in the SMTP settings.");
  }
  for (TSpamRecipient& r : recipients) {
    if (IsSendableAddress(r.Address)) continue;
    r.State = spRefused;
    r.Reply = kInvalidAddressText;
  }
  int failures = 0;
  std::string lastError = "Nothing was sent: the number of tries allowed is 0.";
  while (AnyPending(recipients)) {
    if (failures >= MaxTry) giveUp(lastError);
    if (Cancelled && Cancelled()) giveUp(std::string(kCanceledText));
    try {
      Transaction(recipients, message);
    } catch (const CallbackError& error) {
      Close();
      std::rethrow_exception(error.error);
    } catch (const std::exception& error) {
      lastError = error.what();
      ++failures;
    }
  }
}

}  // namespace tess
