// "tessaline-cli smtp-test ...": one message through an SMTP server, with the conversation
// shown, so that a user can check a server before a mailing.
#pragma once

namespace tess {

class CommandTree;

// The transcript goes to out as it happens. Exit codes: 0 delivered, 1 refused or the server
// failed.
void DefineSmtpTestCommand(CommandTree& tree);

}  // namespace tess
