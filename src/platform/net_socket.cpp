/*
 * A blocking TCP client for a line-based protocol, built on a non-blocking socket with optional
 * encryption through OpenSSL. Prepare splits the server text into host and port and resolves it,
 * Connect tries each address, StartTls may then encrypt the connection, and SendBytes and ReadLine
 * exchange data. Every wait goes through WaitFor, which polls in short slices, running pump_ and
 * cancel_ between them and giving up at a deadline. Received bytes collect in input_, with
 * inputStart_ marking where the part not yet handed out begins. Errors are thrown as NetError;
 * those met during a connection first close it.
 */
#include "platform/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace tess {

namespace {

// Short enough for a user interface to stay responsive, long enough not to spin.
constexpr int kSliceMs = 50;
// Size of the stack buffer each Fill reads into.
constexpr size_t kReadChunk = 64 * 1024;

// Steady clock, so deadlines in these milliseconds are unaffected by changes to the wall clock.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Empty text fails too, which sends Prepare to the service lookup; 0 and values above 65535 are
// refused.
bool ParsePort(std::string_view text, uint16_t& port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return false;
  }
  port = static_cast<uint16_t>(value);
  return true;
}

bool IsLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

bool IsAddressLiteral(const std::string& host) {
  // in6_addr is the larger result, so one buffer serves both tries.
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string OpenSslReason() {
  // Takes the oldest queued error and drops the rest so they are not blamed on a later failure;
  // code 0 means OpenSSL queued nothing.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "the connection broke during the exchange";
  const char* reason = ERR_reason_error_string(code);
  return reason ? reason : "error " + std::to_string(code);
}

std::string VerifyFailureText(long result, const std::string& host) {
  if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    return "The server's certificate is not valid for the host \"" + host +
           "\": check the server name in the SMTP settings.";
  }
  return std::string("The server's certificate is not trusted (") +
         X509_verify_cert_error_string(result) +
         "): if the server uses a certificate authority of its own, add its certificate as "
         "the CA file.";
}

}  // namespace

// Owns the getaddrinfo list so that each Connect can walk it again.
struct NetSocket::Resolved {
  addrinfo* list = nullptr;
  ~Resolved() {
    if (list) freeaddrinfo(list);
  }
};

// The session is freed before the context it was made from.
struct NetSocket::Tls {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  ~Tls() {
    if (ssl) SSL_free(ssl);
    if (context) SSL_CTX_free(context);
  }
};

std::string SocketErrorText(int code) {
  // strerrordesc_np gives the untranslated description, and null for an unknown code, which falls
  // back to "Error #" and the number.
  const char* description = strerrordesc_np(code);
  if (!description) return "Error #" + std::to_string(code);
  return "[" + std::to_string(code) + "] " + description;
}

