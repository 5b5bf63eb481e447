/*
 * Builds the complete message of a project file, optionally merged with one record of its
 * recipients file, and writes it to the output or to a file. Build checks that the project exists,
 * loads a Workspace with a CliHost and no object fetcher, opens the project, reads the requested
 * record, calls BuildMessage and joins the lines with CR LF. A missing project, record or
 * unwritable output gives kExitFailed; an unreadable project or a build exception gives
 * kExitFileError.
 */
#include "cli/build_command.h"

#include <cstdint>
#include <exception>
#include <ostream>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "platform/files.h"

namespace tess {

namespace {

struct BuildOptions {
  std::string project;
  int64_t record = 0;  // 0: none, the fields stay as written
  bool text_only = false;
  std::string output;
};

// Every line, the last included, ends with CR LF; no lines give "".
std::string MessageText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

int Build(const BuildOptions& options, std::ostream& out, std::ostream& err) {
  const std::string project = Absolute(options.project);
  if (!FileExists(project)) {
    err << "tessaline-cli build: no such project: " << options.project << "\n";
    return kExitFailed;
  }
  CliHost host(err);
  Workspace workspace(host);
  // Every message box goes to standard error and is answered OK by the CLI host. A build
  // sends the objects the project holds; it fetches nothing.
  workspace.content().SetObjectFetcher(nullptr);
  workspace.LoadEnvironment();
  if (!workspace.OpenProjectFile(project)) return kExitFileError;

  RecipientRecord record;
  // Only a record number above 0 is read; a failed read is taken as the file having no such
  // record.
  if (options.record > 0 && !workspace.recipients().ReadRecord(options.record, record)) {
    err << "tessaline-cli build: the recipients file has no record " << options.record << "\n";
    return kExitFailed;
  }
  std::vector<std::string> lines;
  try {
    // The HTML part is included unless --text-only; a null record leaves the fields as written.
    workspace.content().BuildMessage(lines, !options.text_only, "",
                                     options.record > 0 ? &record : nullptr);
  } catch (const std::exception& error) {
    err << "tessaline-cli build: " << error.what() << "\n";
    return kExitFileError;
  }
  const std::string text = MessageText(lines);
  // With no -o, the message goes to out and nothing is written to disk.
  if (options.output.empty()) {
    out << text;
    return kExitDone;
  }
  if (!WriteFileAtomically(options.output, text)) {
    err << "tessaline-cli build: cannot write " << options.output << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace

void DefineBuildCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(tree.Root(), "build",
                               "The complete message of a project, as it would be sent (CR LF "
                               "lines), merged with a record of its recipients file.");
  BuildOptions& options = tree.Keep<BuildOptions>();
  AddArgument(command, "PROJECT.mlg", options.project, "the project");
  // The check starts at 1, so the default 0 ("no record") cannot be given on the command line.
  AddValue(command, "--record", options.record, "N",
           "the record whose fields fill the message (1 = the first after any field-name line); "
           "without it the fields stay as written")
      ->check(NumberIn(1, INT64_MAX));
  AddFlag(command, "--text-only", options.text_only, "the text version alone, without the HTML");
  AddValue(command, "-o", options.output, "FILE", "write the message to FILE, not to the output");
  tree.SetAction(command, [&tree, &options] { return Build(options, tree.out, tree.err); });
}

}  // namespace tess
