#include "session/batch_file.h"

#include <charconv>

#include "platform/files.h"
#include "platform/folders.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The next word of piece at or after pos, words being cut at spaces and "="; empty at the end.
std::string_view NextWord(std::string_view piece, size_t& pos) {
  constexpr std::string_view kCuts = " =";
  size_t begin = piece.find_first_not_of(kCuts, pos);
  if (begin == std::string_view::npos) {
    pos = piece.size();
    return {};
  }
  size_t end = piece.find_first_of(kCuts, begin);
  if (end == std::string_view::npos) end = piece.size();
  pos = end;
  return piece.substr(begin, end - begin);
}

// A session limit as written after "send": anything but a plain non-negative number is 0, so a
// mistyped limit sends to the whole file rather than nothing.
int64_t LimitOf(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  int64_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return 0;
  return value < 0 ? 0 : value;
}

// Sets target from value unless an earlier line already named it.
void TakeFirst(bool& seen, std::string& target, std::string_view value) {
  if (seen) return;
  seen = true;
  target.assign(value);
}

void SplitActions(BatchPlan& plan) {
  std::string_view text = plan.actionsText;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) {
      plan.actions.push_back(ParseBatchAction(text.substr(pos, end - pos)));
      if (plan.actions.back().kind == BatchAction::kQuit) plan.quit = true;
    }
    pos = end + 1;
  }
}

std::string Resolved(const std::string& name, const std::string& folder) {
  return name.empty() ? name : ResolveInFolder(name, folder);
}

// The log file of a run, and the lines written to it.
class RunLog {
 public:
  RunLog(BatchActions& actions, std::string file, bool clear)
      : actions_(actions), file_(std::move(file)), clear_(clear) {}

  // Deletes the file first when the batch asked for a clean log.
  void Start(std::string file) {
    file_ = std::move(file);
    if (clear_ && !file_.empty()) RemoveFile(file_);
    Write("Start batch session");
  }
  void Write(std::string_view text) { actions_.Log(file_, BatchLogEntry(text)); }
  const std::string& file() const { return file_; }

 private:
  BatchActions& actions_;
  std::string file_;
  bool clear_;
};

// Runs the actions in order up to a quit; true when the quit was reached.
bool RunActions(const BatchPlan& plan, RunLog& log, BatchActions& actions) {
  if (plan.actionsText.empty()) log.Write("No action.");
  for (const BatchAction& action : plan.actions) {
    log.Write("Do batch action : " + action.piece);
    switch (action.kind) {
      case BatchAction::kTest:
        actions.Test();
        break;
      case BatchAction::kSend:
        actions.Send(action.limit, plan.resume, log.file());
        break;
      case BatchAction::kQuit:
        return true;
      case BatchAction::kNone:
        break;
    }
  }
  return false;
}

// The steps between the start and the end of a run; true when the quit action was reached.
bool RunLoaded(const BatchPlan& plan, RunLog& log, BatchActions& actions) {
  if (!actions.OpenProject(plan.project)) {
    log.Write("Error while loading project " + plan.project);
    return false;
  }
  // Without a log file of its own the batch logs where the project's sessions log; that file
  // is known only now, so its clearing and first line come only now.
  if (plan.log.empty()) log.Start(actions.SendingLogFile());
  log.Write("Load project " + plan.project);
  std::string recipients =
      plan.recipients.empty() ? actions.ProjectRecipientsFile() : plan.recipients;
  if (!FileExists(recipients)) {
    log.Write("Error while loading recipients " + recipients);
    return false;
  }
  log.Write("Load recipients " + recipients);
  actions.SetRecipients(recipients);
  return RunActions(plan, log, actions);
}

}  // namespace

