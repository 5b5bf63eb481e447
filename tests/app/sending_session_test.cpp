/*
 * Tests the sending session of a Workspace from start to end. Each test builds a workspace through
 * Ready, which supplies a recipients file, a sender, the "simul" server and observers that record
 * timer intervals and shown actions. It can point the workspace at a ScriptedSmtpPeer whose
 * expected commands are built by Connection or Transaction, and then calls RunSession through Run.
 * It then checks the counters, the CRLF log lines, the history text, the resume point and the
 * stored lists. SessionFaultTest adds a saved project with the sent-addresses store on, so
 * sessions keep a delivery journal beside the project; that covers lost replies, refusals,
 * deferrals, locks and recovery of an interrupted session.
 */
#include "app/sending_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "project/project_file.h"
#include "recipients/blacklist.h"
#include "session/delivery_journal.h"
#include "session/sent_store.h"
#include "session/session_log.h"
#include "smtp/scripted_smtp_peer.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"
#include "texts/language_source.h"
#include "util/format.h"
#include "workspace_fixture.h"

namespace tess {
namespace {

using testing_support::PeerScript;
using testing_support::PeerStep;
using testing_support::ReadFile;
using testing_support::ScriptedSmtpPeer;
using testing_support::WriteFile;
using SessionEnd = Workspace::SessionEnd;

// A timer that fires at the first poll once due() says so, so a pause of any length lasts one
// turn of the session's wait. It remembers every interval it was started with.
class InstantTimer : public SessionTimer {
 public:
  // starts_ is held by reference, so the vector must outlive the timer; Ready passes the fixture's
  // timer_starts_, which does.
  InstantTimer(std::vector<int>& starts, std::function<bool()> due)
      : starts_(starts), due_(std::move(due)) {}
  // Every start is appended, restarts included, so a test can compare the whole sequence of
  // intervals, e.g. {600000, 600000, 3000}.
  void Start(int intervalMs) override {
    interval_ = intervalMs;
    running_ = true;
    starts_.push_back(intervalMs);
  }
  void Stop() override { running_ = false; }
  bool Running() const override { return running_; }
  int Interval() const override { return interval_; }
  // Fires only while started, with a handler set, and once due() is true; Ready's due() reads the
  // session's ResumeVisible, so a pause ends at the first poll after the session shows it.
  void Poll() override {
    if (running_ && due_() && OnTimer) OnTimer();
  }

