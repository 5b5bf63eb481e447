/*
 * Tests TSPAM, an SMTP client that sends one message to a list of recipients, against
 * ScriptedSmtpPeer, a local server that answers each expected command line with a scripted reply
 * and records what each connection received. Setup copies a TSmtpSetup into the client's fields,
 * Open connects, greets and authenticates, Send opens when needed, offers each recipient and sends
 * the dot-stuffed body, and Close ends the session. A recipient's State ends at 1 when delivered
 * and -1 when refused or left undelivered. Failures come out as ESpamError, whose text is a key
 * passed through Texts or a socket-layer message.
 */
#include "send/spam.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

#include "send/scripted_smtp_peer.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::PeerScript;
using testing_support::PeerStep;
using testing_support::ScriptedSmtpPeer;

// Steps shared by most scripts: the peer sends its greeting before any command, and HELO * accepts
// whatever host name the client gives.
const PeerStep kGreeting{"", "220 peer ESMTP\r\n"};
const PeerStep kHelo{"HELO *", "250 peer\r\n"};
const PeerStep kMail{"MAIL FROM:<from@example.org>", "250 OK\r\n"};

TSpamRecipients Recipients(std::initializer_list<const char*> addresses) {
  TSpamRecipients list;
  // 7 is neither of the values the tests expect, so an entry that Send leaves alone fails the
  // comparison.
  for (const char* address : addresses) list.push_back({address, 7});
  return list;
}

std::vector<int> States(const TSpamRecipients& list) {
  std::vector<int> states;
  for (const TSpamRecipient& r : list) states.push_back(r.State);
  return states;
}

// A client of the peer with texts that show their keys.
void Configure(TSPAM& spam, const ScriptedSmtpPeer& peer, int security = ssNone) {
  TSmtpSetup setup;
  setup.Server = "127.0.0.1";
  setup.Port = peer.port();
  setup.Sender = "from@example.org";
  setup.Timeout = 5;
  setup.Security = security;
  spam.Setup(setup);
  // Each key comes back in angle brackets, so an error reads as the key that produced it, such as
  // <qsSmtpError>.
  spam.Texts = [](std::string_view key) { return "<" + std::string(key) + ">"; };
}

// Returns the text of the ESpamError that Send threw, or (no error) when it returned normally;
// other exceptions pass through.
std::string SendError(TSPAM& spam, TSpamRecipients& list, std::string_view message) {
  try {
    spam.Send(list, message);
  } catch (const ESpamError& error) {
    return error.what();
  }
  return "(no error)";
}

