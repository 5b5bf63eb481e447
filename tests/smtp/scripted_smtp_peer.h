// A scripted SMTP server on 127.0.0.1 for the client's tests: a thread accepts one connection
// per script, in order, and plays it: each step waits for the line it expects, then writes its
// reply. What the client sent is kept for the test to read once the peer is stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct PeerStep {
  // The line the client must send next (without CR LF). Ending with "*" matches any line
  // beginning with the rest. Empty: nothing is read, the reply goes out at once.
  // "<data>": the message lines up to the lone "." line are read into the body.
  std::string expect;
  // Written as it stands (the script writes the CR LF). "<close>" closes the connection;
  // empty writes nothing. "<every N>" followed by text writes the text, then again every N
  // milliseconds until the client closes the connection (or the peer stops): the script
  // ends there. A client still listening after a few seconds is recorded as an error.
  std::string reply;
};
using PeerScript = std::vector<PeerStep>;

// What one connection received.
struct PeerConnection {
  std::vector<std::string> lines;  // every command line, in order, the data lines excluded
  std::string body;                // the raw data bytes between "DATA" and the "." line
};

class ScriptedSmtpPeer {
 public:
  // After its script a connection answers "QUIT" with 221 and closes; any other line is
  // recorded as an error and closes it too.
  explicit ScriptedSmtpPeer(std::vector<PeerScript> scripts);
  ~ScriptedSmtpPeer();

  uint16_t port() const { return port_; }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

  // Waits for the thread to finish every script (or gives up after a few seconds) and
  // returns the connections made and the mismatches met.
  void Stop();
  const std::vector<PeerConnection>& connections() const { return connections_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void Run();
  void Play(int fd, const PeerScript& script, PeerConnection& received);
  void Repeat(int fd, const std::string& text, int everyMs);
  // One line without its CR LF; false when the connection ended (or the peer is stopping and
  // the client has gone quiet).
  bool ReadLine(int fd, std::string& buffer, std::string& line);

  std::vector<PeerScript> scripts_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  bool joined_ = false;
  std::vector<PeerConnection> connections_;
  std::vector<std::string> errors_;
};

}  // namespace testing_support