 private:
  std::vector<int>& starts_;
  std::function<bool()> due_;
  int interval_ = 0;
  bool running_ = false;
};

// Accepts HTTP requests on 127.0.0.1 and keeps their request lines.
class RequestRecorder {
 public:
  // sin_port is left zero by the value-initialised address, so the kernel picks a free port, which
  // getsockname reads back into port_. The thread starts last, so Url gives the real port as soon
  // as construction returns.
  RequestRecorder() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // Serve checks stopping_ at least every 50 ms, so join returns soon. The listener is closed only
  // after the join, so Serve never polls a closed descriptor.
  ~RequestRecorder() {
    stopping_ = true;
    thread_.join();
    close(listener_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy taken under the mutex, so callers can compare it while the serving thread
  // appends.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // Serves one connection at a time until stopped. It reads until the blank line that ends the
  // headers or until the client closes. It keeps only the request line and answers every request
  // with the same 200 reply.
  void Serve() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      // The 50 ms poll timeout keeps the loop coming back to stopping_ when no client connects.
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::string request;
      char buffer[2048];
      ssize_t got;
      // The header-end check runs before each recv, so no further blocking read happens once the
      // headers are in.
      while (request.find("\r\n\r\n") == std::string::npos &&
             (got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        request.append(buffer, static_cast<size_t>(got));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without any CRLF, find gives npos and substr keeps the whole received text.
        requests_.push_back(request.substr(0, request.find("\r\n")));
      }
      const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
      // MSG_NOSIGNAL keeps a client that already closed from raising SIGPIPE in the test process.
      send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(fd);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Atomic because the destructor writes it on one thread while Serve reads it on another.
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// "p1@example.org" ... in order.
std::vector<std::string> Addresses(int first, int last) {
  // Addresses(1, 3) gives p1, p2 and p3 at example.org; first greater than last gives an empty
  // vector.
  std::vector<std::string> addresses;
  for (int i = first; i <= last; ++i) addresses.push_back("p" + std::to_string(i) + "@example.org");
  return addresses;
}

// A recipients file of count people: "Nom;Prénom;Email".
std::string List(int count) {
  std::string text = "Nom;Prénom;Email\r\n";
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    text += "Last" + n + ";First" + n + ";p" + n + "@example.org\r\n";
  }
  return text;
}

// One connection to the scripted peer carrying these transactions, every recipient accepted.
PeerScript Connection(const std::vector<std::vector<std::string>>& transactions) {
  // The first step has an empty expectation and is the greeting sent on connect; "EHLO *" accepts
  // any client name. Connection({}) stops after EHLO, and several tests extend it. The MAIL FROM
  // line must match the sender Ready sets, or the peer reports a mismatch.
  PeerScript script = {{"", "220 peer ESMTP\r\n"}, {"EHLO *", "250 peer\r\n"}};
  for (const auto& recipients : transactions) {
    script.push_back({"MAIL FROM:<bounce@example.org>", "250 OK\r\n"});
    for (const std::string& address : recipients) {
      script.push_back({"RCPT TO:<" + address + ">", "250 OK\r\n"});
    }
    script.push_back({"DATA", "354 Go\r\n"});
    // "<data>" stands for the whole message body, so each transaction is answered with one reply
    // after its data.
    script.push_back({"<data>", "250 Queued\r\n"});
  }
  return script;
}

// Splits on CRLF only. A trailing CRLF adds no empty last line, while "a\r\n\r\nb" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class SessionTest : public WorkspaceTest {
 protected:
  // A started workspace with a recipients file, a sender and the simulated server, in the
  // send-to-the-whole-file choice, without the sent-addresses store.
  std::unique_ptr<Workspace> Ready(const std::string& listText) {
    // makeTimer and onSessionChanged are reassigned on each call, so in a loop of cases they refer
    // to the workspace made last.
    auto workspace = Started();
    watch_.makeTimer = [this, w = workspace.get()] {
      return std::make_unique<InstantTimer>(timer_starts_,
                                            [w] { return w->Session().ResumeVisible; });
    };
    watch_.onSessionChanged = [this, w = workspace.get()] {
      // Records an action only when it differs from the last one recorded, e.g. A, A, B is kept as
      // A, B, so tests look actions up without counting repeats.
      if (actions_.empty() || actions_.back() != w->Session().Action) {
        actions_.push_back(w->Session().Action);
      }
    };
    watch_.Observe(*workspace);
    SmtpSettings& smtp = workspace->project().Smtp;
    // "simul" runs sessions without a network; tests that need replies switch to a
    // ScriptedSmtpPeer through UsePeer.
    smtp.Server = "simul";
    smtp.Sender = "bounce@example.org";
    smtp.Security = ssNone;
    smtp.Timeout = 5;
    workspace->header().Subject = "Nouvelles";
    TSettings& settings = workspace->settings();
    // Store off, test1 off and send on: the choice to send to the whole file, so each run starts
    // at the first address.
    settings.emails_db_use = false;
    settings.test1 = false;
    settings.send = true;
    WriteFile(home_.File("list.txt"), listText);
    workspace->recipients().SetRecipientsFile(home_.File("list.txt"), false, -1, -1);
    // Cleared after setup, so host_.shown holds only the messages of the run under test.
    host_.shown.clear();
    return workspace;
  }
  void UsePeer(Workspace& workspace, const ScriptedSmtpPeer& peer) {
    workspace.project().Smtp.Server = "127.0.0.1";
    workspace.project().Smtp.Port = peer.port();
  }
  SessionEnd Run(Workspace& workspace, int32_t maxCount = 0, const std::string& resume = "") {
    // maxCount 0 sets no limit in these tests; the "limit" case passes 10 and sends exactly ten.
    // resume is the address to go on after.
    return workspace.RunSession(maxCount, resume, log_);
  }
  std::vector<std::string> LogLines() { return Lines(ReadFile(log_)); }
  // The history's lines, without the tabs of their levels.
  static std::vector<std::string> History(Workspace& workspace) {
    // Strips only the leading tabs that mark a line's level, so lines compare equal to looked-up
    // texts at any depth.
    std::vector<std::string> lines = Lines(workspace.project().History.Text());
    for (std::string& line : lines) line.erase(0, line.find_first_not_of('\t'));
    return lines;
  }
  static bool HistoryHas(Workspace& workspace, const std::string& line) {
    const std::vector<std::string> lines = History(workspace);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static std::string Text(Workspace& workspace, const char* key, int64_t value) {
    // Looks up a text by key and fills in its one numeric argument, e.g. Text(w, "qsSentResults",
    // 3).
    return Format(workspace.Lookup(key), {value});
  }

  // Uses home_ from the base fixture, whose members are built before this class's.
  std::string log_ = home_.File("send.log");
  std::vector<int> timer_starts_;
  std::vector<std::string> actions_;
  FunctionObserver watch_;  // the session page's changes and the timers of Ready's workspace
};

// Hours are followed by h, minutes by ' and seconds by ". E.g. 3903 = 3600 + 5*60 + 3 gives "1 h5
// '3 \"". Zero minutes after hours are left out, so in 3605 the 5 is seconds. Whole days are
// dropped: 90000 seconds is 25 h and shows as "1 h0 \"".
TEST(SessionTexts, DurationAndStatisticsQuery) {
  const struct {
    int64_t seconds;
    const char* text;
  } durations[] = {{0, "0 \""},          {42, "42 \""},
                   {60, "1 '0 \""},      {3600, "1 h0 \""},
                   {3605, "1 h5 \""},  // no minutes: nothing between hours and seconds
                   {3903, "1 h5 '3 \""}, {3 * 3600 + 25 * 60 + 7, "3 h25 '7 \""},
                   {24 * 3600, "0 \""},  // whole days are not shown
                   {90000, "1 h0 \""},   {25 * 3600 + 61, "1 h1 '1 \""}};
  for (const auto& row : durations) EXPECT_EQ(DurationText(row.seconds), row.text) << row.seconds;
  // The count is appended to a fixed product part as its last query field.
  EXPECT_EQ(StatisticsQuery(12), "prd=TLP1%2E15b&count=12");
}

TEST_F(SessionTest, QuickModeBatchesStopAtTheLimitThePauseCountAndTheEndOfTheFile) {
  // Each case gives the peer's connections as lists of transactions. In "end of file", 250 people
  // go out as batches of 100, 100 and 50 on one connection. In "pause count", a pause count of 3
  // makes a new connection after every three addresses, with a pause between them. Pause type 5
  // starts the timer at 600000 ms and type 0 at 1000 ms.
  const struct {
    const char* name;
    int people, maxCount, pauseCount, pauseType;
    std::vector<std::vector<std::vector<std::string>>> connections;
    std::vector<int> pauses;  // the pause timer's intervals
    const char* pauseKey;     // the action shown while paused
  } cases[] = {
      {"end of file",
       250,
       0,
       1000,
       5,
       {{Addresses(1, 100), Addresses(101, 200), Addresses(201, 250)}},
       {},
       nullptr},
      {"limit", 1000, 10, 1000, 5, {{Addresses(1, 10)}}, {}, nullptr},
      {"pause count",
       7,
       0,
       3,
       5,
       {{Addresses(1, 3)}, {Addresses(4, 6)}, {Addresses(7, 7)}},
       {600000, 600000},
       "qsTimerPauses"},
      {"one-second pause",
       4,
       0,
       2,
       0,
       {{Addresses(1, 2)}, {Addresses(3, 4)}},
       {1000},
       "qsTimerPause"},
  };
  // A fresh peer and workspace for each case. The recorded timers and actions and the log file are
  // reset, because Ready's observers and the log path are shared by all cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PeerScript> scripts;
    int expected = 0;
    for (const auto& transactions : c.connections) {
      scripts.push_back(Connection(transactions));
      // expected is the sum of all batch sizes, e.g. 100 + 100 + 50 = 250 for "end of file".
      for (const auto& batch : transactions) expected += static_cast<int>(batch.size());
    }
    ScriptedSmtpPeer peer(scripts);
    auto workspace = Ready(List(c.people));
    UsePeer(*workspace, peer);
    workspace->settings().pause_count = c.pauseCount;
    workspace->settings().pause_type = c.pauseType;
    timer_starts_.clear();
    actions_.clear();
    RemoveFile(log_);

    EXPECT_EQ(Run(*workspace, c.maxCount), SessionEnd::kCompleted);
    peer.Stop();
    // On failure this prints the peer's first error; errors() is only read after Stop, once the
    // peer's thread has ended.
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_EQ(peer.connections().size(), c.connections.size());
    EXPECT_EQ(workspace->Session().Counts.sent, expected);
    // Sent is the counter's text, built by CounterText from the same number.
    EXPECT_EQ(workspace->Session().Sent, Workspace::CounterText(expected));
    EXPECT_EQ(LogLines().size(), static_cast<size_t>(expected));
    std::vector<int> starts = c.pauses;
    // Every run ends by starting a 3000 ms timer, after any pause timers, so an empty pauses list
    // still gives {3000}.
    starts.push_back(3000);  // the progress bar's reset
    EXPECT_EQ(timer_starts_, starts);
    if (c.pauseKey) {
      // The shown pause text carries the first pause in seconds: 600000 / 1000 = 600 or 1000 /
      // 1000 = 1.
      const std::string shown = Text(*workspace, c.pauseKey, c.pauses.front() / 1000);
      EXPECT_NE(std::find(actions_.begin(), actions_.end(), shown), actions_.end());
    }
    EXPECT_FALSE(workspace->HasState(msSending));
    // The resume point follows the deliveries and is cleared when the file was read to its end.
    const bool readToEnd = c.maxCount == 0;
    EXPECT_EQ(workspace->project().ResumeAddress,
              readToEnd ? "" : "p" + std::to_string(expected) + "@example.org");
    EXPECT_EQ(workspace->settings().resume, !readToEnd);
  }
}

TEST_F(SessionTest, APersonalisedMessageIsBuiltForEachRecipientAndTheHistorySumsUp) {
  ScriptedSmtpPeer peer({Connection({{"p1@example.org"}, {"p2@example.org"}, {"p3@example.org"}})});
  // The extra ";;" row has no address. That gives four rows done, three sent and one no-mail line
  // in the history below.
  auto workspace = Ready(List(3) + ";;\r\n");
  UsePeer(*workspace, peer);
  workspace->header().Subject = "Bonjour {Prénom}";
  workspace->project().TextBody = "Cher {Prénom} {Nom},\r\n";
  const int32_t sessions = workspace->project().Sessions;

  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  peer.Stop();
  ASSERT_TRUE(peer.errors().empty()) << peer.errors().front();
  // All three transactions ran on one connection, so the peer's recorded body holds each
  // recipient's personalised text.
  const std::string& body = peer.connections().at(0).body;
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_NE(body.find("Cher First" + n + " Last" + n), std::string::npos) << i;
  }
  EXPECT_EQ(workspace->project().Sessions, sessions + 1);
  EXPECT_EQ(workspace->project().SentCount, 3);
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  // The log keeps the subject as written, placeholders included, not the text sent to p1.
  EXPECT_NE(log[0].find(",\"p1@example.org\",\"Bonjour {Prénom}\",\"OK\""), std::string::npos);

  const std::vector<std::string> history = History(*workspace);
  // The last nine history lines before the end-of-session line, in order. Four done against three
  // sent comes from the address-less row.
  const std::vector<std::string> expected = {
      Text(*workspace, "qsSessionProjectRelease", workspace->project().Release),
      workspace->Lookup("qsSmtpServer") + "127.0.0.1:" + std::to_string(peer.port()),
      workspace->Lookup("qsGetRecCount"),  // the file was not counted yet
      Format(workspace->Lookup("qsFirstEmailResult"), {"p1@example.org"}),
      Text(*workspace, "qsDoneResults", 4),
      Text(*workspace, "qsSentResults", 3),
      workspace->Lookup("qsNoMailResult"),
      Format(workspace->Lookup("qsLastEmailResult"), {"p3@example.org"}),
      Format(workspace->Lookup("qsSessionLength"), {"0 \""}),
  };
  // At least ten lines, so history.end() - 10 below stays inside the vector.
  ASSERT_GE(history.size(), expected.size() + 1);
  // After the root, day and session nodes; the last line is the end of the session.
  EXPECT_EQ(std::vector<std::string>(history.end() - 10, history.end() - 1), expected);
  // rfind(prefix, 0) == 0 tests that the line starts with the end-of-session text filled with an
  // empty argument.
  EXPECT_EQ(history.back().rfind(Format(workspace->Lookup("qsEndSession"), {""}), 0), 0u);
}

TEST_F(SessionTest, OneRefusedAddressIsAnErrorOfItsOwn) {
  // All five recipients go in one transaction; only p3 is answered 550, and DATA still follows for
  // the other four.
  PeerScript script = Connection({});
  script.push_back({"MAIL FROM:<bounce@example.org>", "250 OK\r\n"});
  for (const std::string& address : Addresses(1, 5)) {
    script.push_back({"RCPT TO:<" + address + ">",
                      address == "p3@example.org" ? "550 No such user\r\n" : "250 OK\r\n"});
  }
  script.push_back({"DATA", "354 Go\r\n"});
  script.push_back({"<data>", "250 Queued\r\n"});
  ScriptedSmtpPeer peer({script});
  auto workspace = Ready(List(5));
  UsePeer(*workspace, peer);

  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(workspace->Session().Counts.sent, 4);
  EXPECT_EQ(workspace->Session().Errors, "00001");
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 5u);
  // The log line index is 2 because lines follow list order and p3 is the third address.
  EXPECT_NE(log[2].find("\"p3@example.org\",\"Nouvelles\",\"" + workspace->Lookup("qsBadAddress")),
            std::string::npos);
  EXPECT_TRUE(HistoryHas(*workspace, workspace->Lookup("qsErrorResult")));
}

TEST_F(SessionTest, ARefusedAddressIsRememberedAsServed) {
  // The only recipient is refused, so the transaction is reset with RSET and sends no DATA.
  PeerScript script = Connection({});
  script.push_back({"MAIL FROM:<bounce@example.org>", "250 OK\r\n"});
  script.push_back({"RCPT TO:<p1@example.org>", "550 No such user\r\n"});
  script.push_back({"RSET", "250 OK\r\n"});
  ScriptedSmtpPeer peer({script});
  auto workspace = Ready(List(1));
  UsePeer(*workspace, peer);
  workspace->project().SetProjectId("juin");
  workspace->settings().emails_db_use = true;
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(workspace->Session().Counts.errors, 1);

  // With the store on, the second run against the simulator counts p1 as already served. A
  // permanent refusal is recorded in the store like a delivery.
  workspace->project().Smtp.Server = "simul";
  workspace->project().Smtp.Port = 25;
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.doubles, 1);
}

TEST_F(SessionTest, AnUnreachableServerEndsTheSessionWithItsSummary) {
  auto workspace = Ready(List(3));
  // Nothing listens on this port, so the connection itself fails before any transaction.
  workspace->project().Smtp.Server = "127.0.0.1";
  workspace->project().Smtp.Port = testing_support::ClosedLoopbackPort();
  workspace->project().SetProjectId("juin");
  workspace->settings().emails_db_use = true;

  EXPECT_EQ(Run(*workspace), SessionEnd::kServerFailed);
  EXPECT_EQ(workspace->Session().Counts.errors, 3);
  EXPECT_EQ(workspace->Session().Counts.sent, 0);
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  const std::vector<std::string> history = History(*workspace);
  const std::string prefix = workspace->Lookup("qsSendError");
  // Finds the qsSendError line that carries the connection's error text after its prefix.
  auto error = std::find_if(history.begin(), history.end(), [&](const std::string& line) {
    return line.rfind(prefix, 0) == 0 && line.size() > prefix.size();
  });
  ASSERT_NE(error, history.end());
  // Every address of the failed batch carries the connection's error as its result.
  EXPECT_NE(log[0].find("\"" + error->substr(prefix.size()) + "\""), std::string::npos);
  // The abort line comes right after the error line in the history.
  EXPECT_EQ(*(error + 1), workspace->Lookup("qsSessionAborted"));
  EXPECT_TRUE(HistoryHas(*workspace, Text(*workspace, "qsErrorResults", 3)));
  EXPECT_FALSE(workspace->HasState(msSending));

  // None of them reached a server: the next session sends to all three.
  workspace->project().Smtp.Server = "simul";
  workspace->project().Smtp.Port = 25;
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.sent, 3);
  EXPECT_EQ(workspace->Session().Counts.doubles, 0);
}

