/*
 * Drives SmtpClient against ScriptedSmtpPeer scripts, one script per connection the client is
 * expected to make. The tests check how each server reply sets a recipient's State and Reply, when
 * a failed try reconnects, and when the client must stop instead. A test builds the peer, sets up
 * the client through Configure, sends or opens, and only then stops the peer, so the peer's thread
 * has finished writing connections() and errors() before they are read. The helpers reduce a
 * recipient list to its states, its replies or a short snapshot for the callbacks, and turn a
 * thrown SmtpError into its text. Texts returns each message key wrapped in angle brackets, so an
 * error such as "<qsSmtpError>" shows which text the client chose.
 */
#include "smtp/smtp_client.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "smtp/scripted_smtp_peer.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::PeerScript;
using testing_support::PeerStep;
using testing_support::ScriptedSmtpPeer;

const PeerStep kGreeting{"", "220 peer ESMTP\r\n"};
// The "*" lets any host name follow EHLO.
const PeerStep kEhlo{"EHLO *", "250 peer\r\n"};
const PeerStep kHelo{"HELO *", "250 peer\r\n"};
const PeerStep kMail{"MAIL FROM:<from@example.org>", "250 OK\r\n"};
const PeerStep kRcptA{"RCPT TO:<a@x.org>", "250 OK\r\n"};
const PeerStep kRcptB{"RCPT TO:<b@x.org>", "250 OK\r\n"};
const PeerStep kData{"DATA", "354 Go\r\n"};
// Reads the whole message up to the lone "." line, then queues it.
const PeerStep kDataEnd{"<data>", "250 Queued\r\n"};
// 452 for b after a has been accepted: the server takes no more recipients in this transaction.
const PeerStep kTooManyForB{"RCPT TO:<b@x.org>", "452 4.5.3 Too many recipients\r\n"};

TSpamRecipients Recipients(std::initializer_list<const char*> addresses) {
  TSpamRecipients list;
  // Each recipient starts with state 7 and reply "stale", values Send must overwrite. Any value
  // left unchanged would show in the checks.
  for (const char* address : addresses) list.push_back({address, 7, "stale"});
  return list;
}

std::vector<int> States(const TSpamRecipients& list) {
  std::vector<int> states;
  for (const TSpamRecipient& r : list) states.push_back(r.State);
  return states;
}

std::vector<std::string> Replies(const TSpamRecipients& list) {
  std::vector<std::string> replies;
  for (const TSpamRecipient& r : list) replies.push_back(r.Reply);
  return replies;
}

// "a=2 b=0": what a callback saw.
std::string Snapshot(const TSpamRecipients& list) {
  // Only the part of each address before "@" is kept, so the expected texts stay short.
  std::string text;
  for (const TSpamRecipient& r : list) {
    if (!text.empty()) text += ' ';
    text += r.Address.substr(0, r.Address.find('@')) + "=" + std::to_string(r.State);
  }
  return text;
}

// How many times the peer received line, over every connection.
int Received(const ScriptedSmtpPeer& peer, const std::string& line) {
  // Counts exact line matches over every connection, so a retried command is counted once per
  // connection that received it.
  int count = 0;
  for (const auto& connection : peer.connections()) {
    count += static_cast<int>(std::count(connection.lines.begin(), connection.lines.end(), line));
  }
  return count;
}

// A client of the peer with texts that show their keys.
void Configure(SmtpClient& spam, const ScriptedSmtpPeer& peer, int security = ssNone) {
  // A 5-second timeout, the peer's port and the sender that kMail expects. The caller chooses the
  // security mode.
  SmtpSettings setup;
  setup.Server = "127.0.0.1";
  setup.Port = peer.port();
  setup.Sender = "from@example.org";
  setup.Timeout = 5;
  setup.Security = security;
  spam.Setup(setup);
  spam.Texts = [](std::string_view key) { return "<" + std::string(key) + ">"; };
}

// Only SmtpError is caught. Any other exception goes on up to the test.
std::string SendError(SmtpClient& spam, TSpamRecipients& list, std::string_view message) {
  try {
    spam.Send(list, message);
  } catch (const SmtpError& error) {
    return error.what();
  }
  return "(no error)";
}

std::string OpenError(SmtpClient& spam) {
  try {
    spam.Open();
  } catch (const SmtpError& error) {
    return error.what();
  }
  return "(no error)";
}

// Ports 25 and 0 leave the server name bare. Any other port is appended after ":".
TEST(SpamSetup, ServerCarriesThePortUnlessItIsTheDefault) {
  struct Case {
    int32_t port;
    const char* server;
  } cases[] = {{25, "mail.example.org"}, {0, "mail.example.org"}, {2525, "mail.example.org:2525"}};
  for (const Case& c : cases) {
    SmtpSettings setup;
    setup.Server = "mail.example.org";
    setup.Port = c.port;
    setup.Sender = "a@b.org";
    setup.Timeout = 12;
    setup.Auth = true;
    setup.Username = "u";
    setup.Password = "p";
    SmtpClient spam;
    spam.Setup(setup);
    EXPECT_EQ(spam.Server, c.server);
    EXPECT_EQ(spam.SenderAddress(), "a@b.org");
    EXPECT_EQ(spam.TimeOut, 12);
    EXPECT_TRUE(spam.Auth);
    EXPECT_EQ(spam.UserName + spam.Password, "up");
  }
}

// The first three characters must all be digits. A line that is shorter but all digits, such as
// "25", gives its value. A leading space, or a non-digit among the three, gives -1.
TEST(SpamReplyCode, IsTheNumberOfTheFirstThreeCharacters) {
  struct Case {
    const char* line;
    int code;
  } cases[] = {{"250 OK", 250}, {"250OK", 250}, {"354-go", 354}, {"OK", -1},
               {"", -1},        {"2x0 no", -1}, {"25", 25},      {" 250", -1}};
  for (const Case& c : cases) EXPECT_EQ(ReplyCode(c.line), c.code) << c.line;
}

