/*
 * Settles a journal that an interrupted session left behind. It reads the whole journal through
 * its lock, parses it, turns the addresses still in flight into uncertain outcomes, and tallies
 * them. It then records the sends in the store of addresses already sent to, rebuilds the
 * project's counters, pending addresses and history, appends the log lines that are missing, and
 * tells the user. Each step has its own mark that makes a second run harmless: the journal's store
 * flag, the project's SettledJournal and a search of the log's tail.
 */
#include "app/session_recovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/sending_session.h"
#include "app/workspace.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "project/history.h"
#include "session/sent_store.h"
#include "session/session_log.h"
#include "util/format.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// How much of the log's end is searched for the lines of the last transaction: far more than a
// batch's lines, even with other sessions writing into the same log meanwhile.
constexpr int64_t kLogTailBytes = 1 << 20;

// Reads through the locked descriptor, from offset 0, the size fstat reports. A failed stat or a
// short read gives nullopt, which makes Settle return false so the journal stays. An empty file
// gives "".
std::optional<std::string> ReadLocked(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::nullopt;
  std::string text(static_cast<size_t>(info.st_size), '\0');
  if (!text.empty() && !PreadExact(fd, text.data(), text.size(), 0)) return std::nullopt;
  return text;
}

std::string LogTail(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const int64_t size = in.tellg();
  // A log of 3 MiB is searched from its 2 MiB mark, and a smaller one whole. A missing log gives
  // "", so every line is appended.
  const int64_t from = std::max<int64_t>(0, size - kLogTailBytes);
  in.seekg(from);
  std::string tail(static_cast<size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return tail;
}

}  // namespace

std::vector<JournalOutcome> SettledOutcomes(const JournalContents& contents,
                                            const std::string& uncertainText) {
  // The journal's outcomes keep their order, and those in flight come after them. SettleLog
  // depends on this order, since it indexes from lastGroupStart to the end.
  std::vector<JournalOutcome> outcomes = contents.outcomes;
  for (const JournalContents::Flight& flight : contents.inFlight) {
    outcomes.push_back(
        {contents.lastTime, flight.pass, Delivery::kUncertain, flight.address, uncertainText});
  }
  return outcomes;
}

JournalTally TallyOutcomes(const std::vector<JournalOutcome>& outcomes) {
  JournalTally tally;
  // The deferred ones that are still waiting: an address's last outcome decides.
  std::unordered_map<std::string, Delivery> last;
  // Refused, unsent and bad addresses count as errors, while deferred and returned ones count only
  // for the loops below. Handled leaves out bad addresses and returned ones.
  for (const JournalOutcome& o : outcomes) {
    switch (o.delivery) {
      case Delivery::kDelivered:
        ++tally.delivered;
        break;
      case Delivery::kUncertain:
        ++tally.uncertain;
        break;
      case Delivery::kRefused:
      case Delivery::kUnsent:
      case Delivery::kBadAddress:
        ++tally.errors;
        break;
      case Delivery::kDeferred:
      case Delivery::kReturned:
        break;
    }
    if (o.delivery != Delivery::kBadAddress && o.delivery != Delivery::kReturned) ++tally.handled;
    tally.recordedAny |= RecordedAsSent(o.delivery);
    if (o.pass == SendPass::kMain &&
        (o.delivery == Delivery::kDelivered || o.delivery == Delivery::kUncertain)) {
      tally.lastServed = o.address;
    }
    // Compared in lower case, and unsent or returned outcomes leave an address's last state alone.
    // If "a@x" was deferred and then "A@x" delivered, that address is not counted as deferred.
    if (o.delivery != Delivery::kReturned && o.delivery != Delivery::kUnsent) {
      last[LowerAscii(o.address)] = o.delivery;
    }
  }
  tally.deferred =
      static_cast<int32_t>(std::count_if(last.begin(), last.end(), [](const auto& entry) {
        return entry.second == Delivery::kDeferred;
      }));
  return tally;
}

bool SessionRecovery::Settle(FileLock& lock) {
  const std::optional<std::string> text = ReadLocked(lock.fd());
  if (!text) return false;
  std::optional<JournalContents> contents = ParseJournal(*text);
  // A session killed before its first record sent nothing.
  if (!contents) return true;
  journal_ = std::move(*contents);
  outcomes_ = SettledOutcomes(journal_, ws_.Lookup("qsUncertainSend"));
  tally_ = TallyOutcomes(outcomes_);
  // Both are attempted even when the first fails. Each keeps its own done mark, so a later run
  // repeats only what failed.
  const bool storeSaved = SettleStore(lock);
  const bool projectSaved = SettleProject();
  // Log lines are restored even when a save failed.
  SettleLog();
  const LocalDateTime stopped = LocalTimeAt(journal_.lastTime);
  ws_.MessageDialog(Format(ws_.Lookup("qsSessionRecovered"),
                           {FormatShortDateTime(stopped), tally_.delivered, tally_.uncertain}),
                    ws_.Lookup("qsSendProject"), mbOK);
  return storeSaved && projectSaved;
}