TEST_F(SessionTest, AFileThatGrewAfterItsCountIsSentWholeWithoutANegativeCount) {
  auto workspace = Ready(List(2));
  // Counting first stores a count of two, before the file gains address-less rows ahead of its
  // addresses.
  ASSERT_EQ(workspace->recipients().GetRecordCount(true), 2);
  // Lines without an address came in front of the two addresses after the count.
  WriteFile(home_.File("list.txt"),
            "Nom;Prénom;Email\r\n;;\r\n;;\r\n;;\r\nLast1;First1;p1@example.org\r\n"
            "Last2;First2;p2@example.org\r\n");
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.sent, 2);
  // More rows are read than the stored count of two, and the remaining count stays at zero.
  EXPECT_EQ(workspace->Session().Todo, "00000");
}

TEST_F(SessionTest, ResumingSkipsUpToTheExactAddress) {
  const struct {
    const char* resume;
    int sent;
  } cases[] = {{"p3@example.org", 2}, {"P3@example.org", 0}, {"nobody@example.org", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resume);
    auto workspace = Ready(List(5));
    // send off and resume on is the resume choice; the server is still the simulator.
    workspace->settings().send = false;
    workspace->settings().resume = true;
    workspace->project().ResumeAddress = c.resume;

    EXPECT_EQ(Run(*workspace, 0, c.resume), SessionEnd::kCompleted);
    EXPECT_EQ(workspace->Session().Counts.sent, c.sent);
    EXPECT_EQ(workspace->Session().Counts.processed, 5);
    // Read to its end: the resume point is cleared and the choice is the whole file again.
    EXPECT_EQ(workspace->project().ResumeAddress, "");
    EXPECT_TRUE(workspace->settings().send);
    EXPECT_FALSE(workspace->settings().resume);
  }
}