// A dot at the start of the text, or right after any LF, is doubled. That includes a bare LF, as
// in "\n.d". Dots anywhere else stay single.
TEST(SpamDotStuffing, DoublesEveryLeadingDot) {
  EXPECT_EQ(DotStuffed(".a\r\nb.\r\n.\r\n..c\n.d"), "..a\r\nb.\r\n..\r\n...c\n..d");
  EXPECT_EQ(DotStuffed(""), "");
  EXPECT_EQ(DotStuffed("no dots\r\n"), "no dots\r\n");
}

// The "SIMUL" server needs no network. The callbacks still fire: every recipient is at 2 before
// the data and at 1 after the transaction.
TEST(SpamSimulation, DeliversEverythingWithoutTheNetwork) {
  SmtpClient spam;
  SmtpSettings setup;
  setup.Server = "SIMUL";
  spam.Setup(setup);
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
  std::vector<std::string> seen;
  spam.BeforeData = [&](const TSpamRecipients& r) { seen.push_back("before " + Snapshot(r)); };
  spam.AfterTransaction = [&](const TSpamRecipients& r) { seen.push_back("after " + Snapshot(r)); };
  spam.Open();
  spam.Send(list, "message");
  spam.Close();
  EXPECT_EQ(States(list), (std::vector<int>{1, 1}));
  EXPECT_EQ(seen, (std::vector<std::string>{"before a=2 b=2", "after a=1 b=1"}));
  EXPECT_FALSE(spam.Connected());

  // Another port makes it a host name like any other.
  setup.Port = 26;
  spam.Setup(setup);
  // With the port appended, the server is no longer the simulation name, so the one try of 2
  // seconds makes a real connection attempt, and it fails.
  EXPECT_EQ(spam.Server, "SIMUL:26");
  spam.TimeOut = 2;
  spam.MaxTry = 1;
  EXPECT_NE(SendError(spam, list, "message"), "(no error)");
}

TEST(SpamSend, DeliversToTheAcceptedRecipientsWithTheBodyDotStuffed) {
  ScriptedSmtpPeer peer({{kGreeting,
                          kEhlo,
                          kMail,
                          {"RCPT TO:<a@x.org>", "250 OK\r\n"},
                          {"RCPT TO:<b@x.org>", "550 No such user\r\n"},
                          {"RCPT TO:<c@x.org>", "251 Will forward\r\n"},
                          {"DATA", "354 Go\r\n"},
                          {"<data>", "250 Queued\r\n"}}});
  SmtpClient spam;
  Configure(spam, peer);
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org", "c@x.org"});
  // Lines a body could carry in any encoding that would end the data early unescaped.
  spam.Send(list, "Subject: t\r\n\r\n.\r\n.hidden\r\nend\r\n");
  spam.Close();
  peer.Stop();
  // 250 and 251 accept a recipient, while 550 refuses b and marks it -1.
  EXPECT_EQ(States(list), (std::vector<int>{1, -1, 1}));
  ASSERT_TRUE(peer.errors().empty()) << peer.errors()[0];
  ASSERT_EQ(peer.connections().size(), 1u);
  // Both leading dots are doubled on the wire. The final CR LF CR LF shows that the client writes
  // a CR LF before the closing "." even after a message that already ends in one.
  EXPECT_EQ(peer.connections()[0].body, "Subject: t\r\n\r\n..\r\n..hidden\r\nend\r\n\r\n");
  EXPECT_EQ(peer.connections()[0].lines.back(), "QUIT");
}

// Once every recipient is refused, the client sends RSET instead of DATA. The script holds no DATA
// step, so a DATA here would be recorded as a mismatch.
TEST(SpamSend, AllRefusedResetsWithoutData) {
  ScriptedSmtpPeer peer({{kGreeting,
                          kEhlo,
                          kMail,
                          {"RCPT TO:<a@x.org>", "550 No\r\n"},
                          {"RCPT TO:<b@x.org>", "553 No\r\n"},
                          {"RSET", "250 OK\r\n"}}});
  SmtpClient spam;
  Configure(spam, peer);
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
  spam.Send(list, "body\r\n");
  spam.Close();
  peer.Stop();
  EXPECT_EQ(States(list), (std::vector<int>{-1, -1}));
  EXPECT_TRUE(peer.errors().empty());
}

TEST(SpamSend, RefusedDataOnEveryTryLeavesThemUnsentWithTheLastError) {
  // A 554 to DATA on every connection. With the default tries the client connects three times,
  // then throws with the error text stored in each recipient's reply.
  PeerScript refusing{kGreeting, kEhlo, kMail, kRcptA, {"DATA", "554 No\r\n"}};
  ScriptedSmtpPeer peer({refusing, refusing, refusing});
  SmtpClient spam;
  Configure(spam, peer);
  TSpamRecipients list = Recipients({"a@x.org"});
  EXPECT_EQ(SendError(spam, list, "body\r\n"), "<qsSmtpError>");
  peer.Stop();
  EXPECT_EQ(States(list), (std::vector<int>{spUnsent}));
  EXPECT_EQ(Replies(list), (std::vector<std::string>{"<qsSmtpError>"}));
  EXPECT_EQ(peer.connections().size(), 3u);  // each try reconnected
  EXPECT_TRUE(peer.errors().empty());
}

