// Batch files (".sbb"): a mailing run without the user. A batch file names a project, maybe a
// recipients file and a log file, and a list of actions (test, send, quit).
//
// The file is lines of "Name=Value" (CR LF, LF or CR endings; a UTF-8 byte-order mark at the
// start is dropped). Names compare without regard to ASCII case, names and values are trimmed,
// and the first line with a name wins. A line holding only the word "CLEARLOG" (any case) asks
// for the log file to be deleted before logging starts. Other lines are ignored.
//
// Reading (ParseBatch, ReadBatchFile) gives a BatchPlan; RunBatch executes a plan through the
// BatchActions interface that the sending side implements; MakeBatch writes a batch file for
// the open project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace tess {

// One piece of the "Actions" value (the text between two ";"), already decoded.
struct BatchAction {
  enum Kind {
    kNone,  // a piece without words or with an unknown keyword: logged, nothing else
    kTest,  // a test send to the test address, as a test session
    kSend,  // a sending session on the recipients file
    kQuit,  // no further action; the program closes once the batch has ended
  };
  Kind kind = kNone;
  std::string piece;  // the piece as written (not trimmed): what the log shows
  int64_t limit = 0;  // kSend: the most messages to send; 0 means no limit
};

struct BatchPlan {
  std::string project;      // "Project"
  std::string recipients;   // "Recipients": empty means the project's own recipients file
  std::string log;          // "Log": empty means the sending page's log file
  std::string resume;       // "Resume": the address after which sending resumes; empty: none
  std::string actionsText;  // "Actions" as written
  bool clearLog = false;    // a "CLEARLOG" line was present
  // The non-empty pieces of actionsText in order, including those after a quit (the runner
  // stops at the quit; the pieces after it are neither logged nor run).
  std::vector<BatchAction> actions;
  // True when the actions hold a quit.
  bool quit = false;
};

// Decodes one piece of the "Actions" value: the piece is cut at spaces and "=" (empty words
// skipped); the first word in lower case is the keyword; for "send" the second word is the
// limit: an optional sign and decimal digits and nothing else, else (absent, not a number,
// negative or too large) 0.
BatchAction ParseBatchAction(std::string_view piece);

// The plan that the text of a batch file describes, file names as written. Accepts any bytes.
BatchPlan ParseBatch(std::string_view text);

// Makes the plan's relative file names (project, recipients, log) absolute against folder
// (ResolveInFolder). Empty names stay empty.
void ResolveBatchPaths(BatchPlan& plan, const std::string& folder);

// The plan of the batch file at path, with its file names resolved against AppFolder();
// nullopt when the file does not exist or cannot be read.
std::optional<BatchPlan> ReadBatchFile(const std::string& path);

// --- Logging -------------------------------------------------------------------------------

// The entry the runner logs for a text: the text in double quotes ("Start batch session"
// gives "\"Start batch session\""). Quotes inside the text are kept as they are.
std::string BatchLogEntry(std::string_view text);
// The lines themselves are written by AppendLogLine (session_log.h).

// --- Running ---------------------------------------------------------------------------------

// What the runner needs from the program. Every call is made from RunBatch, in the order the
// run needs; each call runs to its end before the next is made.
class BatchActions {
 public:
  virtual ~BatchActions() = default;

  // The run begins: message boxes are to be answered silently from now on, and the caption
  // becomes "Tessaline in batch mode : " followed by batchFile.
  virtual void BeginBatch(const std::string& batchFile) = 0;
  // Loads the project file and determines whether its message is personalised, as the send
  // command does. False when it could not be loaded.
  virtual bool OpenProject(const std::string& projectFile) = 0;
  // The log file field of the sending page (asked only after a successful OpenProject).
  virtual std::string SendingLogFile() = 0;
  // The open project's recipients file.
  virtual std::string ProjectRecipientsFile() = 0;
  // Makes file the project's recipients file for this run, its first-line flag detected afresh
  // (SetRecipientsFile(file, false, -1, -1)).
  virtual void SetRecipients(const std::string& file) = 0;
  // A test send to the test address, as a test session.
  virtual void Test() = 0;
  // A sending session on the recipients file, not a test: at most limit messages (0: no
  // limit), resuming after resumeAddress when it is not empty, logging to logFile.
  virtual void Send(int64_t limit, const std::string& resumeAddress,
                    const std::string& logFile) = 0;
  // Writes one entry to the log file through the session log writer (which writes only when
  // logging is on and fileName is not empty).
  virtual void Log(const std::string& fileName, const std::string& entry) = 0;
  // The run has ended: the project is marked not dirty, message boxes are shown again, and
  // when quit is true the main window closes.
  virtual void EndBatch(bool quit) = 0;
};

// Executes the plan (batchFile is the path for the caption). The log file is the plan's, or,
// when the plan names none, the sending page's once the project is loaded; with clearLog the
// log file is deleted before its first line. Returns true when the quit action was reached.
bool RunBatch(const BatchPlan& plan, const std::string& batchFile, BatchActions& actions);

// ReadBatchFile, then RunBatch. A missing file does nothing (no call is made) and gives false.
bool RunBatchFile(const std::string& path, BatchActions& actions);

// --- Writing -------------------------------------------------------------------------------

// The sending choice of the sending page.
enum class BatchSendChoice {
  kTestAddress,  // the test on the test address
  kTestFirst,    // the test on the first testCount addresses of the file
  kWholeFile,    // sending to the whole file
  kResume,       // resuming after resumeAddress
};

struct BatchFileValues {
  std::string project;     // the current project file
  std::string recipients;  // the recipients file
  std::string log;         // the log file field
  BatchSendChoice choice = BatchSendChoice::kTestAddress;
  int testCount = 1;
  std::string resumeAddress;
};

// The "Actions" value for the choice, ";Quit" included: "Test;Quit", "Send 3;Quit",
// "Send;Quit"; resuming sends to the rest of the file: "Send;Quit" (its address goes into a
// "Resume" line).
std::string BatchActionsText(const BatchFileValues& values);

// The text of the batch file: "Project", "Recipients", "Log", "Resume" (only when resuming)
// and "Actions" lines in that order, each "Name=Value" ending with CR LF; a name whose value is
// empty is not written.
std::string BatchFileText(const BatchFileValues& values);

// Writes BatchFileText(values) into file (replacing it atomically). False when it could not be
// written; the previous file is then intact.
bool MakeBatch(const std::string& file, const BatchFileValues& values);

}  // namespace tess
