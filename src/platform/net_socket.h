// A TCP client connection as the SMTP client needs it: name resolution (IPv4 and IPv6), the
// port of a named service, the local host name, connect, send and line reads with a time-out,
// and TLS (from the first byte or as an upgrade of a plain connection) with OpenSSL.
//
// Everything runs on the calling thread. Every wait is cut into short poll slices; after each
// slice the pump callback runs (so a user interface stays responsive) and the cancel callback
// is asked whether to give up. Failures raise NetError with a text fit to show a user.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tess {

class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a TLS session trusts: the system's certificate store, plus caFile when it is not empty.
// The peer's certificate must also name the host the connection was prepared for.
struct TlsOptions {
  std::string caFile;
};

// The texts of the failures every user of the layer may meet.
inline constexpr std::string_view kServerRequiredText = "Server property is required";
inline constexpr std::string_view kResolveErrorText = "Error resolving remote host";
inline constexpr std::string_view kTimedOutText = "Operation timed out";
inline constexpr std::string_view kCanceledText = "Operation has been canceled";
inline constexpr std::string_view kNotConnectedText = "You have to connect to the server first";

// "[" + number + "] " + the system's description of errno value code, or "Error #" + number
// when the system has none.
std::string SocketErrorText(int code);

// The name of this machine, or the empty text when the system gives none.
std::string LocalHostName();

class NetSocket {
 public:
  using Clock = std::chrono::steady_clock;

  NetSocket();
  ~NetSocket();  // closes the connection
  NetSocket(const NetSocket&) = delete;
  NetSocket& operator=(const NetSocket&) = delete;

  // Runs after every poll slice of every wait; may be empty.
  void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
  // Asked after every poll slice; true ends the wait with kCanceledText.
  void SetCancel(std::function<bool()> cancel) { cancel_ = std::move(cancel); }
  // The longest wait of one step (connect, one line read, one send), in seconds; 0 or less
  // means 60.
  void SetTimeout(int seconds) { timeoutSeconds_ = seconds; }

  // Splits server at its first ":" into host and port text and resolves the host. The port is
  // the number after ":" when it is a valid port number, else the port of service in the
  // system's services table, else defaultPort. Raises kServerRequiredText or
  // kResolveErrorText. LocalName() becomes the machine's name, or the host when it has none.
  void Prepare(std::string_view server, std::string_view service, uint16_t defaultPort);

  // Connects to the first resolved address that answers (each tried in turn with the
  // time-out); the last failure's text when none does.
  void Connect();
  // Starts TLS on the open connection: the handshake, then the certificate's chain against the
  // trusted authorities and its names against Host(). Bytes already received and not read are
  // dropped (they came before the encryption). Raises NetError with a plain explanation when
  // the certificate is not trusted or names another host; the connection is closed then.
  void StartTls(const TlsOptions& options);

  // Sends every byte (through TLS once it runs). kNotConnectedText when not connected.
  void SendBytes(std::string_view bytes);
  // Reads one line up to and including its LF and returns it without its trailing CR and LF
  // characters. When the peer closes the connection first, the bytes received so far (if any)
  // are returned and ClosedByPeer() becomes true; with none, NetError. A line longer than
  // maxLength bytes raises NetError (the connection is closed).
  std::string ReadLine(size_t maxLength);
  // The same, but nullopt instead of NetError when the peer has closed the connection and no
  // byte is left.
  std::optional<std::string> ReadLineOrEnd(size_t maxLength);
  // The same two reads, but bound to an absolute deadline instead of the time-out from now, so
  // that several reads can share one wait (a reply of many lines that must end in time).
  // Passing the deadline raises kTimedOutText with the connection closed, as a time-out does.
  std::string ReadLine(size_t maxLength, Clock::time_point deadline);
  std::optional<std::string> ReadLineOrEnd(size_t maxLength, Clock::time_point deadline);
  // The moment a wait starting now times out: the time-out from now.
  Clock::time_point StepDeadline() const;

  // Closes the connection, if any, and resets the connected, closed-by-peer, secure and
  // time-out flags. Never raises.
  void Close();

  bool Connected() const { return fd_ >= 0; }
  bool ClosedByPeer() const { return closedByPeer_; }
  bool Secure() const { return tls_ != nullptr; }
  bool TimedOut() const { return timedOut_; }
  // True when the connected address is a loopback address (127.0.0.0/8 or ::1).
  bool PeerIsLoopback() const { return peerLoopback_; }
  const std::string& Host() const { return host_; }
  uint16_t Port() const { return port_; }
  const std::string& LocalName() const { return localName_; }

 private:
  struct Resolved;
  struct Tls;
  enum class Wait { Read, Write };

  void WaitFor(Wait what, int64_t deadlineMs);
  bool Fill(int64_t deadlineMs);  // false at end of stream
  [[noreturn]] void Fail(const std::string& text);
  [[noreturn]] void TimeOut();  // closes, sets TimedOut() and raises kTimedOutText
  int64_t Deadline() const;

  std::function<void()> pump_;
  std::function<bool()> cancel_;
  int timeoutSeconds_ = 60;
  std::unique_ptr<Resolved> resolved_;
  std::string host_;
  uint16_t port_ = 0;
  std::string localName_;
  int fd_ = -1;
  std::unique_ptr<Tls> tls_;
  std::string input_;  // received bytes not read yet start at inputStart_
  size_t inputStart_ = 0;
  bool closedByPeer_ = false;
  bool timedOut_ = false;
  bool peerLoopback_ = false;
};

}  // namespace tess