// Until the end of the data has left, the server cannot have kept the message: a failed
// transaction goes again, on a new connection.
TEST(SpamSend, FailuresBeforeTheEndOfTheDataAreTriedAgain) {
  // For each case the first connection fails before the end of the data, and the second takes the
  // message. Both recipients end delivered, and AfterTransaction also fires for the failed
  // transaction.
  struct Case {
    const char* name;
    PeerScript failing;
  } cases[] = {
      {"greeting refused", {{"", "554 Go away\r\n"}}},
      {"sender refused", {kGreeting, kEhlo, {"MAIL FROM:*", "550 No\r\n"}}},
      {"dropped at RCPT", {kGreeting, kEhlo, kMail, kRcptA, {"RCPT TO:<b@x.org>", "<close>"}}},
      {"dropped at DATA", {kGreeting, kEhlo, kMail, kRcptA, kRcptB, {"DATA", "<close>"}}},
      {"DATA refused", {kGreeting, kEhlo, kMail, kRcptA, kRcptB, {"DATA", "554 No\r\n"}}},
      {"message refused",
       {kGreeting, kEhlo, kMail, kRcptA, kRcptB, kData, {"<data>", "554 Rejected\r\n"}}},
  };
  for (Case& c : cases) {
    ScriptedSmtpPeer peer({c.failing, {kGreeting, kEhlo, kMail, kRcptA, kRcptB, kData, kDataEnd}});
    SmtpClient spam;
    Configure(spam, peer);
    int transactions = 0;
    spam.AfterTransaction = [&](const TSpamRecipients&) { ++transactions; };
    TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
    EXPECT_EQ(SendError(spam, list, "body\r\n"), "(no error)") << c.name;
    spam.Close();
    peer.Stop();
    EXPECT_EQ(States(list), (std::vector<int>{spDelivered, spDelivered})) << c.name;
    EXPECT_EQ(peer.connections().size(), 2u) << c.name;
    EXPECT_EQ(transactions, 2) << c.name;
    EXPECT_TRUE(peer.errors().empty()) << c.name << ": " << peer.errors()[0];
  }
}

// Once the end of the data has left without a clear answer, the server may hold the message:
// it is not sent again, while a recipient left over after a 452 goes on in a new transaction.
TEST(SpamSend, NoAnswerToTheEndOfTheDataIsUncertainAndNeverRetried) {
  // a is accepted and b gets 452, so a is sent in a first transaction whose end of data goes
  // unanswered. a becomes uncertain with the failure in its reply, and is never asked again, while
  // b is delivered on a second connection with an empty reply.
  struct Case {
    const char* name;
    std::string reply;  // to the end of the data
    const char* failure;
  } cases[] = {
      {"closed", "<close>", "The server closed the connection."},
      {"silent", "", "Operation timed out"},
      {"no reply code", "Thanks\r\n", "not understood: Thanks"},
      {"not a final reply", "354 Again\r\n", "not understood: 354 Again"},
  };
  for (Case& c : cases) {
    ScriptedSmtpPeer peer(
        {{kGreeting, kEhlo, kMail, kRcptA, kTooManyForB, kData, {"<data>", c.reply}},
         {kGreeting, kEhlo, kMail, kRcptB, kData, kDataEnd}});
    SmtpClient spam;
    Configure(spam, peer);
    // A 1-second timeout keeps the silent case short. Staying under 3 seconds shows the client
    // waited for the reply only once.
    spam.TimeOut = 1;
    TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendError(spam, list, "body\r\n"), "(no error)") << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    spam.Close();
    peer.Stop();
    EXPECT_EQ(States(list), (std::vector<int>{spUncertain, spDelivered})) << c.name;
    EXPECT_NE(list[0].Reply.find(c.failure), std::string::npos) << c.name << ": " << list[0].Reply;
    EXPECT_EQ(list[1].Reply, "") << c.name;
    ASSERT_EQ(peer.connections().size(), 2u) << c.name;
    EXPECT_EQ(Received(peer, "RCPT TO:<a@x.org>"), 1) << c.name;
    // The peer adds CR LF to each line it reads, and the client puts one more line before the ".",
    // so the message "body\r\n" is received as "body\r\n\r\n".
    EXPECT_EQ(peer.connections()[0].body, "body\r\n\r\n") << c.name;
    EXPECT_EQ(peer.connections()[1].body, "body\r\n\r\n") << c.name;
    EXPECT_TRUE(peer.errors().empty()) << c.name << ": " << peer.errors()[0];
  }
}

TEST(SpamSend, CancellingWhileTheEndOfTheDataIsAwaitedSendsNothingMore) {
  // A server ready to take b, which must not be asked.
  ScriptedSmtpPeer peer({{kGreeting, kEhlo, kMail, kRcptA, kTooManyForB, kData, {"<data>", ""}},
                         {kGreeting, kEhlo, kMail, kRcptB, kData, kDataEnd}});
  SmtpClient spam;
  Configure(spam, peer);
  bool inFlight = false;
  spam.BeforeData = [&](const TSpamRecipients&) { inFlight = true; };
  // The cancel check turns true once BeforeData has run, that is while the reply to the end of the
  // data is awaited. The peer sends no reply there.
  spam.Cancelled = [&] { return inFlight; };
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
  EXPECT_EQ(SendError(spam, list, "body\r\n"), "Operation has been canceled");
  peer.Stop();
  // a may have been received, so it is uncertain. b was never sent, so it is unsent. No second
  // connection is made for b.
  EXPECT_EQ(States(list), (std::vector<int>{spUncertain, spUnsent}));
  EXPECT_EQ(Replies(list), (std::vector<std::string>{"Operation has been canceled",
                                                     "Operation has been canceled"}));
  EXPECT_EQ(peer.connections().size(), 1u);
  EXPECT_TRUE(peer.errors().empty());
}

