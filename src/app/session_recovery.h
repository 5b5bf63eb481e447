// Settling an interrupted session from its journal (delivery_journal.h): what a crash, a kill
// or a power cut kept a session from saving is saved now, as if the session had ended at its
// last record. Each step is done once only, so that a settling interrupted in its turn can be
// run again: the store of addresses already sent to is marked done in the journal, the project
// remembers the journal it settled last, and log lines already in the log are not written
// again.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "session/delivery_journal.h"

namespace tess {

class Workspace;

// What the outcomes of a journal add up to.
struct JournalTally {
  int32_t delivered = 0, errors = 0, uncertain = 0, deferred = 0, handled = 0;
  bool recordedAny = false;  // some address counts as sent for the store
  // The last address of the main walk that may have reached the server ("" when none).
  std::string lastServed;
};
// The outcomes of contents, its addresses still in flight counted as uncertain.
std::vector<JournalOutcome> SettledOutcomes(const JournalContents& contents,
                                            const std::string& uncertainText);
JournalTally TallyOutcomes(const std::vector<JournalOutcome>& outcomes);

class SessionRecovery {
 public:
  explicit SessionRecovery(Workspace& workspace) : ws_(workspace) {}

  // Settles the journal held by lock into the open project. True when everything it holds is
  // saved (the journal may go); false when a save failed (shown to the user): the journal must
  // stay for the next opening.
  bool Settle(FileLock& lock);

 private:
  bool SettleStore(FileLock& lock);
  bool SettleProject();
  void SettleLog();

  Workspace& ws_;
  JournalContents journal_;
  std::vector<JournalOutcome> outcomes_;
  JournalTally tally_;
};

}  // namespace tess
