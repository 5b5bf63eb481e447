// The delivery journal of docs/formats/journal.md: written by DeliveryJournal, read back by
// ParseJournal, and what its outcomes add up to.
#include "session/delivery_journal.h"

#include <gtest/gtest.h>

#include "app/session_recovery.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;

// Every field gets a distinct value. logFile holds a space and a tab, and subject holds a literal
// backslash-n, a CR LF and a non-ASCII letter, so reading the journal back proves the escaping
// keeps those bytes.
JournalHeader Header() {
  JournalHeader h;
  h.sessionId = "0123456789abcdef";
  h.pid = 4242;
  h.startedAt = 1700000000;
  h.storeMode = 1;
  h.projectId = "juin_ab12cd";
  h.release = 3;
  h.followResume = true;
  h.logUse = true;
  h.logFile = "/tmp/a log\twith tab.txt";
  h.subject = "Bonjour {Prénom}\\n\r\n";
  h.baseSent = 10;
  h.baseSessions = 2;
  h.baseFiltered = 1;
  h.baseResume = "p9@example.org";
  return h;
}

// A journal as a session writes one: two transactions and one still in flight.
std::string WrittenJournal(const ScratchFolder& folder) {
  // TryLock must report kLocked before Start, which takes the lock by move. The journal then gets
  // two history lines (one with empty text), a main-pass pair settled as delivered and refused, a
  // deferred-pass address settled as deferred, a store save, and finally d, sent but never
  // settled.
  const std::string path = folder.File("juin.mlg.journal");
  FileLock lock;
  EXPECT_EQ(lock.TryLock(path, true), FileLock::Result::kLocked);
  DeliveryJournal journal;
  EXPECT_TRUE(journal.Start(std::move(lock), Header()));
  journal.History(1700000001, "");
  journal.History(1700000002, "Serveur SMTP : 127.0.0.1");
  journal.InFlight(SendPass::kMain, {"a@x.org", "b@x.org"}, {5, 1, 0, 2, "b@x.org"});
  journal.Settled({{1700000003, SendPass::kMain, Delivery::kDelivered, "a@x.org", "OK"},
                   {1700000003, SendPass::kMain, Delivery::kRefused, "b@x.org", "refusée\n550"}},
                  {5, 1, 0, 2, "b@x.org"});
  journal.InFlight(SendPass::kDeferred, {"c@x.org"}, {6, 1, 1, 2, "c@x.org"});
  journal.Settled({{1700000004, SendPass::kDeferred, Delivery::kDeferred, "c@x.org", "451"}},
                  {6, 1, 1, 2, "c@x.org"});
  journal.StoreSaved();
  journal.InFlight(SendPass::kMain, {"d@x.org"}, {7, 1, 1, 2, "d@x.org"});
  journal.Abandon();  // as a kill would leave it, but for the lock
  return ReadFile(path);
}

TEST(DeliveryJournalTest, WhatASessionWritesReadsBackWhole) {
  ScratchFolder folder;
  // An empty optional means the text could not be read as a journal at all.
  const std::optional<JournalContents> read = ParseJournal(WrittenJournal(folder));
  ASSERT_TRUE(read);
  const JournalHeader& h = read->header;
  const JournalHeader expected = Header();
  EXPECT_EQ(h.sessionId, expected.sessionId);
  EXPECT_EQ(h.pid, 4242);
  EXPECT_EQ(h.startedAt, expected.startedAt);
  EXPECT_EQ(h.storeMode, 1);
  EXPECT_EQ(h.projectId, expected.projectId);
  EXPECT_EQ(h.release, 3);
  EXPECT_TRUE(h.followResume && h.logUse && !h.test);
  EXPECT_EQ(h.logFile, expected.logFile);
  EXPECT_EQ(h.subject, expected.subject);
  // Sums 10 + 2 + 1 from Header().
  EXPECT_EQ(h.baseSent + h.baseSessions + h.baseFiltered, 13);
  EXPECT_EQ(h.baseResume, expected.baseResume);

  // The entry with empty text is kept too, which makes two.
  ASSERT_EQ(read->history.size(), 2u);
  EXPECT_EQ(read->history[1].text, "Serveur SMTP : 127.0.0.1");
  // a, b and c give three outcomes; d was never settled, so it has none.
  ASSERT_EQ(read->outcomes.size(), 3u);
  EXPECT_EQ(read->outcomes[1].result, "refusée\n550");
  EXPECT_EQ(read->outcomes[2].pass, SendPass::kDeferred);
  EXPECT_EQ(read->outcomes[2].delivery, Delivery::kDeferred);
  // Only the address whose reply never came is still in flight.
  ASSERT_EQ(read->inFlight.size(), 1u);
  EXPECT_EQ(read->inFlight[0], (JournalContents::Flight{SendPass::kMain, "d@x.org"}));
  // The counters as the last record left them: the address in flight was read already.
  EXPECT_EQ(read->counts.processed, 7);
  EXPECT_EQ(read->counts.doubles, 1);
  EXPECT_EQ(read->counts.lastAddress, "d@x.org");
  // Only the address in flight may lack its log line: c's was written before d's data went.
  EXPECT_EQ(read->lastGroupStart, 3u);
  EXPECT_EQ(read->lastTime, 1700000004);
  EXPECT_TRUE(read->storeSaved);
}