// A server taking two recipients per transaction: the others wait for the next ones, on the
// same connection, and each is in flight exactly once.
TEST(SpamSend, TooManyRecipientsSplitTheBatchIntoTransactions) {
  // Trace: a and b are accepted and c gets 452, so a and b are sent; MAIL starts again on the same
  // connection with c, which is accepted, as is d; e gets 452; finally e goes alone.
  auto rcpt = [](const char* name, const char* reply) {
    return PeerStep{std::string("RCPT TO:<") + name + "@x.org>", reply};
  };
  const char* accept = "250 OK\r\n";
  const char* tooMany = "452 4.5.3 Too many recipients\r\n";
  ScriptedSmtpPeer peer(
      {{kGreeting, kEhlo, kMail, rcpt("a", accept), rcpt("b", accept), rcpt("c", tooMany), kData,
        kDataEnd, kMail, rcpt("c", accept), rcpt("d", accept), rcpt("e", tooMany), kData, kDataEnd,
        kMail, rcpt("e", accept), kData, kDataEnd}});
  SmtpClient spam;
  Configure(spam, peer);
  std::vector<std::string> inFlight;
  spam.BeforeData = [&](const TSpamRecipients& list) {
    std::string names;
    for (const TSpamRecipient& r : list) {
      // Only recipients in state spAccepted are in flight at BeforeData. Each one is listed by the
      // first letter of its address.
      if (r.State == spAccepted) names += r.Address.substr(0, 1);
    }
    inFlight.push_back(names);
  };
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"});
  spam.Send(list, "body\r\n");
  spam.Close();
  peer.Stop();
  EXPECT_EQ(States(list), std::vector<int>(5, spDelivered));
  EXPECT_EQ(inFlight, (std::vector<std::string>{"ab", "cd", "e"}));
  ASSERT_EQ(peer.connections().size(), 1u);
  EXPECT_EQ(peer.connections()[0].body, "body\r\n\r\nbody\r\n\r\nbody\r\n\r\n");
  EXPECT_TRUE(peer.errors().empty()) << peer.errors()[0];
}

TEST(SpamSend, EachRecipientReplyDecidesItsState) {
  ScriptedSmtpPeer peer({{kGreeting,
                          kEhlo,
                          kMail,
                          {"RCPT TO:<a@x.org>", "452 4.5.3 Too many recipients\r\n"},
                          {"RCPT TO:<b@x.org>", "552 5.5.3 Too many\r\n"},
                          {"RCPT TO:<c@x.org>", "250 OK\r\n"},
                          {"RCPT TO:<d@x.org>", "451 4.7.1 Greylisted, try again later\r\n"},
                          {"RCPT TO:<e@x.org>", "550 5.1.1 No such user\r\n"},
                          {"RCPT TO:<f@x.org>", "251 Will forward\r\n"},
                          {"RCPT TO:<g@x.org>", "450-4.2.1 Mailbox busy\r\n450 4.2.1 Later\r\n"},
                          kData,
                          kDataEnd}});
  SmtpClient spam;
  Configure(spam, peer);
  TSpamRecipients list =
      Recipients({"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org", "f@x.org", "g@x.org"});
  // The script gives one reply per recipient from a to g, in turn, then the data for c and f.
  spam.Send(list, "body\r\n");
  spam.Close();
  peer.Stop();
  // 452 and 552 split a batch only once someone is accepted: before, they answer the one.
  EXPECT_EQ(States(list), (std::vector<int>{spDeferred, spRefused, spDelivered, spDeferred,
                                            spRefused, spDelivered, spDeferred}));
  EXPECT_EQ(Replies(list),
            (std::vector<std::string>{"452 4.5.3 Too many recipients", "552 5.5.3 Too many", "",
                                      "451 4.7.1 Greylisted, try again later",
                                      "550 5.1.1 No such user", "", "450 4.2.1 Later"}));
  EXPECT_TRUE(peer.errors().empty()) << peer.errors()[0];
}

// A transient refusal is no failure: nothing is tried again now, everyone is deferred. 421 also
// means the server is closing the connection.
TEST(SpamSend, TransientRefusalsDeferWithoutTryingAgain) {
  // The "<close>" step ends the connection right after a 421 reply.
  const PeerStep closes{"", "<close>"};
  struct Case {
    const char* name;
    PeerScript script;
    const char* reply;
  } cases[] = {
      {"sender deferred",
       {kGreeting, kEhlo, {"MAIL FROM:*", "451 4.3.0 Later\r\n"}},
       "451 4.3.0 Later"},
      {"sender, server closing",
       {kGreeting, kEhlo, {"MAIL FROM:*", "421 4.3.2 Shutting down\r\n"}, closes},
       "421 4.3.2 Shutting down"},
      {"recipient, server closing",
       {kGreeting, kEhlo, kMail, kRcptA, {"RCPT TO:<b@x.org>", "421 4.7.0 Too fast\r\n"}, closes},
       "421 4.7.0 Too fast"},
      {"DATA deferred",
       {kGreeting,
        kEhlo,
        kMail,
        kRcptA,
        kRcptB,
        {"DATA", "451 4.3.0 Later\r\n"},
        {"RSET", "250 OK\r\n"}},
       "451 4.3.0 Later"},
      {"DATA deferred, RSET refused",
       {kGreeting,
        kEhlo,
        kMail,
        kRcptA,
        kRcptB,
        {"DATA", "451 4.3.0 Later\r\n"},
        {"RSET", "500 Eh\r\n"}},
       "451 4.3.0 Later"},
      {"DATA, server closing",
       {kGreeting, kEhlo, kMail, kRcptA, kRcptB, {"DATA", "421 4.3.2 Bye\r\n"}, closes},
       "421 4.3.2 Bye"},
      {"message deferred",
       {kGreeting, kEhlo, kMail, kRcptA, kRcptB, kData, {"<data>", "452 4.3.1 Full\r\n"}},
       "452 4.3.1 Full"},
      {"message, server closing",
       {kGreeting, kEhlo, kMail, kRcptA, kRcptB, kData, {"<data>", "421 4.3.2 Bye\r\n"}, closes},
       "421 4.3.2 Bye"},
  };
  // Each case uses one script, so each makes a single connection. Both recipients are deferred
  // with the server's reply, and the client returns without an error.
  for (Case& c : cases) {
    ScriptedSmtpPeer peer({c.script});
    SmtpClient spam;
    Configure(spam, peer);
    TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
    EXPECT_EQ(SendError(spam, list, "body\r\n"), "(no error)") << c.name;
    spam.Close();
    peer.Stop();
    EXPECT_EQ(States(list), (std::vector<int>{spDeferred, spDeferred})) << c.name;
    EXPECT_EQ(Replies(list), (std::vector<std::string>{c.reply, c.reply})) << c.name;
    EXPECT_EQ(peer.connections().size(), 1u) << c.name;
    EXPECT_TRUE(peer.errors().empty()) << c.name << ": " << peer.errors()[0];
  }
}