bool SessionRecovery::SettleStore(FileLock& lock) {
  const JournalHeader& h = journal_.header;
  // Skipped when the session used no store, when the journal says the store was saved already, or
  // when no outcome counts as sent.
  if (h.storeMode == kSentStoreUnused || journal_.storeSaved || !tally_.recordedAny) return true;
  SentStore store;
  const SentStoreLoadResult loaded = store.LoadSentStore(ws_.settings().emails_db);
  std::string error = loaded.error;
  if (loaded.opened && error.empty()) {
    for (const JournalOutcome& o : outcomes_) {
      if (RecordedAsSent(o.delivery)) {
        // Each send is recorded at the time of its own outcome.
        store.RecordSent(o.address, h.projectId, h.release, LocalTimeAt(o.time));
      }
    }
    error = store.SaveSentStore();
  } else if (error.empty()) {
    error = "Cannot open " + ws_.settings().emails_db;
  }
  if (!error.empty()) {
    ws_.ErrorDialog(Format(ws_.Lookup("qsSentStoreError"), {error}));
    return false;
  }
  // Marked in the journal, so that settling it again does not count these sends twice.
  DeliveryJournal::MarkStoreSaved(lock);
  return true;
}

bool SessionRecovery::SettleProject() {
  const JournalHeader& h = journal_.header;
  Project& project = ws_.project();
  // Already settled into this project: nothing to do again.
  if (project.SettledJournal == h.sessionId) return true;
  // The counters from the values the session began with: settling again gives the same.
  project.SentCount = h.baseSent + tally_.delivered;
  project.Sessions = h.baseSessions + (h.test ? 0 : 1);
  project.Filtered = h.baseFiltered + journal_.counts.filtered;
  if (h.storeMode != kSentStoreUnused && tally_.recordedAny) {
    project.SentRelease = h.release;
    project.ReleaseDirty = false;
  }
  TSettings& settings = ws_.settings();
  settings.sent_count += tally_.delivered;
  try {
    settings.WriteSentCount(CurrentUserSettings());
  } catch (const std::exception&) {
    // The running total over all projects is a statistic: it must not stop the settling.
  }
  // Only when the session followed the resume point and something of the main walk may have
  // reached the server.
  if (h.followResume && !tally_.lastServed.empty()) {
    project.ResumeAddress = tally_.lastServed;
    // The sending page offers to go on from there.
    settings.test1 = settings.test2 = settings.send = false;
    settings.resume = true;
  }
  PendingAddresses pending(project.Uncertain, project.Deferred);
  // Applied in journal order, so an address's later outcome comes after its earlier one.
  for (const JournalOutcome& o : outcomes_) pending.Apply(o.address, o.delivery);

  // The session's own events, at their times, then its summary as far as it got.
  const bool wasTest = ws_.HasState(msTestSession);
  // The session's kind, test or not, while its events are replayed. The user's own state comes
  // back afterwards.
  ws_.SetState(msTestSession, h.test);
  project.History.ForgetCurrent();
  HistoryContext context;
  context.rootCaption = ws_.Lookup("qsHistorycaption");
  context.sessionFormat = ws_.Lookup(h.test ? "qsBeginTestSession" : "qsBeginSession");
  auto add = [&](int64_t time, std::string_view text) {
    // Each event is stamped with its own time rather than now.
    context.now = LocalTimeAt(time);
    AddHistoryEvent(project, text, context);
  };
  // A journal without history events still gets one event at the session's start.
  if (journal_.history.empty()) add(h.startedAt, "");
  for (const JournalHistoryEvent& event : journal_.history) add(event.time, event.text);
  // Positional, in SessionSummary's field order. The journal's counts give the read-side numbers,
  // and the tally of outcomes gives the delivery-side ones.
  const SessionSummary summary{journal_.counts.processed,
                               tally_.delivered,
                               journal_.counts.filtered,
                               tally_.errors,
                               journal_.counts.doubles,
                               journal_.counts.noMail,
                               tally_.uncertain,
                               tally_.deferred,
                               tally_.handled,
                               journal_.counts.lastAddress};
  for (const std::string& line :
       SummaryEvents(summary, [this](std::string_view key) { return ws_.Lookup(key); })) {
    add(journal_.lastTime, line);
  }
  add(journal_.lastTime, Format(ws_.Lookup("qsSessionInterrupted"),
                                {FormatShortDateTime(LocalTimeAt(journal_.lastTime))}));
  project.History.ForgetCurrent();
  ws_.SetState(msTestSession, wasTest);

  // Marked before the history is written, and the result of that write decides whether the journal
  // may go.
  project.SettledJournal = h.sessionId;
  return ws_.WriteHistory();
}

void SessionRecovery::SettleLog() {
  const JournalHeader& h = journal_.header;
  if (!h.logUse || h.logFile.empty()) return;
  // Only the last transaction's lines (and the uncertain ones, never written) can be missing:
  // every earlier line was written before the next transaction began.
  const std::string tail = LogTail(h.logFile);
  // Clamped so that a journal whose group index lies past its outcomes still checks the in-flight
  // entries at the end.
  const size_t first = std::min(journal_.lastGroupStart, journal_.outcomes.size());
  for (size_t i = first; i < outcomes_.size(); ++i) {
    const JournalOutcome& o = outcomes_[i];
    if (o.delivery == Delivery::kReturned) continue;
    const std::string entry = LogEntryText(o.address, h.subject, o.result);
    // Appended only when its exact text is not in the tail, so lines written before the
    // interruption are not repeated.
    if (tail.find(entry) == std::string::npos) AppendLogLine(h.logFile, entry, LocalTimeAt(o.time));
  }
}

}  // namespace tess