std::string LocalHostName() {
  char name[256] = {};
  // One byte less is passed so the last byte stays zero even when a long name is cut without a
  // terminator; on failure the name is empty and Prepare uses the host instead.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

NetSocket::NetSocket() = default;

NetSocket::~NetSocket() { Close(); }

// Closing before throwing leaves the object reset when the exception reaches the caller.
void NetSocket::Fail(const std::string& text) {
  Close();
  throw NetError(text);
}

void NetSocket::TimeOut() {
  Close();
  // Set after Close, which clears it.
  timedOut_ = true;
  throw NetError(std::string(kTimedOutText));
}

int64_t NetSocket::Deadline() const {
  // Zero or less means 60 seconds; 30 gives now + 30000 ms. Each call starts a new deadline.
  int seconds = timeoutSeconds_ > 0 ? timeoutSeconds_ : 60;
  return NowMs() + int64_t{seconds} * 1000;
}

void NetSocket::Prepare(std::string_view server, std::string_view service, uint16_t defaultPort) {
  if (server.empty()) throw NetError(std::string(kServerRequiredText));
  std::string_view hostText = server;
  std::string_view portText;
  // "[address]:port" lets an IPv6 address carry a port; otherwise the first ":" splits.
  if (server.front() == '[' && server.find(']') != std::string_view::npos) {
    size_t close = server.find(']');
    hostText = server.substr(1, close - 1);
    if (close + 1 < server.size() && server[close + 1] == ':') portText = server.substr(close + 2);
  } else if (size_t colon = server.find(':'); colon != std::string_view::npos) {
    hostText = server.substr(0, colon);
    portText = server.substr(colon + 1);
  }
  host_ = std::string(hostText);
  // Port text that is missing or invalid falls back to the services database entry (s_port is in
  // network order), then to defaultPort.
  if (!ParsePort(portText, port_)) {
    const servent* entry = getservbyname(std::string(service).c_str(), "tcp");
    port_ = entry ? ntohs(static_cast<uint16_t>(entry->s_port)) : defaultPort;
  }
  auto resolved = std::make_unique<Resolved>();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Resolved with no service, so each address keeps port 0 until Connect sets it.
  hints.ai_flags = AI_ADDRCONFIG;
  if (host_.empty() || getaddrinfo(host_.c_str(), nullptr, &hints, &resolved->list) != 0 ||
      !resolved->list) {
    // AI_ADDRCONFIG hides loopback addresses on a machine without other interfaces.
    hints.ai_flags = 0;
    if (host_.empty() || getaddrinfo(host_.c_str(), nullptr, &hints, &resolved->list) != 0 ||
        !resolved->list) {
      throw NetError(std::string(kResolveErrorText));
    }
  }
  // Replaced only after a successful lookup; a failed one keeps the earlier list.
  resolved_ = std::move(resolved);
  localName_ = LocalHostName();
  if (localName_.empty()) localName_ = host_;
}

// Returns once poll reports the socket ready, error and hang-up states included, which the
// caller's next call then reports. A slice lasts at most 50 ms and 0 once the deadline has passed,
// so readiness is checked once more before timing out. EINTR only starts the next slice.
void NetSocket::WaitFor(Wait what, int64_t deadlineMs) {
  pollfd entry{fd_, static_cast<short>(what == Wait::Read ? POLLIN : POLLOUT), 0};
  for (;;) {
    int64_t left = deadlineMs - NowMs();
    int slice = static_cast<int>(std::clamp<int64_t>(left, 0, kSliceMs));
    int ready = poll(&entry, 1, slice);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) Fail(SocketErrorText(errno));
    if (pump_) pump_();
    if (cancel_ && cancel_()) Fail(std::string(kCanceledText));
    if (NowMs() >= deadlineMs) TimeOut();
  }
}

void NetSocket::Connect() {
  if (!resolved_) throw NetError(std::string(kServerRequiredText));
  // Resets any earlier connection and its buffered input before the first attempt.
  Close();
  std::string lastError = std::string(kResolveErrorText);
  for (addrinfo* item = resolved_->list; item; item = item->ai_next) {
    sockaddr_storage address{};
    // The copy is bounded by sockaddr_storage; the port is set here because the lookup left it 0.
    std::memcpy(&address, item->ai_addr, std::min<size_t>(item->ai_addrlen, sizeof address));
    if (address.ss_family == AF_INET) {
      reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port_);
    } else if (address.ss_family == AF_INET6) {
      reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port_);
    } else {
      continue;
    }
    fd_ = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      lastError = SocketErrorText(errno);
      continue;
    }
    // Commands wait for their replies: Nagle's delay would only add a round trip.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int error = 0;
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), item->ai_addrlen) != 0) {
      error = errno;
      // A pending connect ends when the socket becomes writable, and SO_ERROR then holds its
      // result, 0 on success. A timeout or cancel inside WaitFor throws and ends all attempts, not
      // just this address.
      if (error == EINPROGRESS) {
        WaitFor(Wait::Write, Deadline());
        socklen_t length = sizeof error;
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
    if (error == 0) {
      peerLoopback_ = IsLoopback(address);
      return;
    }
    // When every address fails, only the last error is reported.
    lastError = SocketErrorText(error);
    Close();
  }
  throw NetError(lastError);
}

