#include "smtp/scripted_smtp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string_view>

namespace testing_support {

namespace {

// A client that stays silent this long has hung: the script gives up on it.
constexpr int kQuietLimitMs = 10000;

// Sends until every byte is out, because send may take only part of the text. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE. On an error the rest is dropped without
// notice.
void WriteAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

constexpr std::string_view kEvery = "<every ";

// With a trailing "*", the line need only begin with the text before it. "EHLO *" therefore
// matches "EHLO host" but not a bare "EHLO", which needs its own step "EHLO".
bool Matches(const std::string& expect, const std::string& line) {
  if (!expect.empty() && expect.back() == '*') {
    return line.compare(0, expect.size() - 1, expect, 0, expect.size() - 1) == 0;
  }
  return line == expect;
}

}  // namespace

ScriptedSmtpPeer::ScriptedSmtpPeer(std::vector<PeerScript> scripts) : scripts_(std::move(scripts)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  // Without SO_REUSEADDR, a port left in TIME_WAIT by an earlier test could refuse the bind.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is zero, so the system picks a free port, and getsockname reads it back into address.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("scripted peer: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts only after port_ is set, so port() is ready as soon as the constructor
  // returns.
  thread_ = std::thread([this] { Run(); });
}

ScriptedSmtpPeer::~ScriptedSmtpPeer() {
  Stop();
  if (listener_ >= 0) close(listener_);
}

void ScriptedSmtpPeer::Stop() {
  // joined_ lets the destructor call Stop after a test already has, without joining the thread
  // twice.
  if (joined_) return;
  stopping_ = true;
  thread_.join();
  joined_ = true;
}

void ScriptedSmtpPeer::Run() {
  for (const PeerScript& script : scripts_) {
    pollfd entry{listener_, POLLIN, 0};
    // Waits for a client in 50 ms polls. If the peer is stopping before one connects, the scripts
    // that are left are skipped.
    while (poll(&entry, 1, 50) == 0) {
      if (stopping_) return;
    }
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // The entry is added before Play, so a connection counts even when its script ends early.
    connections_.emplace_back();
    Play(fd, script, connections_.back());
    close(fd);
  }
}

bool ScriptedSmtpPeer::ReadLine(int fd, std::string& buffer, std::string& line) {
  int quietMs = 0;
  for (;;) {
    // A whole line may already be in the buffer from an earlier recv, so the buffer is searched
    // before waiting for more.
    size_t end = buffer.find('\n');
    if (end != std::string::npos) {
      line = buffer.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffer.erase(0, end + 1);
      return true;
    }
    pollfd entry{fd, POLLIN, 0};
    int ready = poll(&entry, 1, 50);
    if (ready == 0) {
      quietMs += 50;
      if (stopping_ || quietMs >= kQuietLimitMs) return false;
      continue;
    }
    char chunk[65536];
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    // Any data restarts the quiet count, so only kQuietLimitMs of silence in a row ends the read.
    quietMs = 0;
  }
}

void ScriptedSmtpPeer::Repeat(int fd, const std::string& text, int everyMs) {
  for (int elapsedMs = 0; elapsedMs < kQuietLimitMs;) {
    WriteAll(fd, text);
    pollfd entry{fd, POLLIN, 0};
    // Between writes it polls in 50 ms slices and throws away what the client sends. For example,
    // "<every 300>" gives six polls per write. A gap under 50 ms is raised to 50.
    for (int waited = 0; waited < std::max(everyMs, 50); waited += 50, elapsedMs += 50) {
      if (stopping_) return;
      if (poll(&entry, 1, 50) > 0) {
        // What the client says is of no interest; its leaving is.
        char chunk[4096];
        if (recv(fd, chunk, sizeof chunk, 0) <= 0) return;
      }
    }
  }
  // Reached only when the total wait passes kQuietLimitMs without the client closing.
  errors_.push_back("the client was still listening after " + std::to_string(kQuietLimitMs) +
                    " ms of a reply without end");
}

void ScriptedSmtpPeer::Play(int fd, const PeerScript& script, PeerConnection& received) {
  std::string buffer;
  std::string line;
  for (const PeerStep& step : script) {
    // The data lines are kept as received, without undoing dot-stuffing: a line ".." stays "..",
    // and each line gets its CR LF back.
    if (step.expect == "<data>") {
      while (ReadLine(fd, buffer, line) && line != ".") received.body += line + "\r\n";
    } else if (!step.expect.empty()) {
      if (!ReadLine(fd, buffer, line)) {
        errors_.push_back("connection ended while expecting \"" + step.expect + "\"");
        return;
      }
      received.lines.push_back(line);
      if (!Matches(step.expect, line)) {
        errors_.push_back("expected \"" + step.expect + "\", got \"" + line + "\"");
        return;
      }
    }
    if (step.reply == "<close>") return;
    if (step.reply.rfind(kEvery, 0) == 0) {
      size_t end = step.reply.find('>');
      // find('>') gives the end of the "<every N>" tag, and stoi reads N, stopping at the '>'. The
      // text after the tag is what gets repeated.
      Repeat(fd, step.reply.substr(end + 1), std::stoi(step.reply.substr(kEvery.size())));
      return;
    }
    WriteAll(fd, step.reply);
  }
  // After the script, exactly one more line is read. A connection closed at this point is not an
  // error.
  if (!ReadLine(fd, buffer, line)) return;
  received.lines.push_back(line);
  if (line == "QUIT") {
    WriteAll(fd, "221 Bye\r\n");
  } else {
    errors_.push_back("unexpected \"" + line + "\" after the script");
  }
}

}  // namespace testing_support