TEST_F(SessionTest, AbortWhilePausedEndsAtOnceWithTheSummary) {
  auto workspace = Ready(List(5));
  // Outside quick mode each address has its own transaction, so a pause can come between two
  // deliveries.
  workspace->settings().quick_send = false;
  bool paused = false;
  // Called while the session waits: the first call after one delivery pauses, and a later call
  // aborts once the paused session shows its resume control.
  host_.onPump = [&] {
    if (!paused && workspace->Session().Counts.sent == 1) {
      paused = true;
      workspace->TogglePause();
    } else if (workspace->Session().ResumeVisible) {
      workspace->RequestAbort();
    }
  };

  // Stopped before the end of the list: a script must be able to tell.
  EXPECT_EQ(Run(*workspace), SessionEnd::kStopped);
  host_.onPump = nullptr;
  // The pause is noticed once the transaction under way has ended.
  const int32_t sent = workspace->Session().Counts.sent;
  EXPECT_TRUE(sent == 1 || sent == 2) << sent;
  EXPECT_NE(std::find(actions_.begin(), actions_.end(), workspace->Lookup("qsSessionPaused")),
            actions_.end());
  // Only the closing 3000 ms timer was started; the user's pause starts no timer.
  EXPECT_EQ(timer_starts_, std::vector<int>{3000});  // no automatic pause
  EXPECT_TRUE(
      HistoryHas(*workspace, Text(*workspace, sent == 1 ? "qsSentResult" : "qsSentResults", sent)));
  EXPECT_EQ(workspace->project().ResumeAddress, "p" + std::to_string(sent) + "@example.org");
  EXPECT_FALSE(workspace->HasState(msSending));
}

TEST_F(SessionTest, BlacklistedAddressesAreFilteredAndCounted) {
  auto workspace = Ready(List(5));
  // The typed entry differs from p2 only in case, yet it filters p2 in the second run.
  workspace->lists().AddTypedBlacklistAddresses("P2@Example.org");
  workspace->lists().Blacklist().AddDomainEntry(
      ".example.org");  // an ending: no address of the list
  // A plain domain filters every address of the list, so all five are filtered in the first run.
  workspace->lists().Blacklist().AddDomainEntry("example.org");
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.filtered, 5);
  EXPECT_EQ(workspace->project().Filtered, 5);

  workspace->lists().Blacklist().ClearDomainEntries();
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.filtered, 1);
  EXPECT_EQ(workspace->Session().Counts.sent, 4);
  EXPECT_EQ(workspace->Session().Filtered, "00001");
  // The project's total adds up over sessions: 5 + 1 = 6.
  EXPECT_EQ(workspace->project().Filtered, 6);
  EXPECT_TRUE(HistoryHas(*workspace, workspace->Lookup("qsFilteredResult")));
  EXPECT_EQ(LogLines().size(), 4u);  // no line for a filtered address
}

