// Every key path and value name the program keeps in the current user's settings tree.
//
// Key paths keep the backslashes and the spelling the settings have always had, so a tree
// written by one version reads the same in the next. Names compare without regard to ASCII case
// (the tree does that), which is why "Checklist" and "CheckList" are one value.
#pragma once

#include <array>
#include <string_view>

namespace tess::keys {

// The product key: install keys, the interface language and the numeric mailbox domain.
inline constexpr std::string_view kProduct = "Software\\Tazu Software\\Tessaline";
inline constexpr std::string_view kProductName = "Product";
inline constexpr std::string_view kExefile = "Exefile";
inline constexpr std::string_view kPath = "Path";
inline constexpr std::string_view kVersion = "Version";
inline constexpr std::string_view kLanguage = "Language";
// The mail domain whose mailbox names are numeric identifiers (address checks).
inline constexpr std::string_view kNumericDomain = "NumericDomain";

// The values written by WriteInstallKeys.
inline constexpr std::string_view kProductValue = "Tessaline";
inline constexpr std::string_view kVersionValue = "1.15b";

namespace filenames {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Filenames";
inline constexpr std::string_view kLog = "Log";
inline constexpr std::string_view kTextImport = "TextImport";
inline constexpr std::string_view kLastProject = "LastProject";
inline constexpr std::string_view kSkin = "Skin";
inline constexpr std::string_view kEmailsDb = "EmailsDb";
inline constexpr std::string_view kText2Html = "Text2Html";
// The sibling product's address file, read by the recipient import.
inline constexpr std::string_view kHalvorineTxt = "HalvorineTxt";
}  // namespace filenames

namespace header {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Header";
inline constexpr std::string_view kSender = "Sender";
inline constexpr std::string_view kReplyTo = "ReplyTo";
inline constexpr std::string_view kCharset = "Charset";
}  // namespace header

namespace actions {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Actions";
inline constexpr std::string_view kTest1 = "Test1";
inline constexpr std::string_view kTest2 = "Test2";
inline constexpr std::string_view kSend = "Send";
inline constexpr std::string_view kResume = "Resume";
}  // namespace actions

namespace test {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Test";
inline constexpr std::string_view kAddress = "Address";
inline constexpr std::string_view kCount = "Count";
}  // namespace test

namespace send {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Send";
inline constexpr std::string_view kQuickSend = "QuickSend";
inline constexpr std::string_view kMaxCount = "MaxCount";
inline constexpr std::string_view kPauseType = "PauseType";
inline constexpr std::string_view kPauseCount = "PauseCount";
inline constexpr std::string_view kEmailsDbCheck = "EmailsDbCheck";
inline constexpr std::string_view kEmailsDbUse = "EmailsDbUse";
inline constexpr std::string_view kSentCount = "SentCount";
inline constexpr std::string_view kLogUse = "LogUse";
inline constexpr std::string_view kDeferredRetry = "DeferredRetry";
// Also spelled "Checklist": one value, as names ignore case.
inline constexpr std::string_view kCheckList = "CheckList";
}  // namespace send

namespace smtp {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Smtp";
inline constexpr std::string_view kServer = "Server";
inline constexpr std::string_view kSender = "Sender";
inline constexpr std::string_view kPort = "Port";
inline constexpr std::string_view kTimeout = "Timeout";
inline constexpr std::string_view kAuth = "Auth";
inline constexpr std::string_view kUsername = "Username";
inline constexpr std::string_view kPassword = "Password";
inline constexpr std::string_view kLogfile = "Logfile";
// The encryption choice (an SmtpSecurity value) and a CA file trusted besides the system's.
inline constexpr std::string_view kSecurity = "Security";
inline constexpr std::string_view kCaFile = "CaFile";
}  // namespace smtp

namespace paths {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Paths";
// One value per file kind, in the order of FileKind.
inline constexpr std::array<std::string_view, 15> kValueNames = {
    "Projects",  "Images",   "Sounds",     "Html",  "Text",   "Dest", "Log",      "Files",
    "BlackList", "Database", "LocalFiles", "Batch", "Styles", "Wab",  "Templates"};
}  // namespace paths

namespace options {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Options";
inline constexpr std::string_view kHistoryKey = "HistoryKey";
inline constexpr std::string_view kSetup = "Setup";
inline constexpr std::string_view kNoMore = "NoMore";
}  // namespace options

// The deduplication options byte.
namespace dedup {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Options\\Dedup";
inline constexpr std::string_view kFlags = "Flags";
}  // namespace dedup

namespace window {
inline constexpr std::string_view kKey = "Software\\Tazu Software\\Tessaline\\Window";
inline constexpr std::string_view kState = "State";
inline constexpr std::string_view kLeft = "Left";
inline constexpr std::string_view kTop = "Top";
inline constexpr std::string_view kWidth = "Width";
inline constexpr std::string_view kHeight = "Height";
}  // namespace window

// The desktop's default HTML editor, outside the product key. A key's unnamed (default) value
// is stored under the name "@", as registry exports write it: the tree has no unnamed values.
namespace html_editor {
inline constexpr std::string_view kKey =
    "Software\\Microsoft\\Internet Explorer\\Default HTML Editor";
inline constexpr std::string_view kDescription = "description";
inline constexpr std::string_view kCommandKey =
    "Software\\Microsoft\\Internet Explorer\\Default HTML Editor\\shell\\edit\\command";
inline constexpr std::string_view kDefaultValue = "@";
}  // namespace html_editor

}  // namespace tess::keys
