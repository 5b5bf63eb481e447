// "tessaline-cli dedup ...": the deduplication of a recipients file, as the "Dédupliquer" window
// runs it, with its result lines, its report and its apply.
#pragma once

namespace tess {

class CommandTree;

// FILE [--options BYTE] [--report OUT.html] [--apply] [--project P.mlg]. The file is
// deduplicated as the recipients file of a new untitled project, or of the project given with
// --project (which is saved after --apply). Prints the window's lines (the result lines, with
// --apply the file written), then the report and the written file as "report: FILE" and
// "target: FILE". Exit codes: 0 done, 1 the file or project cannot be used, the run stopped or
// failed, the result could not be written.
void DefineDedupCommand(CommandTree& tree);

}  // namespace tess