std::string OpenError(TSPAM& spam) {
  try {
    spam.Open();
  } catch (const ESpamError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(SpamSetup, ServerCarriesThePortUnlessItIsTheDefault) {
  struct Case {
    int32_t port;
    const char* server;
  } cases[] = {{25, "mail.example.org"}, {0, "mail.example.org"}, {2525, "mail.example.org:2525"}};
  for (const Case& c : cases) {
    TSmtpSetup setup;
    setup.Server = "mail.example.org";
    setup.Port = c.port;
    setup.Sender = "a@b.org";
    setup.Timeout = 12;
    setup.Auth = true;
    setup.Username = "u";
    setup.Password = "p";
    TSPAM spam;
    spam.Setup(setup);
    EXPECT_EQ(spam.Server, c.server);
    EXPECT_EQ(spam.SenderAddress(), "a@b.org");
    EXPECT_EQ(spam.TimeOut, 12);
    EXPECT_TRUE(spam.Auth);
    EXPECT_EQ(spam.UserName + spam.Password, "up");
  }
}

TEST(SpamReplyCode, IsTheNumberOfTheFirstThreeCharacters) {
  struct Case {
    const char* line;
    int code;
  } cases[] = {{"250 OK", 250}, {"250OK", 250}, {"354-go", 354}, {"OK", -1},
               {"", -1},        {"2x0 no", -1}, {"25", 25},      {" 250", -1}};
  // The first three characters must all be digits, or all of a shorter line: 250OK gives 250 and
  // 25 gives 25, while 2x0 or a leading space gives -1.
  for (const Case& c : cases) EXPECT_EQ(ReplyCode(c.line), c.code) << c.line;
}

TEST(SpamDotStuffing, DoublesEveryLeadingDot) {
  // A dot starting the text or any line gets one more, whether lines end in CRLF or bare LF; dots
  // elsewhere stay as they are.
  EXPECT_EQ(DotStuffed(".a\r\nb.\r\n.\r\n..c\n.d"), "..a\r\nb.\r\n..\r\n...c\n..d");
  EXPECT_EQ(DotStuffed(""), "");
  EXPECT_EQ(DotStuffed("no dots\r\n"), "no dots\r\n");
}

TEST(SpamSimulation, DeliversEverythingWithoutTheNetwork) {
  TSPAM spam;
  TSmtpSetup setup;
  // The server name SIMUL makes the client report every recipient delivered without using the
  // network.
  setup.Server = "SIMUL";
  spam.Setup(setup);
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
  spam.Open();
  spam.Send(list, "message");
  spam.Close();
  EXPECT_EQ(States(list), (std::vector<int>{1, 1}));
  EXPECT_FALSE(spam.Connected());

  // Another port makes it a host name like any other.
  setup.Port = 26;
  spam.Setup(setup);
  EXPECT_EQ(spam.Server, "SIMUL:26");
  spam.TimeOut = 2;
  // With a non-default port the name no longer matches SIMUL, so the single two-second try treats
  // it as a host and fails.
  spam.MaxTry = 1;
  EXPECT_NE(SendError(spam, list, "message"), "(no error)");
}

TEST(SpamSend, DeliversToTheAcceptedRecipientsWithTheBodyDotStuffed) {
  ScriptedSmtpPeer peer({{kGreeting,
                          kHelo,
                          kMail,
                          {"RCPT TO:<a@x.org>", "250 OK\r\n"},
                          {"RCPT TO:<b@x.org>", "550 No such user\r\n"},
                          {"RCPT TO:<c@x.org>", "251 Will forward\r\n"},
                          {"DATA", "354 Go\r\n"},
                          {"<data>", "250 Queued\r\n"}}});
  TSPAM spam;
  Configure(spam, peer);
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org", "c@x.org"});
  // Lines a body could carry in any encoding that would end the data early unescaped.
  spam.Send(list, "Subject: t\r\n\r\n.\r\n.hidden\r\nend\r\n");
  spam.Close();
  peer.Stop();
  // The 550 leaves b at -1, while the 251 forward reply counts as acceptance, so DATA still goes
  // out for a and c.
  EXPECT_EQ(States(list), (std::vector<int>{1, -1, 1}));
  ASSERT_TRUE(peer.errors().empty()) << peer.errors()[0];
  ASSERT_EQ(peer.connections().size(), 1u);
  // Leading dots are doubled, and the recorded body ends with one CRLF more than the message.
  EXPECT_EQ(peer.connections()[0].body, "Subject: t\r\n\r\n..\r\n..hidden\r\nend\r\n\r\n");
  EXPECT_EQ(peer.connections()[0].lines.back(), "QUIT");
}

TEST(SpamSend, AllRefusedResetsWithoutData) {
  ScriptedSmtpPeer peer({{kGreeting,
                          kHelo,
                          kMail,
                          {"RCPT TO:<a@x.org>", "550 No\r\n"},
                          {"RCPT TO:<b@x.org>", "553 No\r\n"},
                          {"RSET", "250 OK\r\n"}}});
  TSPAM spam;
  Configure(spam, peer);
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
  // Once every RCPT is refused the client sends RSET instead of DATA, and Send returns without an
  // error.
  spam.Send(list, "body\r\n");
  spam.Close();
  peer.Stop();
  EXPECT_EQ(States(list), (std::vector<int>{-1, -1}));
  EXPECT_TRUE(peer.errors().empty());
}

TEST(SpamSend, DataRefusedOnEveryTryFailsWithTheLastError) {
  PeerScript refusing{
      kGreeting, kHelo, kMail, {"RCPT TO:<a@x.org>", "250 OK\r\n"}, {"DATA", "451 Try later\r\n"}};
  // One identical script per connection: the 451 to DATA ends each try, the next try reconnects,
  // and after the third the error key is qsSmtpError and the accepted recipient is marked refused.
  ScriptedSmtpPeer peer({refusing, refusing, refusing});
  TSPAM spam;
  Configure(spam, peer);
  TSpamRecipients list = Recipients({"a@x.org"});
  EXPECT_EQ(SendError(spam, list, "body\r\n"), "<qsSmtpError>");
  peer.Stop();
  EXPECT_EQ(States(list), (std::vector<int>{-1}));
  EXPECT_EQ(peer.connections().size(), 3u);  // each try reconnected
  EXPECT_TRUE(peer.errors().empty());
}

TEST(SpamSend, ADroppedConnectionOffersTheAcceptedRecipientsAgain) {
  // The first connection closes instead of answering b's RCPT; the next try offers a again as well
  // as b, since a's acceptance went with the lost session.
  ScriptedSmtpPeer peer({{kGreeting,
                          kHelo,
                          kMail,
                          {"RCPT TO:<a@x.org>", "250 OK\r\n"},
                          {"RCPT TO:<b@x.org>", "<close>"}},
                         {kGreeting,
                          kHelo,
                          kMail,
                          {"RCPT TO:<a@x.org>", "250 OK\r\n"},
                          {"RCPT TO:<b@x.org>", "250 OK\r\n"},
                          {"DATA", "354 Go\r\n"},
                          {"<data>", "250 Queued\r\n"}}});
  TSPAM spam;
  Configure(spam, peer);
  TSpamRecipients list = Recipients({"a@x.org", "b@x.org"});
  spam.Send(list, "body\r\n");
  spam.Close();
  peer.Stop();
  EXPECT_EQ(States(list), (std::vector<int>{1, 1}));
  EXPECT_TRUE(peer.errors().empty());
  EXPECT_EQ(peer.connections().size(), 2u);
}

TEST(SpamSend, NoTryAtAllRefusesEveryone) {
  TSPAM spam;
  spam.Server = "127.0.0.1:1";
  // With no try allowed, Send marks every recipient refused and throws an ESpamError whose text is
  // empty.
  spam.MaxTry = 0;
  TSpamRecipients list = Recipients({"a@x.org"});
  EXPECT_EQ(SendError(spam, list, "body"), "");
  EXPECT_EQ(States(list), (std::vector<int>{-1}));
}

// A greeting spread over 220- lines is read to its last line, a 250 with no space still counts, a
// 554 greeting or a HELO refused and then answered without a code fails with qsSmtpOpenError, and
// a 5000-byte reply line is read whole.
TEST(SpamOpen, GreetingsAndTheirReplies) {
  struct Case {
    const char* name;
    PeerScript script;
    const char* error;
  } cases[] = {
      {"multi-line greeting",
       {{"", "220-first\r\n220-second\r\n220 ready\r\n"}, kHelo},
       "(no error)"},
      {"code without separator", {kGreeting, {"HELO *", "250OK\r\n"}}, "(no error)"},
      {"greeting refused", {{"", "554 Go away\r\n"}}, "<qsSmtpOpenError>"},
      {"HELO refused twice",
       {kGreeting, {"HELO *", "500 Eh\r\n"}, {"HELO", "OK\r\n"}},
       "<qsSmtpOpenError>"},
      {"reply line past the read buffer",
       {{"", "220 " + std::string(5000, 'x') + "\r\n"}, kHelo},
       "(no error)"},
  };
  for (Case& c : cases) {
    ScriptedSmtpPeer peer({c.script});
    TSPAM spam;
    Configure(spam, peer);
    EXPECT_EQ(OpenError(spam), c.error) << c.name;
    spam.Close();
    peer.Stop();
    EXPECT_TRUE(peer.errors().empty()) << c.name;
  }
}

TEST(SpamOpen, AnEndlessReplyLineFailsTheTry) {
  // A 100 KiB reply line passes the 65536-byte limit on one line, so the try fails with a message
  // naming that limit.
  ScriptedSmtpPeer peer({{{"", "220 " + std::string(100 * 1024, 'x') + "\r\n"}}});
  TSPAM spam;
  Configure(spam, peer);
  EXPECT_NE(OpenError(spam).find("longer than 65536 bytes"), std::string::npos);
  peer.Stop();
}

TEST(SpamOpen, FailsWithTheSocketLayerTexts) {
  TSPAM spam;
  spam.TimeOut = 2;
  // With no server set, and then with a host that cannot resolve, Open fails with the socket
  // layer's own text rather than a Texts key.
  EXPECT_EQ(OpenError(spam), "Server property is required");
  spam.Server = "no-such-host.invalid";
  EXPECT_EQ(OpenError(spam), "Error resolving remote host");
  // A port nobody listens on: the system's error, numbered.
  spam.Server = "127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort());
  std::string refused = OpenError(spam);
  EXPECT_EQ(refused.substr(0, 5), "[111]") << refused;
}

TEST(SpamOpen, ASilentServerTimesOutAndTheWaitPumps) {
  ScriptedSmtpPeer peer({{kGreeting, {"HELO *", ""}}});
  TSPAM spam;
  Configure(spam, peer);
  // A one-second timeout against a peer that never answers HELO: Pump runs repeatedly during the
  // wait, and the client ends disconnected well within three seconds.
  spam.TimeOut = 1;
  int pumps = 0;
  spam.Pump = [&] { ++pumps; };
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenError(spam), "Operation timed out");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_GT(pumps, 5);
  EXPECT_FALSE(spam.Connected());
  peer.Stop();
}

TEST(SpamOpen, CancellingEndsTheWait) {
  ScriptedSmtpPeer peer({{kGreeting, {"HELO *", ""}}});
  TSPAM spam;
  Configure(spam, peer);
  int pumps = 0;
  spam.Pump = [&] { ++pumps; };
  // Cancelled is polled during the wait and turns true at the third pump, ending Open with the
  // cancellation text.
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
    // The peer offers AUTH LOGIN; whatever the prompt says, the client must answer the first 334
    // with the encoded user name and the second with the encoded password.
    ScriptedSmtpPeer peer({{kGreeting,
                            {"EHLO *", "250-peer\r\n250 AUTH LOGIN PLAIN\r\n"},
                            {"AUTH LOGIN", std::string("334 ") + prompt[0] + "\r\n"},
                            {"dXNlcg==", std::string("334 ") + prompt[1] + "\r\n"},
                            {"c2VjcmV0", "235 Welcome\r\n"}}});
    TSPAM spam;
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
  // The first connection offers only PLAIN, so the client sends AUTH PLAIN with its initial
  // response on the same line; the second offers LOGIN and refuses the name with 535, which Open
  // reports as qsSmtpAuthError.
  ScriptedSmtpPeer peer({{kGreeting,
                          {"EHLO *", "250-peer\r\n250 AUTH=PLAIN\r\n"},
                          {"AUTH PLAIN AHVzZXIAc2VjcmV0", "235 OK\r\n"}},
                         {kGreeting,
                          {"EHLO *", "250-peer\r\n250 AUTH LOGIN\r\n"},
                          {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                          {"dXNlcg==", "535 No\r\n"}}});
  TSPAM spam;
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

TEST(SpamAuth, RefusedExtendedGreetingGoesOnWithoutAuthentication) {
  // EHLO is refused, and refused again when retried bare, so the client falls back to HELO and
  // opens without authenticating although Auth is set.
  ScriptedSmtpPeer peer({{kGreeting, {"EHLO *", "500 What\r\n"}, {"EHLO", "500 What\r\n"}, kHelo}});
  TSPAM spam;
  Configure(spam, peer, ssAuto);
  spam.Auth = true;
  EXPECT_EQ(OpenError(spam), "(no error)");
  spam.Close();
  peer.Stop();
  EXPECT_TRUE(peer.errors().empty());
}

TEST(SpamSecurity, NoPasswordInClearAndNoSilentDowngrade) {
  PeerScript noTls{kGreeting, {"EHLO *", "250-peer\r\n250 AUTH LOGIN\r\n"}};
  // Two connections, neither offering STARTTLS: with Auth on and no exception for loopback the
  // client withholds the password, and with ssStartTls it refuses to go on unencrypted.
  ScriptedSmtpPeer peer({noTls, noTls});
  TSPAM spam;
  Configure(spam, peer, ssAuto);
  spam.Auth = true;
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
    ScriptedSmtpPeer peer({{kGreeting,
                            {"EHLO *", "250-peer\r\n250 AUTH PLAIN\r\n"},
                            {"AUTH PLAIN *", "235 OK\r\n"},
                            kMail,
                            {"RCPT TO:<a@x.org>", "250 OK\r\n"},
                            {"DATA", "354 Go\r\n"},
                            {"<data>", "250 Queued\r\n"}}});
    TSPAM spam;
    Configure(spam, peer, ssAuto);
    spam.Auth = true;
    spam.UserName = "user";
    spam.Password = "secret";
    // Setting LogFile makes the client write a transcript of the session there.
    spam.LogFile = folder.File("smtp.log");
    TSpamRecipients list = Recipients({"a@x.org"});
    spam.Send(list, "secret body\r\n");
    spam.Close();
    peer.Stop();
  }
  // The log is read only after the block has destroyed the client and the peer.
  std::string log = testing_support::ReadFile(folder.File("smtp.log"));
  EXPECT_NE(log.find("220 peer ESMTP\n"), std::string::npos);
  EXPECT_NE(log.find("RCPT TO:<a@x.org>\n250 OK\n"), std::string::npos);
  // Replies are logged with bare LF endings, and the body is replaced by a note ahead of the final
  // dot line.
  EXPECT_NE(log.find("Suppressing the message body\n\n.\n250 Queued\n"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
  // Neither the password nor the AUTH PLAIN response appears anywhere in the log.
  EXPECT_EQ(log.find("AHVzZXIAc2VjcmV0"), std::string::npos);
}

}  // namespace
}  // namespace tess
