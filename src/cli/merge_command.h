// "tessaline-cli merge ...": personalising a text with one record of a recipients file, as a
// session does for each recipient, and telling whether a message body is personalised.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "merge". Exit codes: 0 done, 1 the recipients file or the record
// does not exist, 64 wrong usage.
int RunMergeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the merge command, for --help.
const char* MergeUsage();

}  // namespace tess