void NetSocket::StartTls(const TlsOptions& options) {
  if (fd_ < 0) throw NetError(std::string(kNotConnectedText));
  // OpenSSL writes to the socket with write(), which raises SIGPIPE when the peer has gone;
  // the failure is handled as an error result instead.
  static const bool ignoresPipe = [] {
    struct sigaction current {};
    // Runs once per process; a handler the program already installed is left as it is.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      signal(SIGPIPE, SIG_IGN);
    }
    return true;
  }();
  (void)ignoresPipe;
  auto tls = std::make_unique<Tls>();
  tls->context = SSL_CTX_new(TLS_client_method());
  if (!tls->context) Fail("Encryption is not available: " + OpenSslReason());
  // TLS 1.2 at least; the system's trusted authorities are loaded and the CA file, when given, is
  // added to them.
  SSL_CTX_set_min_proto_version(tls->context, TLS1_2_VERSION);
  SSL_CTX_set_default_verify_paths(tls->context);
  if (!options.caFile.empty() &&
      SSL_CTX_load_verify_locations(tls->context, options.caFile.c_str(), nullptr) != 1) {
    ERR_clear_error();
    Fail("The CA file \"" + options.caFile + "\" could not be read as PEM certificates.");
  }
  // With verification on and no callback, a bad certificate makes SSL_connect fail, and
  // SSL_get_verify_result below tells that case from other errors.
  SSL_CTX_set_verify(tls->context, SSL_VERIFY_PEER, nullptr);
  tls->ssl = SSL_new(tls->context);
  if (!tls->ssl) Fail("Encryption is not available: " + OpenSslReason());
  SSL_set_fd(tls->ssl, fd_);
  // An address literal is checked against the certificate's IP addresses and sends no server name;
  // a host name is sent and checked, with partial wildcards refused.
  if (IsAddressLiteral(host_)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls->ssl), host_.c_str());
  } else {
    SSL_set_tlsext_host_name(tls->ssl, host_.c_str());
    SSL_set_hostflags(tls->ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(tls->ssl, host_.c_str());
  }
  // Whatever arrived before the handshake was not protected: it must not pass as a reply.
  input_.clear();
  inputStart_ = 0;
  // One deadline covers the whole handshake, however many waits it takes.
  int64_t deadline = Deadline();
  for (;;) {
    ERR_clear_error();
    int result = SSL_connect(tls->ssl);
    if (result == 1) break;
    int error = SSL_get_error(tls->ssl, result);
    if (error == SSL_ERROR_WANT_READ) {
      WaitFor(Wait::Read, deadline);
    } else if (error == SSL_ERROR_WANT_WRITE) {
      WaitFor(Wait::Write, deadline);
    } else {
      long verified = SSL_get_verify_result(tls->ssl);
      if (verified != X509_V_OK) Fail(VerifyFailureText(verified, host_));
      Fail("The encrypted connection to the server failed: " + OpenSslReason() + ".");
    }
  }
  // Kept only after a successful handshake; on failure the local object frees session and context
  // as the exception unwinds.
  tls_ = std::move(tls);
}

void NetSocket::SendBytes(std::string_view bytes) {
  if (fd_ < 0) throw NetError(std::string(kNotConnectedText));
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Blocks of at most 1 MiB keep the int cast for SSL_write within range.
    size_t block = std::min<size_t>(bytes.size() - sent, 1 << 20);
    if (tls_) {
      ERR_clear_error();
      int result = SSL_write(tls_->ssl, bytes.data() + sent, static_cast<int>(block));
      if (result > 0) {
        sent += static_cast<size_t>(result);
        continue;
      }
      int error = SSL_get_error(tls_->ssl, result);
      // A TLS write may have to read first, so it waits in whichever direction OpenSSL asks. Each
      // wait takes a fresh Deadline, so the timeout bounds each stall, not the whole send.
      if (error == SSL_ERROR_WANT_READ) {
        WaitFor(Wait::Read, Deadline());
      } else if (error == SSL_ERROR_WANT_WRITE) {
        WaitFor(Wait::Write, Deadline());
      } else {
        Fail("The encrypted connection broke: " + OpenSslReason() + ".");
      }
      continue;
    }
    // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE on the unencrypted path; EINTR just
    // repeats the send.
    ssize_t result = send(fd_, bytes.data() + sent, block, MSG_NOSIGNAL);
    if (result >= 0) {
      sent += static_cast<size_t>(result);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitFor(Wait::Write, Deadline());
    } else if (errno != EINTR) {
      Fail(SocketErrorText(errno));
    }
  }
}

