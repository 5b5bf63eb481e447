/*
 * Checks the deadlines of NetSocket reads against LineWriter, a loopback peer on its own thread
 * that sends one set text over and over. One test shows that a single deadline passed to every
 * ReadLineOrEnd call ends a long run of reads even though each line arrives well inside the
 * per-read time-out. The other shows that plain ReadLine calls keep their own time-out and that
 * StepDeadline lies about that time-out ahead after a read.
 */
#include "platform/net_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tess {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A peer on 127.0.0.1 that writes bytes to its one client every intervalMs (0: as fast as the
// client reads) until the client leaves, or for 10 s at most.
class LineWriter {
 public:
  // The zeroed address has port 0, so bind takes a free loopback port and getsockname reads its
  // number; if any step fails port_ stays 0, yet the thread still starts.
  LineWriter(std::string bytes, int intervalMs) : line_(std::move(bytes)), intervalMs_(intervalMs) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { Run(); });
  }
  // stopping_ is set before the join so that both loops in Run see it: the accept wait checks it
  // every 50 ms, the send loop on each round.
  ~LineWriter() {
    stopping_ = true;
    thread_.join();
    close(listener_);
  }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // Waits for the one client in 50 ms polls so a stop request is noticed while no one has
  // connected; a poll error also ends the wait and falls through to accept.
  void Run() {
    pollfd entry{listener_, POLLIN, 0};
    while (poll(&entry, 1, 50) == 0) {
      if (stopping_) return;
    }
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!stopping_ && Clock::now() < end) {
      // send blocks while the client lags, so with no interval the writer keeps pace with the
      // reader; a failed send means the client has gone, and MSG_NOSIGNAL keeps that from raising
      // SIGPIPE.
      if (send(fd, line_.data(), line_.size(), MSG_NOSIGNAL) <= 0) break;
      if (intervalMs_ > 0) std::this_thread::sleep_for(milliseconds(intervalMs_));
    }
    close(fd);
  }

  std::string line_;
  int intervalMs_;
  int listener_ = -1;
  uint16_t port_ = 0;
  // Written by the destructor and read by the thread, hence atomic.
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// Every line comes well within the time-out of one read; only a deadline shared by all the
// reads ends them, whether the lines trickle in or never stop coming, the reader always
// finding more waiting (as one that logs every line may).
TEST(NetSocketDeadline, OneDeadlineBoundsAStreamOfLines) {
  // Each line is 1006 bytes, under the 2048-byte limit given to the reads.
  const std::string line = "250-" + std::string(1000, 'x') + "\r\n";
  struct Case {
    const char* name;
    int linesPerWrite;
    int writerPauseMs;
    int readerPauseMs;
  } cases[] = {{"trickle", 1, 100, 0}, {"flood", 64, 0, 1}};
  for (const Case& c : cases) {
    std::string bytes;
    for (int i = 0; i < c.linesPerWrite; ++i) bytes += line;
    LineWriter peer(bytes, c.writerPauseMs);
    NetSocket socket;
    // A 5 s time-out per read, far above the 700 ms deadline, so only the deadline can end the
    // loop.
    socket.SetTimeout(5);
    socket.Prepare(peer.server(), "smtp", 25);
    socket.Connect();
    const auto start = Clock::now();
    const auto deadline = start + milliseconds(700);
    int lines = 0;
    std::string error = "(none)";
    try {
      while (socket.ReadLineOrEnd(2048, deadline)) {
        ++lines;
        std::this_thread::sleep_for(milliseconds(c.readerPauseMs));
      }
    } catch (const NetError& e) {
      error = e.what();
    }
    const auto elapsed = Clock::now() - start;
    // The deadline ends the reads with the time-out error about 700 ms in, no sooner than 650 ms
    // and well before the 5 s time-out, and leaves the socket closed and marked timed out; more
    // than 3 lines shows the reads went on until then.
    EXPECT_EQ(error, kTimedOutText) << c.name;
    EXPECT_GE(elapsed, milliseconds(650)) << c.name;
    EXPECT_LT(elapsed, milliseconds(2000)) << c.name;
    EXPECT_GT(lines, 3) << c.name;
    EXPECT_TRUE(socket.TimedOut()) << c.name;
    EXPECT_FALSE(socket.Connected()) << c.name;
  }
}

TEST(NetSocketDeadline, ReadsWithoutADeadlineKeepTheirOwnTimeOut) {
  // A line every 100 ms is well inside the 1 s time-out, so reads go on for 1.5 s, past that
  // time-out, without failing.
  LineWriter peer("250-go on\r\n", 100);
  NetSocket socket;
  socket.SetTimeout(1);
  socket.Prepare(peer.server(), "smtp", 25);
  socket.Connect();
  const auto start = Clock::now();
  int lines = 0;
  while (Clock::now() - start < milliseconds(1500)) {
    ASSERT_EQ(socket.ReadLine(2048), "250-go on");
    ++lines;
  }
  EXPECT_GT(lines, 5);
  EXPECT_TRUE(socket.Connected());
  // Just after a read the step deadline lies more than 900 ms and at most 1000 ms ahead, so each
  // read starts the 1 s time-out afresh.
  const auto left = socket.StepDeadline() - Clock::now();
  EXPECT_GT(left, milliseconds(900));
  EXPECT_LE(left, milliseconds(1000));
}

}  // namespace
}  // namespace tess