BatchAction ParseBatchAction(std::string_view piece) {
  BatchAction action;
  action.piece.assign(piece);
  size_t pos = 0;
  std::string keyword = LowerAscii(NextWord(piece, pos));
  if (keyword == "test") {
    action.kind = BatchAction::kTest;
  } else if (keyword == "send") {
    action.kind = BatchAction::kSend;
    action.limit = LimitOf(NextWord(piece, pos));
  } else if (keyword == "quit") {
    action.kind = BatchAction::kQuit;
  }
  return action;
}

BatchPlan ParseBatch(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  BatchPlan plan;
  bool seenProject = false, seenRecipients = false, seenLog = false, seenResume = false,
       seenActions = false;
  for (std::string_view line : TextLines(text)) {
    std::string_view trimmed = TrimView(line);
    if (SameTextNoCase(trimmed, "CLEARLOG")) {
      plan.clearLog = true;
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = TrimView(line.substr(0, equals));
    std::string_view value = TrimView(line.substr(equals + 1));
    if (SameTextNoCase(name, "Project")) {
      TakeFirst(seenProject, plan.project, value);
    } else if (SameTextNoCase(name, "Recipients")) {
      TakeFirst(seenRecipients, plan.recipients, value);
    } else if (SameTextNoCase(name, "Log")) {
      TakeFirst(seenLog, plan.log, value);
    } else if (SameTextNoCase(name, "Resume")) {
      TakeFirst(seenResume, plan.resume, value);
    } else if (SameTextNoCase(name, "Actions")) {
      TakeFirst(seenActions, plan.actionsText, value);
    }
  }
  SplitActions(plan);
  return plan;
}

void ResolveBatchPaths(BatchPlan& plan, const std::string& folder) {
  plan.project = Resolved(plan.project, folder);
  plan.recipients = Resolved(plan.recipients, folder);
  plan.log = Resolved(plan.log, folder);
}

std::optional<BatchPlan> ReadBatchFile(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  BatchPlan plan = ParseBatch(*text);
  ResolveBatchPaths(plan, AppFolder());
  return plan;
}

std::string BatchLogEntry(std::string_view text) {
  std::string entry;
  entry.reserve(text.size() + 2);
  entry += '"';
  entry += text;
  entry += '"';
  return entry;
}

bool RunBatch(const BatchPlan& plan, const std::string& batchFile, BatchActions& actions) {
  actions.BeginBatch(batchFile);
  RunLog log(actions, plan.log, plan.clearLog);
  log.Start(plan.log);
  bool quit = RunLoaded(plan, log, actions);
  log.Write("End batch session");
  actions.EndBatch(quit);
  return quit;
}

bool RunBatchFile(const std::string& path, BatchActions& actions) {
  std::optional<BatchPlan> plan = ReadBatchFile(path);
  if (!plan) return false;
  return RunBatch(*plan, path, actions);
}

std::string BatchActionsText(const BatchFileValues& values) {
  std::string text;
  switch (values.choice) {
    case BatchSendChoice::kTestAddress:
      text = "Test";
      break;
    case BatchSendChoice::kTestFirst:
      text = "Send " + std::to_string(values.testCount);
      break;
    case BatchSendChoice::kWholeFile:
    case BatchSendChoice::kResume:
      // The number after "Send" is read back as a message limit, so resuming must not carry
      // the test count there; the resume address travels in its own line.
      text = "Send";
      break;
  }
  return text + ";Quit";
}

std::string BatchFileText(const BatchFileValues& values) {
  std::string text;
  auto line = [&text](std::string_view name, const std::string& value) {
    if (value.empty()) return;
    text += name;
    text += '=';
    text += value;
    text += "\r\n";
  };
  line("Project", values.project);
  line("Recipients", values.recipients);
  line("Log", values.log);
  if (values.choice == BatchSendChoice::kResume) line("Resume", values.resumeAddress);
  line("Actions", BatchActionsText(values));
  return text;
}

bool MakeBatch(const std::string& file, const BatchFileValues& values) {
  return WriteFileAtomically(file, BatchFileText(values));
}

}  // namespace tess