TEST(SpamSend, CallbacksFrameEveryTransaction) {
  // The second transaction (b accepted, c refused) loses its connection at DATA. The second script
  // only asks for b: c is not offered again, and a is not sent twice.
  ScriptedSmtpPeer peer({{kGreeting,
                          kEhlo,
                          kMail,
                          kRcptA,
                          kTooManyForB,
                          kData,
                          kDataEnd,
                          kMail,
                          kRcptB,
                          {"RCPT TO:<c@x.org>", "550 No\r\n"},
                          {"DATA", "<close>"}},
                         {kGreeting, kEhlo, kMail, kRcptB, kData, kDataEnd}});
  SmtpClient spam;
  Configure(spam, peer);
  std::vector<std::string> seen;
  spam.BeforeData = [&](const TSpamRecipients& r) { seen.push_back("before " + Snapshot(r)); };
  spam.AfterTransaction = [&](const TSpamRecipients& r) { seen.push_back("after " + Snapshot(r)); };
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org", "c@x.org"});
  spam.Send(list, "body\r\n");
  spam.Close();
  peer.Stop();
  // At the first "before", b is 0 because its 452 sent it back to pending, and c is 0 because it
  // was not asked yet.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "before a=2 b=0 c=0", "after a=1 b=0 c=0",
                      // The connection lost at DATA: b goes back to pending, c stays refused.
                      "after a=1 b=0 c=-1", "before a=1 b=2 c=-1", "after a=1 b=1 c=-1"}));
  EXPECT_TRUE(peer.errors().empty()) << peer.errors()[0];
}

TEST(SpamSend, AFailingCallbackStopsEverythingBeforeTheData) {
  ScriptedSmtpPeer peer({{kGreeting, kEhlo, kMail, kRcptA, kData, kDataEnd}});
  SmtpClient spam;
  Configure(spam, peer);
  int transactions = 0;
  // An exception from BeforeData is not wrapped: it comes out of Send as the same runtime_error.
  spam.BeforeData = [](const TSpamRecipients&) { throw std::runtime_error("journal full"); };
  spam.AfterTransaction = [&](const TSpamRecipients&) { ++transactions; };
  TSpamRecipients list = Recipients({"a@x.org"});
  std::string raised;
  try {
    spam.Send(list, "body\r\n");
  } catch (const SmtpError& error) {
    raised = std::string("SmtpError: ") + error.what();
  } catch (const std::runtime_error& error) {
    raised = error.what();
  }
  EXPECT_EQ(raised, "journal full");
  EXPECT_FALSE(spam.Connected());
  peer.Stop();
  // The data never started, so a goes back to pending. The connection is dropped without a body,
  // and AfterTransaction never runs.
  EXPECT_EQ(States(list), (std::vector<int>{spPending}));
  EXPECT_EQ(transactions, 0);
  ASSERT_EQ(peer.connections().size(), 1u);
  EXPECT_EQ(peer.connections()[0].body, "");
  EXPECT_TRUE(peer.errors().empty()) << peer.errors()[0];
}

// An address holding a line break or a ">" would add commands or parameters of its own.
TEST(SpamSend, UnsafeAddressesNeverReachTheServer) {
  // Only good and c appear in the script. A RCPT for either bad address would be recorded as a
  // mismatch.
  ScriptedSmtpPeer peer({{kGreeting,
                          kEhlo,
                          kMail,
                          {"RCPT TO:<good@x.org>", "250 OK\r\n"},
                          {"RCPT TO:<c@x.org>", "250 OK\r\n"},
                          kData,
                          kDataEnd}});
  SmtpClient spam;
  Configure(spam, peer);
  TSpamRecipients list =
      Recipients({"good@x.org", "a@x.org\r\nRCPT TO:<x@evil.example>",
                  "b@x.org> NOTIFY=SUCCESS ORCPT=rfc822;x@evil.example", "c@x.org"});
  spam.Send(list, "body\r\n");
  spam.Close();
  peer.Stop();
  // An address holding a line break or a ">" is refused with kInvalidAddressText before any
  // command is sent for it. The valid addresses go on in the same transaction.
  EXPECT_EQ(States(list), (std::vector<int>{spDelivered, spRefused, spRefused, spDelivered}));
  EXPECT_EQ(list[1].Reply, kInvalidAddressText);
  EXPECT_EQ(list[2].Reply, kInvalidAddressText);
  EXPECT_TRUE(peer.errors().empty()) << peer.errors()[0];
  ASSERT_EQ(peer.connections().size(), 1u);
  for (const std::string& line : peer.connections()[0].lines) {
    EXPECT_EQ(line.find("evil"), std::string::npos) << line;
  }
}