TEST_F(SessionTest, PreconditionsRefuseTheRunBeforeAnythingHappens) {
  const struct {
    const char* name;
    const char* key;  // nullptr: refused without a message
  } cases[] = {{"missing file", "qsDestFileNotExists"},
               {"no address column", "qsNoEmailField"},
               {"no sender", "qsNoSenderField"},
               {"already sending", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto workspace = Ready(List(2));
    const std::string name = c.name;
    // Each case breaks one precondition of an otherwise ready workspace.
    if (name == "missing file") RemoveFile(home_.File("list.txt"));
    if (name == "no address column") {
      WriteFile(home_.File("other.txt"), "Nom;Ville\r\nDupont;Paris\r\n");
      workspace->recipients().SetRecipientsFile(home_.File("other.txt"), false, -1, -1);
    }
    if (name == "no sender") workspace->project().Smtp.Sender.clear();
    if (name == "already sending") workspace->SetState(msSending, true);
    host_.shown.clear();

    EXPECT_EQ(Run(*workspace), SessionEnd::kRefused);
    EXPECT_TRUE(workspace->project().History.Empty());
    if (c.key) {
      ASSERT_EQ(host_.shown.size(), 1u);
      EXPECT_NE(host_.shown[0].text.find(workspace->Lookup(c.key)), std::string::npos);
    } else {
      EXPECT_TRUE(host_.shown.empty());
    }
  }
}

TEST_F(SessionTest, TheSentStoreSkipsAddressesAlreadyServedExceptInATestSession) {
  auto workspace = Ready(List(3));
  workspace->project().SetProjectId("juin");
  workspace->settings().emails_db_use = true;
  // 0 makes the store match addresses sent in any release of the project, so raising Release to 2
  // below still finds p1 and p2.
  workspace->settings().emails_db_check = 0;  // any release of this project
  EXPECT_EQ(Run(*workspace, 2), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->project().SentRelease, workspace->project().Release);

  WriteFile(home_.File("list.txt"), List(4));
  workspace->project().Release = 2;
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  // List(4) has p1 to p4; the two stored by the limited first run are doubles and p3, p4 are sent.
  EXPECT_EQ(workspace->Session().Counts.doubles, 2);
  EXPECT_EQ(workspace->Session().Counts.sent, 2);
  EXPECT_TRUE(HistoryHas(*workspace, Text(*workspace, "qsDoubleResults", 2)));

  // A test session sends to the first addresses whatever the store says, and leaves the
  // project's session count alone.
  const int32_t sessions = workspace->project().Sessions;
  // A test session ignores the store, so with a limit of three it sends p1 to p3 again.
  workspace->SetState(msTestSession, true);
  EXPECT_EQ(Run(*workspace, 3), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.sent, 3);
  EXPECT_EQ(workspace->project().Sessions, sessions);
  EXPECT_EQ(
      History(*workspace).back().rfind(Format(workspace->Lookup("qsEndTestSession"), {""}), 0), 0u);
}

TEST_F(SessionTest, TheStatisticsRequestFollowsARealSessionOfMoreThanThreeMessages) {
  // One recorder serves all cases. Its request count is read before each run, and only the
  // difference is checked.
  RequestRecorder recorder;
  const struct {
    int people;
    bool test;
    size_t requests;
  } cases[] = {{3, false, 0}, {4, false, 1}, {5, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.people);
    auto workspace = Ready(List(c.people));
    // Writes and opens a language store whose Url section points the statistics address at the
    // recorder.
    WriteLanguageStore(ParseLanguageSource("[Url]\nS=" + recorder.Url("/stats") + "\n@=\n"),
                       AppFolder() + "Tessaline.zz");
    workspace->texts().Open("zz");
    workspace->SetState(msTestSession, c.test);
    const size_t before = recorder.Requests().size();

    EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
    const std::vector<std::string> requests = recorder.Requests();
    ASSERT_EQ(requests.size() - before, c.requests);
    if (c.requests) {
      // The query carries the session's sent count of 4, in the same form that StatisticsQuery
      // builds.
      EXPECT_EQ(requests.back().rfind("GET /stats?prd=TLP1%2E15b&count=4 HTTP/", 0), 0u);
    }
  }
}

TEST_F(SessionTest, ABatchFileRunsItsActionsAndClosesTheWindow) {
  auto workspace = Ready(List(5));
  const std::string project = home_.File("juin.mlg");
  ASSERT_TRUE(workspace->SaveProjectAs(project));
  WriteFile(home_.File("other.txt"), List(3));
  // The batch names the saved project, another recipients file of three, the log and the actions
  // "send=2", "Quit" and "Send" in that order.
  WriteFile(home_.File("run.sbb"), "Project=" + project +
                                       "\r\nRecipients=" + home_.File("other.txt") +
                                       "\r\nLog=" + log_ + "\r\nActions=send=2;Quit;Send\r\n");
  bool closed = false;
  FunctionObserver window;
  window.onCloseRequested = [&] { closed = true; };
  window.Observe(*workspace);

  const Workspace::BatchOutcome outcome = workspace->RunBatch(home_.File("run.sbb"));
  // A batch that ran, loaded its project, found its recipients and reached Quit.
  EXPECT_TRUE(outcome.ran && outcome.projectLoaded && outcome.recipientsFound && outcome.quit);
  EXPECT_EQ(outcome.worstSession, SessionEnd::kCompleted);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(workspace->BatchRunning);
  EXPECT_FALSE(workspace->ProjectDirty());
  // Two sent: the limited send=2 session is the last one counted.
  EXPECT_EQ(workspace->Session().Counts.sent, 2);
  const std::vector<std::string> log = LogLines();
  // Eight lines, with the start at 0, the send=2 action at 3, Quit at 6 and the end at 7, so no
  // line of the Send after Quit fits between them.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_NE(log.front().find(",\"Start batch session\""), std::string::npos);
  EXPECT_NE(log[3].find(",\"Do batch action : send=2\""), std::string::npos);
  EXPECT_NE(log[6].find(",\"Do batch action : Quit\""), std::string::npos);
  EXPECT_NE(log.back().find(",\"End batch session\""), std::string::npos);

  // The file on disk keeps its own recipients; only the history block was written.
  Project reloaded;
  ASSERT_TRUE(LoadProject(project, reloaded, {}).status.ok());
  EXPECT_EQ(reloaded.Recipients.file, home_.File("list.txt"));
  EXPECT_EQ(reloaded.Sessions, 1);
  EXPECT_EQ(reloaded.SentCount, 2);

  // A missing batch file leaves ran false.
  EXPECT_FALSE(workspace->RunBatch(home_.File("missing.sbb")).ran);
}

TEST_F(SessionTest, TheBatchFileMakerWritesTheResumeChoiceAsASendAfterTheAddress) {
  auto workspace = Ready(List(5));
  ASSERT_TRUE(workspace->SaveProjectAs(home_.File("juin.mlg")));
  workspace->settings().send = false;
  workspace->settings().resume = true;
  workspace->project().ResumeAddress = "p2@example.org";
  // Resume on with p2 as its point is written as a Resume line and a plain Send action followed by
  // Quit.
  ASSERT_TRUE(workspace->MakeBatchFile(home_.File("made.sbb")));
  const std::string text = ReadFile(home_.File("made.sbb"));
  EXPECT_NE(text.find("Resume=p2@example.org\r\n"), std::string::npos);
  EXPECT_NE(text.find("Actions=Send;Quit\r\n"), std::string::npos);

  // Run as written, it sends to the rest of the file.
  EXPECT_TRUE(workspace->RunBatch(home_.File("made.sbb")).quit);
  // Running the written batch skips p1 and p2 and sends p3 to p5.
  EXPECT_EQ(workspace->Session().Counts.sent, 3);
}

TEST_F(SessionTest, TheSessionPageCommandsOnTheLogAndTheHistory) {
  // The second address holds markup, which the report must show as text.
  auto workspace = Ready("Nom;Email\r\nBob;bob@example.org\r\nAnne;<b>x@example.org\r\n");
  ASSERT_TRUE(workspace->SaveProjectAs(home_.File("juin.mlg")));
  workspace->settings().log_file = log_;
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);

  // The report keeps markup found in an address as text.
  const std::string report = workspace->HistoryReport(false);
  // The report is written beside the saved project, named after it.
  EXPECT_EQ(report, home_.File("Report juin.html"));
  const std::string page = ReadFile(report);
  EXPECT_NE(page.find("&lt;b&gt;x@example.org"), std::string::npos);
  EXPECT_EQ(page.find("<b>x@"), std::string::npos);

  workspace->ResetSessionCount();
  EXPECT_EQ(workspace->project().Sessions, 0);
  // Deleting the top history node empties the history, marks the project changed, and leaves
  // HistoryReport returning an empty path.
  workspace->DeleteHistoryNode(0);
  EXPECT_TRUE(workspace->project().History.Empty());
  EXPECT_TRUE(workspace->ProjectDirty());
  EXPECT_EQ(workspace->HistoryReport(false), "");

  ASSERT_TRUE(FileExists(log_));
  EXPECT_TRUE(workspace->ClearLogFile());
  EXPECT_FALSE(FileExists(log_));
}

