// "tessaline-cli smtp-test ...": one message through an SMTP server, with the conversation
// shown, so that a user can check a server before a mailing.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tess {

// args are the words after "smtp-test". The transcript goes to out as it happens. Exit codes:
// 0 delivered, 1 refused or the server failed, 64 wrong usage.
int RunSmtpTestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the smtp-test command, for --help.
const char* SmtpTestUsage();

}  // namespace tess