TEST(SpamSend, NothingToSendOpensNoConnection) {
  ScriptedSmtpPeer peer({{kGreeting, kEhlo}});
  SmtpClient spam;
  Configure(spam, peer);
  // Both addresses are refused without a server: one holds a line break and the other is empty, so
  // no connection is opened.
  TSpamRecipients list = Recipients({"a@x.org\nRSET", ""});
  EXPECT_EQ(SendError(spam, list, "body\r\n"), "(no error)");
  EXPECT_EQ(States(list), (std::vector<int>{spRefused, spRefused}));

  // An unsafe sender stops everything.
  SmtpSettings setup;
  setup.Server = spam.Server;
  setup.Sender = "from@example.org\r\nRCPT TO:<x@evil.example>";
  spam.Setup(setup);
  spam.TimeOut = 1;
  spam.MaxTry = 1;
  list = Recipients({"a@x.org", "b@x.org"});
  std::string error = SendError(spam, list, "body\r\n");
  EXPECT_NE(error.find("sender address"), std::string::npos) << error;
  // A sender holding a line break fails every recipient with the sender error, and still before
  // any connection: the peer sees none over the whole test.
  EXPECT_EQ(States(list), (std::vector<int>{spUnsent, spUnsent}));
  EXPECT_EQ(Replies(list), (std::vector<std::string>{error, error}));
  peer.Stop();
  EXPECT_TRUE(peer.connections().empty());
}

TEST(SpamSend, NoTryAtAllLeavesEveryoneUnsent) {
  SmtpClient spam;
  spam.Server = "127.0.0.1:1";
  // With no try allowed, Send still throws. Every recipient is unsent, with the thrown text as its
  // reply.
  spam.MaxTry = 0;
  TSpamRecipients list = Recipients({"a@x.org"});
  std::string error = SendError(spam, list, "body");
  EXPECT_NE(error, "(no error)");
  EXPECT_EQ(States(list), (std::vector<int>{spUnsent}));
  EXPECT_EQ(list[0].Reply, error);
}

TEST(SpamOpen, GreetingsAndTheirReplies) {
  struct Case {
    const char* name;
    PeerScript script;
    const char* error;
  } cases[] = {
      {"multi-line greeting",
       {{"", "220-first\r\n220-second\r\n220 ready\r\n"}, kEhlo},
       "(no error)"},
      {"code without separator", {kGreeting, {"EHLO *", "250OK\r\n"}}, "(no error)"},
      {"greeting refused", {{"", "554 Go away\r\n"}}, "<qsSmtpOpenError>"},
      {"EHLO refused, HELO taken",
       {kGreeting, {"EHLO *", "500 Eh\r\n"}, {"EHLO", "500 Eh\r\n"}, {"HELO *", "250 ok\r\n"}},
       "(no error)"},
      {"EHLO and HELO refused twice",
       {kGreeting,
        {"EHLO *", "500 Eh\r\n"},
        {"EHLO", "500 Eh\r\n"},
        {"HELO *", "500 Eh\r\n"},
        {"HELO", "OK\r\n"}},
       "<qsSmtpOpenError>"},
      {"reply line past the read buffer",
       {{"", "220 " + std::string(5000, 'x') + "\r\n"}, kEhlo},
       "(no error)"},
  };
  for (Case& c : cases) {
    ScriptedSmtpPeer peer({c.script});
    SmtpClient spam;
    Configure(spam, peer);
    EXPECT_EQ(OpenError(spam), c.error) << c.name;
    spam.Close();
    peer.Stop();
    EXPECT_TRUE(peer.errors().empty()) << c.name;
  }
}

TEST(SpamOpen, AnEndlessReplyLineFailsTheTry) {
  // A single line of 100 KiB passes the 65536-byte line limit, so this try fails.
  ScriptedSmtpPeer peer({{{"", "220 " + std::string(100 * 1024, 'x') + "\r\n"}}});
  SmtpClient spam;
  Configure(spam, peer);
  EXPECT_NE(OpenError(spam).find("longer than 65536 bytes"), std::string::npos);
  peer.Stop();
}

// Each line would restart a wait of its own: the reply as a whole must come in time.
TEST(SpamOpen, AGreetingThatNeverEndsTimesOut) {
  // A "220-" line every 300 ms: each one is a continuation, so the greeting never ends. The
  // 1-second timeout bounds the reply as a whole, not each line.
  ScriptedSmtpPeer peer({PeerScript{{"", "<every 300>220-hello\r\n"}}});
  SmtpClient spam;
  Configure(spam, peer);
  spam.TimeOut = 1;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenError(spam), "Operation timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(spam.Connected());
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors()[0];
  ASSERT_EQ(peer.connections().size(), 1u);
  EXPECT_TRUE(peer.connections()[0].lines.empty());  // not even an EHLO
}

TEST(SpamOpen, AReplyTooLargeFailsTheTry) {
  std::string line = "220-" + std::string(1000, 'x') + "\r\n";
  std::string reply;
  while (reply.size() <= kMaxReplySize) reply += line;
  // Lines of 1006 bytes are added until the total passes kMaxReplySize, before the closing "220
  // ready". The reply as a whole is too large even though each line is short.
  ScriptedSmtpPeer peer({PeerScript{{"", reply + "220 ready\r\n"}}});
  SmtpClient spam;
  Configure(spam, peer);
  std::string error = OpenError(spam);
  EXPECT_NE(error.find("reply longer than 262144 bytes"), std::string::npos) << error;
  EXPECT_FALSE(spam.Connected());
  peer.Stop();
}

TEST(SpamOpen, FailsWithTheSocketLayerTexts) {
  SmtpClient spam;
  spam.TimeOut = 2;
  // With no server set, the open fails before any lookup.
  EXPECT_EQ(OpenError(spam), "Server property is required");
  spam.Server = "no-such-host.invalid";
  EXPECT_EQ(OpenError(spam), "Error resolving remote host");
  // A port nobody listens on: the system's error, numbered.
  spam.Server = "127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort());
  std::string refused = OpenError(spam);
  // 111 is the Linux errno for a refused connection, shown in brackets at the start of the text.
  EXPECT_EQ(refused.substr(0, 5), "[111]") << refused;
}

