// "tessaline-cli merge ...": personalising a text with one record of a recipients file, as a
// session does for each recipient, and telling whether a message body is personalised.
#pragma once

namespace tess {

class CommandTree;

// "--recipients FILE --record N TEXT" prints TEXT with its fields filled from record N;
// "--personalised TEXT" prints yes or no. Exit codes: 0 done, 1 the recipients file or the
// record does not exist.
void DefineMergeCommand(CommandTree& tree);

}  // namespace tess