// --- Faults of the server, the list and the process ---------------------------------------------

// The greeting and one transaction's commands up to its DATA, every recipient accepted.
PeerScript Transaction(PeerScript script, const std::vector<std::string>& recipients) {
  // Takes the script by value and returns it extended. No reply to "<data>" is added, so the
  // caller chooses what follows the message, e.g. a closed connection.
  script.push_back({"MAIL FROM:<bounce@example.org>", "250 OK\r\n"});
  for (const std::string& address : recipients) {
    script.push_back({"RCPT TO:<" + address + ">", "250 OK\r\n"});
  }
  script.push_back({"DATA", "354 Go\r\n"});
  return script;
}

class SessionFaultTest : public SessionTest {
 protected:
  // A project saved in the scratch folder (a session then keeps a journal beside it), with the
  // sent-addresses store on.
  std::unique_ptr<Workspace> Saved(const std::string& listText) {
    // Store on for any release, and the project saved, so a session keeps a journal beside
    // project_ and stores what it sends.
    auto workspace = Ready(listText);
    workspace->settings().emails_db_use = true;
    workspace->settings().emails_db_check = 0;
    EXPECT_TRUE(workspace->SaveProjectAs(project_));
    host_.shown.clear();
    return workspace;
  }
  void UseSimulator(Workspace& workspace) {
    workspace.project().Smtp.Server = "simul";
    workspace.project().Smtp.Port = 25;
  }
  std::vector<std::string> Logged(const std::string& address) {
    std::vector<std::string> lines;
    for (const std::string& line : LogLines()) {
      if (line.find("\"" + address + "\"") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  bool Shown(const std::string& text) {
    // Substring search over every message shown, in any order.
    return std::any_of(host_.shown.begin(), host_.shown.end(),
                       [&](const auto& box) { return box.text.find(text) != std::string::npos; });
  }

  std::string project_ = home_.File("juin.mlg");
};

TEST_F(SessionFaultTest, AReplyLostAfterTheDataMakesTheAddressUncertainNeverSentAgain) {
  // p1 is delivered. p2's data is sent, and then the connection closes without a reply. The second
  // scripted connection is kept for a later session.
  PeerScript first = Transaction(Connection({{"p1@example.org"}}), {"p2@example.org"});
  first.push_back({"<data>", "<close>"});  // the server kept the message, the reply is lost
  ScriptedSmtpPeer peer({first, Connection({{"p3@example.org"}})});
  auto workspace = Saved(List(3));
  // One address per transaction, so the lost reply concerns p2 only.
  workspace->settings().quick_send = false;
  UsePeer(*workspace, peer);

  // With a limit of two the session ends at p2; the uncertain address is neither retried nor
  // counted as an error.
  EXPECT_EQ(Run(*workspace, 2), SessionEnd::kCompleted);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  // p2 was not offered again: the second connection is the next session's.
  ASSERT_EQ(peer.connections().size(), 1u);
  EXPECT_EQ(workspace->Session().Counts.uncertain, 1);
  EXPECT_EQ(workspace->Session().Uncertain, "00001");
  EXPECT_EQ(workspace->Session().Counts.errors, 0);
  EXPECT_EQ(workspace->project().Uncertain, std::vector<std::string>{"p2@example.org"});
  // The resume point goes past it, and the log and the history say what happened.
  EXPECT_EQ(workspace->project().ResumeAddress, "p2@example.org");
  ASSERT_EQ(Logged("p2@example.org").size(), 1u);
  EXPECT_NE(Logged("p2@example.org")[0].find(workspace->Lookup("qsUncertainSend")),
            std::string::npos);
  EXPECT_TRUE(HistoryHas(*workspace, workspace->Lookup("qsUncertainResult")));

  // A resumed session goes on with p3; a whole new one skips p1 and p2 as already served.
  workspace->settings().resume = true;
  workspace->settings().send = false;
  ScriptedSmtpPeer next({Connection({{"p3@example.org"}})});
  UsePeer(*workspace, next);
  // The resumed run goes on after p2 and sends p3 on a fresh peer.
  EXPECT_EQ(Run(*workspace, 0, workspace->project().ResumeAddress), SessionEnd::kCompleted);
  next.Stop();
  EXPECT_TRUE(next.errors().empty()) << next.errors().front();
  EXPECT_EQ(workspace->Session().Counts.sent, 1);
  UseSimulator(*workspace);
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  // A whole-file run through the simulator finds all three served: p1 and p3 sent, and p2
  // uncertain.
  EXPECT_EQ(workspace->Session().Counts.doubles, 3);
  EXPECT_TRUE(HistoryHas(*workspace, workspace->Lookup("qsAllAlreadySent")));

  // Only the user's explicit demand sends it again; it then leaves the list.
  EXPECT_EQ(workspace->RetryUncertain(log_), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.sent, 1);
  EXPECT_EQ(Logged("p2@example.org").size(), 2u);
  EXPECT_TRUE(workspace->project().Uncertain.empty());
  // The lists and the resume point are in the file, not only in memory.
  Project stored;
  ASSERT_TRUE(LoadProject(project_, stored, {}).status.ok());
  EXPECT_TRUE(stored.Uncertain.empty());
  // The journal file is removed once the session ends.
  EXPECT_FALSE(FileExists(DeliveryJournal::PathFor(project_)));
}

TEST_F(SessionFaultTest, TooManyRecipientsSendsTheRestInTheNextTransactions) {
  PeerScript script = Connection({});
  const std::vector<std::vector<std::string>> transactions = {Addresses(1, 2), Addresses(3, 4),
                                                              Addresses(5, 5)};
  // After each batch's accepted recipients, the next batch's first address is answered 452. DATA
  // then carries only the accepted ones, and that address opens the next transaction, giving
  // batches of 2, 2 and 1.
  for (size_t t = 0; t < transactions.size(); ++t) {
    script.push_back({"MAIL FROM:<bounce@example.org>", "250 OK\r\n"});
    for (const std::string& address : transactions[t]) {
      script.push_back({"RCPT TO:<" + address + ">", "250 OK\r\n"});
    }
    if (t + 1 < transactions.size()) {
      script.push_back({"RCPT TO:<" + transactions[t + 1][0] + ">", "452 4.5.3 Too many\r\n"});
    }
    script.push_back({"DATA", "354 Go\r\n"});
    script.push_back({"<data>", "250 Queued\r\n"});
  }
  ScriptedSmtpPeer peer({script});
  auto workspace = Saved(List(5));
  UsePeer(*workspace, peer);

  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(workspace->Session().Counts.sent, 5);
  EXPECT_EQ(workspace->Session().Counts.errors, 0);
  EXPECT_EQ(workspace->Session().Counts.deferred, 0);
  // Each address is logged once: the 452 answer writes no line of its own.
  for (const std::string& address : Addresses(1, 5)) EXPECT_EQ(Logged(address).size(), 1u);
}

TEST_F(SessionFaultTest, DeferredAddressesAreTriedAgainThenLeftForTheNextSessionFirst) {
  // p2 is greylisted each time it is offered, and its transaction is reset with RSET before p3's.
  const PeerStep greylisted{"RCPT TO:<p2@example.org>", "451 4.7.1 Greylisted\r\n"};
  PeerScript first = Connection({{"p1@example.org"}});
  first.push_back({"MAIL FROM:<bounce@example.org>", "250 OK\r\n"});
  first.push_back(greylisted);
  first.push_back({"RSET", "250 OK\r\n"});
  // After the reset the same connection carries p3's transaction.
  first = Transaction(first, {"p3@example.org"});
  first.push_back({"<data>", "250 Queued\r\n"});
  // The try at the end of the session, on a new connection: deferred again.
  PeerScript again = Connection({});
  again.push_back({"MAIL FROM:<bounce@example.org>", "250 OK\r\n"});
  again.push_back(greylisted);
  again.push_back({"RSET", "250 OK\r\n"});
  ScriptedSmtpPeer peer({first, again});
  auto workspace = Saved(List(3));
  workspace->settings().quick_send = false;
  // With deferred_retry 0 the test expects exactly one more try: a second connection at the end of
  // the session, also answered 451.
  workspace->settings().deferred_retry = 0;
  UsePeer(*workspace, peer);

  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(peer.connections().size(), 2u);
  EXPECT_EQ(workspace->Session().Counts.sent, 2);
  EXPECT_EQ(workspace->Session().Counts.errors, 0);
  EXPECT_EQ(workspace->Session().Counts.deferred, 1);
  EXPECT_EQ(workspace->project().Deferred, std::vector<std::string>{"p2@example.org"});
  EXPECT_TRUE(HistoryHas(*workspace, workspace->Lookup("qsDeferredResult")));
  const std::vector<std::string> tries = Logged("p2@example.org");
  ASSERT_EQ(tries.size(), 2u);
  // The first try's log line carries the server's reply text.
  EXPECT_NE(tries[0].find("451 4.7.1 Greylisted"), std::string::npos) << tries[0];

  // Not recorded as sent: the next session tries it first, and only it.
  UseSimulator(*workspace);
  const size_t logged = LogLines().size();
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.sent, 1);
  // The next session offers p2 first. The other two are doubles from the store, and p2 leaves the
  // deferred list once sent.
  EXPECT_EQ(workspace->Session().Counts.doubles, 2);
  ASSERT_EQ(LogLines().size(), logged + 1);
  EXPECT_NE(LogLines().back().find("\"p2@example.org\""), std::string::npos);
  EXPECT_TRUE(workspace->project().Deferred.empty());
}

TEST_F(SessionFaultTest, AddressesThatCouldCarryCommandsNeverReachTheServer) {
  const std::string tooLong = std::string(250, 'a') + "@example.org";
  // Each address holds something that would change the RCPT line if sent as is: a closing bracket
  // with parameters, brackets, control bytes, a space, an empty local part, or more than 250
  // characters.
  const std::vector<std::string> bad = {
      "b@example.org> NOTIFY=SUCCESS ORCPT=rfc822:x@evil.example",
      "<c@example.org>",
      "v\x0bt@example.org",
      "sp ace@example.org",
      "nul\x01@example.org",
      "@example.org",
      tooLong,
  };
  std::string list = "Nom;Email\r\n";
  for (const std::string& address : bad) list += "X;" + address + "\r\n";
  list += "Y;good@example.org\r\n";
  ScriptedSmtpPeer peer({Connection({{"good@example.org"}})});
  auto workspace = Ready(list);
  UsePeer(*workspace, peer);

  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  ASSERT_EQ(peer.connections().size(), 1u);
  // Lines not starting with RCPT pass; the only RCPT line allowed is the good address's.
  for (const std::string& line : peer.connections()[0].lines) {
    EXPECT_TRUE(line.find("RCPT") != 0 || line == "RCPT TO:<good@example.org>") << line;
  }
  EXPECT_EQ(workspace->Session().Counts.sent, 1);
  // Every rejected address counts as one error and gets one log line with qsBadAddress.
  EXPECT_EQ(workspace->Session().Counts.errors, static_cast<int32_t>(bad.size()));
  for (const std::string& address : bad) {
    const std::vector<std::string> logged = Logged(address);
    ASSERT_EQ(logged.size(), 1u) << address;
    EXPECT_NE(logged[0].find(workspace->Lookup("qsBadAddress")), std::string::npos);
  }
}

TEST_F(SessionFaultTest, ABatchNeverHoldsOneAddressTwice) {
  // Without the store each line still gets its message, as outside quick mode: in two
  // transactions, never two RCPT in one.
  ScriptedSmtpPeer peer({Connection({{"p1@example.org"}, {"P1@example.org", "p2@example.org"}})});
  auto workspace = Ready("Email\r\np1@example.org\r\nP1@example.org\r\np2@example.org\r\n");
  UsePeer(*workspace, peer);
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(workspace->Session().Counts.sent, 3);

  // With it, the second is already served by the batch under way.
  ScriptedSmtpPeer once({Connection({{"p1@example.org", "p2@example.org"}})});
  UsePeer(*workspace, once);
  // A fresh store file, so the earlier run leaves nothing in it.
  workspace->project().SetProjectId("juin");
  workspace->settings().emails_db_use = true;
  workspace->settings().emails_db = home_.File("other.edb");
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  once.Stop();
  EXPECT_TRUE(once.errors().empty()) << once.errors().front();
  EXPECT_EQ(workspace->Session().Counts.sent, 2);
  // The store treats P1 as already served by p1, unlike the case-sensitive resume match.
  EXPECT_EQ(workspace->Session().Counts.doubles, 1);
}

TEST_F(SessionFaultTest, AProjectThatAnotherProgramSendsIsRefused) {
  auto workspace = Saved(List(2));
  FileLock other;
  // Another holder of the journal's lock, as a second program sending the project would be.
  ASSERT_EQ(other.TryLock(DeliveryJournal::PathFor(project_), true), FileLock::Result::kLocked);
  EXPECT_EQ(Run(*workspace), SessionEnd::kRefused);
  EXPECT_TRUE(Shown(Format(workspace->Lookup("qsProjectBusy"), {0})));
  EXPECT_EQ(workspace->project().Sessions, 0);
  // Opening it meanwhile settles nothing: the session still runs.
  EXPECT_FALSE(workspace->RecoverInterruptedSession());
  other.Release();
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.sent, 2);
}

// A journal as a session killed in its third transaction leaves it.
void WriteInterruptedJournal(const std::string& project, const Project& p, const std::string& log,
                             const std::string& id) {
  // The lock is taken before the journal starts and is moved into it. Abandon then leaves the file
  // in place, as a killed process would.
  FileLock lock;
  ASSERT_EQ(lock.TryLock(DeliveryJournal::PathFor(project), true), FileLock::Result::kLocked);
  JournalHeader h;
  h.sessionId = id;
  h.startedAt = 1700000000;
  h.storeMode = 1;
  h.projectId = p.ProjectId;
  h.release = p.Release;
  h.followResume = true;
  h.logUse = true;
  h.logFile = log;
  h.subject = "Nouvelles";
  h.baseSent = p.SentCount;
  h.baseSessions = p.Sessions;
  DeliveryJournal journal;
  ASSERT_TRUE(journal.Start(std::move(lock), h));
  journal.History(1700000001, "");
  journal.History(1700000001, "Session history line");
  // p1 and p2 are sent together and settled as delivered. p3 is settled as deferred, and p4's
  // transaction is left in flight.
  journal.InFlight(SendPass::kMain, {"p1@example.org", "p2@example.org"},
                   {3, 0, 0, 1, "p2@example.org"});
  journal.Settled({{1700000002, SendPass::kMain, Delivery::kDelivered, "p1@example.org", "OK"},
                   {1700000002, SendPass::kMain, Delivery::kDelivered, "p2@example.org", "OK"}},
                  {3, 0, 0, 1, "p2@example.org"});
  journal.Settled({{1700000003, SendPass::kMain, Delivery::kDeferred, "p3@example.org", "451"}},
                  {4, 0, 0, 1, "p3@example.org"});
  journal.InFlight(SendPass::kMain, {"p4@example.org"}, {5, 0, 0, 1, "p4@example.org"});
  journal.Abandon();
}

TEST_F(SessionFaultTest, AnInterruptedSessionIsSettledWhenItsProjectOpensAndOnlyOnce) {
  auto workspace = Saved(List(5));
  // The log has the lines of the addresses settled before p4's data went out; p4 has none.
  AppendLogLine(log_, LogEntryText("p1@example.org", "Nouvelles", "OK"));
  AppendLogLine(log_, LogEntryText("p2@example.org", "Nouvelles", "OK"));
  AppendLogLine(log_, LogEntryText("p3@example.org", "Nouvelles", "451"));
  WriteInterruptedJournal(project_, workspace->project(), log_, "aaaabbbbccccdddd");
  const size_t historyBefore = History(*workspace).size();

  ASSERT_TRUE(workspace->OpenProjectFile(project_));
  const Project& p = workspace->project();
  EXPECT_FALSE(FileExists(DeliveryJournal::PathFor(project_)));
  // Settling counts p1 and p2 as sent and one session. p4 was in flight, so it becomes both the
  // resume point and uncertain, and p3 stays deferred.
  EXPECT_EQ(p.SentCount, 2);
  EXPECT_EQ(p.Sessions, 1);
  EXPECT_EQ(p.ResumeAddress, "p4@example.org");  // in flight: it may have been delivered
  EXPECT_EQ(p.Uncertain, std::vector<std::string>{"p4@example.org"});
  EXPECT_EQ(p.Deferred, std::vector<std::string>{"p3@example.org"});
  const size_t historyAfter = History(*workspace).size();
  EXPECT_GT(historyAfter, historyBefore);
  EXPECT_TRUE(HistoryHas(*workspace, "Session history line"));
  EXPECT_TRUE(HistoryHas(*workspace, Text(*workspace, "qsSentResults", 2)));
  EXPECT_TRUE(HistoryHas(*workspace, workspace->Lookup("qsUncertainResult")));
  // The message's date is taken from the journal's last settled entry.
  EXPECT_TRUE(Shown(Format(workspace->Lookup("qsSessionRecovered"),
                           {FormatShortDateTime(LocalTimeAt(1700000003)), 2, 1})));
  // Each address has its one log line, the missing ones written now.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(Logged("p" + std::to_string(i) + "@example.org").size(), 1u) << i;
  }

  // Settled again (the program stopped before the journal was removed): nothing counts twice.
  WriteInterruptedJournal(project_, workspace->project(), log_, "aaaabbbbccccdddd");
  ASSERT_TRUE(workspace->OpenProjectFile(project_));
  EXPECT_EQ(workspace->project().SentCount, 2);
  EXPECT_EQ(History(*workspace).size(), historyAfter);
  EXPECT_EQ(LogLines().size(), 4u);
  EXPECT_FALSE(FileExists(DeliveryJournal::PathFor(project_)));

  // The next session skips what may have reached the server and tries p3 first.
  UseSimulator(*workspace);
  workspace->settings().send = true;
  workspace->settings().resume = false;
  EXPECT_EQ(Run(*workspace), SessionEnd::kCompleted);
  EXPECT_EQ(workspace->Session().Counts.sent, 2);     // p3, then p5
  EXPECT_EQ(workspace->Session().Counts.doubles, 3);  // p1, p2, p4
  // Index 4 is this session's first line, after the four recovered ones, so p3 goes before p5.
  EXPECT_NE(LogLines()[4].find("p3@example.org"), std::string::npos);
}

}  // namespace
}  // namespace tess