TEST(SpamOpen, ASilentServerTimesOutAndTheWaitPumps) {
  ScriptedSmtpPeer peer({{kGreeting, {"EHLO *", ""}}});
  SmtpClient spam;
  Configure(spam, peer);
  spam.TimeOut = 1;
  int pumps = 0;
  spam.Pump = [&] { ++pumps; };
  auto start = std::chrono::steady_clock::now();
  // The EHLO goes unanswered. Pump runs many times during that one-second wait, so the caller
  // keeps control while the client waits.
  EXPECT_EQ(OpenError(spam), "Operation timed out");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_GT(pumps, 5);
  EXPECT_FALSE(spam.Connected());
  peer.Stop();
}

TEST(SpamOpen, CancellingEndsTheWait) {
  ScriptedSmtpPeer peer({{kGreeting, {"EHLO *", ""}}});
  SmtpClient spam;
  Configure(spam, peer);
  int pumps = 0;
  spam.Pump = [&] { ++pumps; };
  // Cancelled is checked while waiting: after the third pump it turns true, long before the
  // 5-second timeout.
  spam.Cancelled = [&] { return pumps >= 3; };
  EXPECT_EQ(OpenError(spam), "Operation has been canceled");
  peer.Stop();
}

// The Base64 prompts of several servers, each answered with the name then the password.
TEST(SpamAuth, LoginPromptsKnownOrNotAreAnsweredInOrder) {
  const char* prompts[][2] = {
      {"VXNlcm5hbWU6", "UGFzc3dvcmQ6"},      // Username: / Password:
      {"dXNlcm5hbWU6", "cGFzc3dvcmQ6"},      // username: / password:
      {"VXNlciBOYW1lAA==", "UGFzc3dvcmQA"},  // "User Name\0" / "Password\0"
      {"V2leBBAiJRN7r4E/", "U2VjcmV0Pw=="},  // Who are you? / Secret?
  };
  for (auto& prompt : prompts) {
    ScriptedSmtpPeer peer({{kGreeting,
                            {"EHLO *", "250-peer\r\n250 AUTH LOGIN PLAIN\r\n"},
                            {"AUTH LOGIN", std::string("334 ") + prompt[0] + "\r\n"},
                            {"dXNlcg==", std::string("334 ") + prompt[1] + "\r\n"},
                            {"c2VjcmV0", "235 Welcome\r\n"}}});
    SmtpClient spam;
    Configure(spam, peer, ssAuto);
    spam.Auth = true;
    spam.UserName = "user";
    spam.Password = "secret";
    EXPECT_EQ(OpenError(spam), "(no error)") << prompt[0];
    spam.Close();
    peer.Stop();
    EXPECT_TRUE(peer.errors().empty()) << prompt[0] << ": " << peer.errors()[0];
  }
}

TEST(SpamAuth, PlainWhenLoginIsNotOfferedAndRefusalsReported) {
  // The first connection offers only PLAIN, in the "AUTH=" form, so the credentials go in the AUTH
  // command itself. On the second, the 535 after the user name fails the open with the auth error.
  ScriptedSmtpPeer peer({{kGreeting,
                          {"EHLO *", "250-peer\r\n250 AUTH=PLAIN\r\n"},
                          {"AUTH PLAIN AHVzZXIAc2VjcmV0", "235 OK\r\n"}},
                         {kGreeting,
                          {"EHLO *", "250-peer\r\n250 AUTH LOGIN\r\n"},
                          {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                          {"dXNlcg==", "535 No\r\n"}}});
  SmtpClient spam;
  Configure(spam, peer, ssAuto);
  spam.Auth = true;
  spam.UserName = "user";
  spam.Password = "secret";
  EXPECT_EQ(OpenError(spam), "(no error)");
  spam.Close();
  EXPECT_EQ(OpenError(spam), "<qsSmtpAuthError>");
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty());
}

// Whatever the security chosen, the mechanism is one the server lists.
TEST(SpamAuth, MechanismIsOneTheServerOffers) {
  // With both mechanisms listed, LOGIN is chosen. When none is listed, LOGIN is tried. PLAIN is
  // used only when it is the one offered.
  struct Case {
    int security;
    const char* extensions;
    const char* command;
  } cases[] = {
      {ssNone, "250 AUTH PLAIN", "AUTH PLAIN AHVzZXIAc2VjcmV0"},
      {ssAuto, "250 AUTH PLAIN", "AUTH PLAIN AHVzZXIAc2VjcmV0"},
      {ssNone, "250 AUTH PLAIN LOGIN", "AUTH LOGIN"},
      {ssNone, "250 AUTH=LOGIN", "AUTH LOGIN"},
      {ssNone, "250 SIZE 1000", "AUTH LOGIN"},  // nothing listed
  };
  for (const Case& c : cases) {
    ScriptedSmtpPeer peer({{kGreeting,
                            {"EHLO *", std::string("250-peer\r\n") + c.extensions + "\r\n"},
                            {c.command, "235 OK\r\n"}}});
    SmtpClient spam;
    Configure(spam, peer, c.security);
    spam.Auth = true;
    spam.UserName = "user";
    spam.Password = "secret";
    EXPECT_EQ(OpenError(spam), "(no error)") << c.extensions;
    spam.Close();
    peer.Stop();
    EXPECT_TRUE(peer.errors().empty()) << c.extensions << ": " << peer.errors()[0];
  }
}