TEST(DeliveryJournalTest, DamagedOrForeignTextsGiveWhatCanBeTrusted) {
  ScratchFolder folder;
  const std::string whole = WrittenJournal(folder);
  // Offsets just past the first and second newline: the first line marks the file, and the second
  // is the begin record.
  const size_t secondLine = whole.find('\n') + 1;
  const size_t thirdLine = whole.find('\n', secondLine) + 1;
  struct Case {
    const char* name;
    std::string text;
    bool parsed;
    size_t outcomes, inFlight;
  };
  // A line missing its final newline is dropped, so cutting the begin record short leaves nothing
  // trusted. A bad outcome code right after the begin record still parses, but with zero outcomes
  // and zero in flight, so nothing after the bad line counts. An unknown record kind is skipped,
  // and the valid records after it still count.
  const Case cases[] = {
      {"empty", "", false, 0, 0},
      {"another file", "QDB\n" + whole.substr(secondLine), false, 0, 0},
      {"killed before its begin record", whole.substr(0, secondLine), false, 0, 0},
      {"begin record cut short", whole.substr(0, thirdLine - 1), false, 0, 0},
      {"begun only", whole.substr(0, thirdLine), true, 0, 0},
      // A power cut in the middle of the last record: the line without its end is ignored.
      {"last line cut short", whole.substr(0, whole.size() - 3), true, 3, 1},
      {"last record cut short", whole.substr(0, whole.rfind("flight")), true, 3, 0},
      {"unknown record", whole.substr(0, thirdLine) + "later\tthing\n" + whole.substr(thirdLine),
       true, 3, 1},
      {"outcome with a bad code", whole.substr(0, thirdLine) + "outcome\t1\tM\tZ\ta@x.org\tOK\n",
       true, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<JournalContents> read = ParseJournal(c.text);
    ASSERT_EQ(read.has_value(), c.parsed) << c.name;
    if (!read) continue;
    EXPECT_EQ(read->outcomes.size(), c.outcomes) << c.name;
    EXPECT_EQ(read->inFlight.size(), c.inFlight) << c.name;
  }
}

TEST(DeliveryJournalTest, FieldsKeepEveryByte) {
  // An escaped field must hold no tab, CR or LF, since those separate fields and records. The
  // literal backslash-n, lone backslash and trailing backslash show that the backslash itself is
  // escaped, so "\\n" never comes back as a line break.
  const std::string fields[] = {"", "plain", "tab\there", "lines\r\nand\\n", "\\", "end\\"};
  for (const std::string& field : fields) {
    const std::string escaped = EscapeJournalField(field);
    EXPECT_EQ(escaped.find_first_of("\t\r\n"), std::string::npos) << field;
    EXPECT_EQ(UnescapeJournalField(escaped), field);
  }
}

// PendingAddresses edits the two caller vectors in place, and they are read after the Apply calls.
// A delivered or refused outcome removes the address, matched in any case. Deferred after
// uncertain moves it to deferred. Unsent, returned and bad-address outcomes change nothing, and a
// repeated deferral keeps a single entry.
TEST(PendingAddressesTest, AnAddressIsWhereItsLatestOutcomePutsIt) {
  struct Step {
    const char* address;
    Delivery delivery;
  };
  struct Case {
    std::vector<Step> steps;
    std::vector<std::string> uncertain, deferred;
  };
  const Case cases[] = {
      {{{"a@x.org", Delivery::kUncertain}, {"b@x.org", Delivery::kDeferred}},
       {"a@x.org"},
       {"b@x.org"}},
      // Served later, in any case of letters: it leaves its list.
      {{{"a@x.org", Delivery::kDeferred}, {"A@X.org", Delivery::kDelivered}}, {}, {}},
      {{{"a@x.org", Delivery::kUncertain}, {"a@x.org", Delivery::kRefused}}, {}, {}},
      {{{"a@x.org", Delivery::kUncertain}, {"a@x.org", Delivery::kDeferred}}, {}, {"a@x.org"}},
      // Outcomes that say nothing of the server leave the lists as they were.
      {{{"a@x.org", Delivery::kDeferred},
        {"a@x.org", Delivery::kUnsent},
        {"a@x.org", Delivery::kReturned},
        {"a@x.org", Delivery::kBadAddress}},
       {},
       {"a@x.org"}},
      {{{"a@x.org", Delivery::kDeferred}, {"a@x.org", Delivery::kDeferred}}, {}, {"a@x.org"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> uncertain, deferred;
    PendingAddresses pending(uncertain, deferred);
    for (const Step& step : c.steps) pending.Apply(step.address, step.delivery);
    EXPECT_EQ(uncertain, c.uncertain);
    EXPECT_EQ(deferred, c.deferred);
  }
}

TEST(PendingAddressesTest, ListsReadFromAProjectLoseTheirRepeats) {
  std::vector<std::string> uncertain = {"a@x.org", "A@x.org", "b@x.org"}, deferred;
  PendingAddresses pending(uncertain, deferred);
  EXPECT_EQ(uncertain, (std::vector<std::string>{"a@x.org", "b@x.org"}));
  EXPECT_TRUE(pending.IsUncertain("B@X.ORG"));
  EXPECT_FALSE(pending.IsDeferred("a@x.org"));
}

TEST(JournalTallyTest, TheOutcomesAndTheAddressesStillInFlightAddUp) {
  JournalContents contents;
  contents.lastTime = 50;
  contents.outcomes = {
      {1, SendPass::kDeferred, Delivery::kDelivered, "old@x.org", "OK"},
      {2, SendPass::kMain, Delivery::kDelivered, "a@x.org", "OK"},
      {2, SendPass::kMain, Delivery::kRefused, "b@x.org", "no"},
      {3, SendPass::kMain, Delivery::kDeferred, "c@x.org", "451"},
      {3, SendPass::kMain, Delivery::kDeferred, "e@x.org", "451"},
      {4, SendPass::kMain, Delivery::kBadAddress, "bad", "no"},
      {5, SendPass::kMain, Delivery::kReturned, "f@x.org", ""},
      {6, SendPass::kDeferred, Delivery::kDelivered, "C@x.org", "OK"},
  };
  contents.inFlight = {{SendPass::kMain, "d@x.org"}};
  // Each address still in flight is appended as an uncertain outcome stamped with lastTime, so 8
  // recorded outcomes plus d make 9, with time 50.
  const std::vector<JournalOutcome> outcomes = SettledOutcomes(contents, "uncertain");
  ASSERT_EQ(outcomes.size(), 9u);
  EXPECT_EQ(outcomes.back().delivery, Delivery::kUncertain);
  EXPECT_EQ(outcomes.back().time, 50);
  const JournalTally tally = TallyOutcomes(outcomes);
  // Delivered counts old, a and C; errors count b and "bad". handled 7 is 3 + 2 + 1 + 1, and the
  // returned f counts in none of these.
  EXPECT_EQ(tally.delivered, 3);
  EXPECT_EQ(tally.errors, 2);
  EXPECT_EQ(tally.uncertain, 1);
  EXPECT_EQ(tally.deferred, 1);  // c was delivered when tried again; e still waits
  EXPECT_EQ(tally.handled, 7);
  EXPECT_TRUE(tally.recordedAny);
  // The resume point goes past what may have reached the server in the main walk.
  EXPECT_EQ(tally.lastServed, "d@x.org");
}

}  // namespace
}  // namespace tess