bool NetSocket::Fill(int64_t deadlineMs) {
  // With 1000 bytes held and inputStart_ at 600, the first 600 are erased and 400 kept, so offsets
  // held by callers shift; ReadLineOrEnd recomputes its own from inputStart_.
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  } else if (inputStart_ > input_.size() / 2) {
    // Amortised: what is dropped is at least as long as what is kept.
    input_.erase(0, inputStart_);
    inputStart_ = 0;
  }
  // Returns true as soon as any bytes arrive, up to kReadChunk per read.
  char buffer[kReadChunk];
  for (;;) {
    if (tls_) {
      ERR_clear_error();
      int result = SSL_read(tls_->ssl, buffer, sizeof buffer);
      if (result > 0) {
        input_.append(buffer, static_cast<size_t>(result));
        return true;
      }
      int error = SSL_get_error(tls_->ssl, result);
      if (error == SSL_ERROR_WANT_READ) {
        WaitFor(Wait::Read, deadlineMs);
      } else if (error == SSL_ERROR_WANT_WRITE) {
        WaitFor(Wait::Write, deadlineMs);
      } else if (error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SYSCALL ||
                 ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        ERR_clear_error();
        closedByPeer_ = true;
        return false;
      } else {
        Fail("The encrypted connection broke: " + OpenSslReason() + ".");
      }
      continue;
    }
    ssize_t result = recv(fd_, buffer, sizeof buffer, 0);
    if (result > 0) {
      input_.append(buffer, static_cast<size_t>(result));
      return true;
    }
    // recv returning 0 is an orderly close.
    if (result == 0) {
      closedByPeer_ = true;
      return false;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitFor(Wait::Read, deadlineMs);
    } else if (errno != EINTR) {
      Fail(SocketErrorText(errno));  // a reset by the peer closes the connection as well
    }
  }
}

// Carries Deadline()'s millisecond count in a time point; ReadLineOrEnd turns it back into the
// same count to compare with NowMs.
NetSocket::Clock::time_point NetSocket::StepDeadline() const {
  return Clock::time_point(std::chrono::milliseconds(Deadline()));
}

// Each call gets its own deadline; the overloads taking one let several reads share it.
std::string NetSocket::ReadLine(size_t maxLength) { return ReadLine(maxLength, StepDeadline()); }

std::optional<std::string> NetSocket::ReadLineOrEnd(size_t maxLength) {
  return ReadLineOrEnd(maxLength, StepDeadline());
}

std::string NetSocket::ReadLine(size_t maxLength, Clock::time_point deadline) {
  std::optional<std::string> line = ReadLineOrEnd(maxLength, deadline);
  if (!line) Fail("The server closed the connection.");
  return std::move(*line);
}

std::optional<std::string> NetSocket::ReadLineOrEnd(size_t maxLength,
                                                    Clock::time_point deadlineAt) {
  if (fd_ < 0) throw NetError(std::string(kNotConnectedText));
  const int64_t deadline =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadlineAt.time_since_epoch()).count();
  // scanned resumes the search where the last one stopped, so bytes already searched are not
  // searched again after each Fill.
  size_t scanned = inputStart_;
  std::string line;
  for (;;) {
    size_t end = input_.find('\n', scanned);
    if (end != std::string::npos) {
      // The line keeps its LF here; the length check below counts it and any CR.
      line.assign(input_, inputStart_, end + 1 - inputStart_);
      inputStart_ = end + 1;
      break;
    }
    size_t pending = input_.size() - inputStart_;
    // With no LF and more than maxLength bytes waiting, the loop stops with an empty line, which
    // the check below turns into a failure.
    if (pending > maxLength) break;
    // A peer that keeps bytes flowing would otherwise never let a shared deadline pass.
    if (!closedByPeer_ && NowMs() >= deadline) TimeOut();
    // Once the peer has closed, Fill is not called again; leftover bytes without LF come back as a
    // last line, and nullopt only when nothing is left.
    if (closedByPeer_ || !Fill(deadline)) {
      if (pending == 0) return std::nullopt;
      line.assign(input_, inputStart_, pending);
      inputStart_ = input_.size();
      break;
    }
    // Fill may compact the buffer, so the resume point is recomputed from inputStart_.
    scanned = inputStart_ + pending;
  }
  // With maxLength 512, "250 OK\r\n" gives "250 OK", while 600 bytes ending in LF fail because the
  // line with its LF exceeds 512.
  if (line.size() > maxLength || (line.empty() && input_.size() - inputStart_ > maxLength)) {
    Fail("The server sent a line longer than " + std::to_string(maxLength) +
         " bytes: it does not behave as an SMTP server should.");
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Every state field returns to its initial value, so the next Connect starts clean, and a second
// call finds nothing left to close.
void NetSocket::Close() {
  if (tls_) {
    SSL_shutdown(tls_->ssl);  // one attempt: the peer's answer is not awaited
    ERR_clear_error();
    tls_.reset();
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  input_.clear();
  inputStart_ = 0;
  closedByPeer_ = false;
  timedOut_ = false;
  peerLoopback_ = false;
}

}  // namespace tess