// 8-bit data goes out with BODY=8BITMIME, and only to a server that lists 8BITMIME; a
// message that is all ASCII needs neither.
TEST(SpamEightBit, BodyParameterFollowsTheServerAndTheMessage) {
  // The é in UTF-8 makes the message 8-bit.
  const std::string eightBit = "Subject: x\r\n\r\nCaf\xC3\xA9";
  const PeerStep offers{"EHLO *", "250-peer\r\n250 8BITMIME\r\n"};
  struct Case {
    const char* name;
    PeerScript script;
    std::string message;
    const char* error;  // a part of it
    int state;
  } cases[] = {
      {"offered, 8-bit message",
       {kGreeting,
        offers,
        {"MAIL FROM:<from@example.org> BODY=8BITMIME", "250 OK\r\n"},
        kRcptA,
        kData,
        kDataEnd},
       eightBit,
       "(no error)",
       spDelivered},
      {"offered, ASCII message",
       {kGreeting, offers, kMail, kRcptA, kData, kDataEnd},
       "Subject: x\r\n\r\nCafe",
       "(no error)",
       spDelivered},
      // Refused before MAIL on each try: nothing reaches the server.
      {"not offered, 8-bit message", {kGreeting, kEhlo}, eightBit, "(8BITMIME)", spUnsent},
  };
  for (Case& c : cases) {
    std::vector<PeerScript> scripts = {c.script};
    // A case that fails before MAIL makes one connection per try, so it needs three scripts.
    if (c.state == spUnsent) scripts = {c.script, c.script, c.script};
    ScriptedSmtpPeer peer(scripts);
    SmtpClient spam;
    Configure(spam, peer);
    TSpamRecipients list = Recipients({"a@x.org"});
    const std::string error = SendError(spam, list, c.message);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(list[0].State, c.state) << c.name;
    spam.Close();
    peer.Stop();
    EXPECT_TRUE(peer.errors().empty()) << c.name << ": " << peer.errors()[0];
    EXPECT_EQ(Received(peer, "DATA"), c.state == spDelivered ? 1 : 0) << c.name;
  }
}

TEST(SpamEightBit, OfferIsReadFromTheGreetingOfTheOpenConnection) {
  // The first EHLO lists 8BITMIME in a middle line, and the second does not list it at all.
  ScriptedSmtpPeer peer({{kGreeting, {"EHLO *", "250-peer\r\n250-8BITMIME\r\n250 SIZE 100\r\n"}},
                         {kGreeting, kEhlo}});
  SmtpClient spam;
  Configure(spam, peer);
  EXPECT_FALSE(spam.Offers8BitMime());  // not connected yet
  ASSERT_EQ(OpenError(spam), "(no error)");
  EXPECT_TRUE(spam.Offers8BitMime());
  spam.Close();
  ASSERT_EQ(OpenError(spam), "(no error)");
  // The offer is read again from each new connection's EHLO, not kept from the one before.
  EXPECT_FALSE(spam.Offers8BitMime());
  spam.Close();
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty());
}

TEST(SpamAuth, RefusedExtendedGreetingGoesOnWithoutAuthentication) {
  // The script has no AUTH step, so the open succeeding means no AUTH was sent after the fallback
  // to HELO.
  ScriptedSmtpPeer peer({{kGreeting, {"EHLO *", "500 What\r\n"}, {"EHLO", "500 What\r\n"}, kHelo}});
  SmtpClient spam;
  Configure(spam, peer, ssAuto);
  spam.Auth = true;
  EXPECT_EQ(OpenError(spam), "(no error)");
  spam.Close();
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty());
}

TEST(SpamSecurity, NoPasswordInClearAndNoSilentDowngrade) {
  PeerScript noTls{kGreeting, {"EHLO *", "250-peer\r\n250 AUTH LOGIN\r\n"}};
  ScriptedSmtpPeer peer({noTls, noTls});
  SmtpClient spam;
  Configure(spam, peer, ssAuto);
  spam.Auth = true;
  // Neither connection offers STARTTLS. With auth wanted, the client refuses to send the password
  // unencrypted. With ssStartTls, it refuses to go on without encryption at all.
  spam.ClearPasswordToLoopback = false;  // as a remote host would be treated
  EXPECT_NE(OpenError(spam).find("password was not sent"), std::string::npos);
  spam.Security = ssStartTls;
  spam.Auth = false;
  EXPECT_NE(OpenError(spam).find("does not offer encryption"), std::string::npos);
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty());  // neither connection saw an AUTH command
}

TEST(SpamTranscript, RecordsTheDialogueButNeitherBodyNorCredentials) {
  testing_support::ScratchFolder folder;
  {
    // The block ends the client and the peer before the log is read.
    ScriptedSmtpPeer peer({{kGreeting,
                            {"EHLO *", "250-peer\r\n250 AUTH PLAIN\r\n"},
                            {"AUTH PLAIN *", "235 OK\r\n"},
                            kMail,
                            {"RCPT TO:<a@x.org>", "250 OK\r\n"},
                            {"DATA", "354 Go\r\n"},
                            {"<data>", "250 Queued\r\n"}}});
    SmtpClient spam;
    Configure(spam, peer, ssAuto);
    spam.Auth = true;
    spam.UserName = "user";
    spam.Password = "secret";
    spam.LogFile = folder.File("smtp.log");
    TSpamRecipients list = Recipients({"a@x.org"});
    spam.Send(list, "secret body\r\n");
    spam.Close();
    peer.Stop();
  }
  std::string log = testing_support::ReadFile(folder.File("smtp.log"));
  EXPECT_NE(log.find("220 peer ESMTP\n"), std::string::npos);
  EXPECT_NE(log.find("RCPT TO:<a@x.org>\n250 OK\n"), std::string::npos);
  // In place of the body, the transcript writes a note, then the blank line and the ".", and then
  // the server's reply.
  EXPECT_NE(log.find("Suppressing the message body\n\n.\n250 Queued\n"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_EQ(log.find("AHVzZXIAc2VjcmV0"), std::string::npos);
}

}  // namespace
}  // namespace tess
