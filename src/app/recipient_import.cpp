/*
 * Turns address-book contacts and SQLite tables into semicolon-separated text files, and attaches
 * a text file, Halvorine's file or such a conversion as the project's recipients file. Both
 * conversions set target_ first, convert, then pass their count to Conclude. Conclude shows the
 * outcome and attaches target_ only for a positive count. The database import clears its cancel
 * flag and the Workspace's abort flag just before converting and polls them through hooks while it
 * runs.
 */
#include "app/recipient_import.h"

#include <exception>

#include "app/workspace.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "recipients/sqlite_import.h"
#include "util/email_address.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/splitting.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// The value without the double and single quotes at either end.
std::string StrippedOfQuotes(std::string_view value) {
  // Only the ends are stripped: '"Ann"' gives Ann, while a quote inside a value stays.
  const auto is_quote = [](char c) { return c == '"' || c == '\''; };
  while (!value.empty() && is_quote(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_quote(value.back())) value.remove_suffix(1);
  return std::string(value);
}

// The values are written between double quotes without escaping: one inside, or a line break,
// would cut the record apart.
std::string Quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    // Example: Jo "J" Doe is written as "Jo 'J' Doe"; CR and LF each become a blank, so a CRLF
    // leaves two blanks.
    if (c == '"') c = '\'';
    if (c == '\r' || c == '\n') c = ' ';
    out += c;
  }
  return out + "\"";
}

std::string AliasOf(const AddressBookContact& contact) {
  std::string alias = SameTextNoCase(contact.displayName, contact.email) ? "" : contact.displayName;
  if (!alias.empty()) return alias;
  if (!contact.surname.empty() || !contact.givenName.empty()) {
    // Surname and given name are joined with no separator: Doe and Ann give DoeAnn.
    return contact.surname + contact.givenName;
  }
  // With no names, the part before "@" is taken; should find give npos, substr takes the whole
  // address.
  return contact.email.substr(0, contact.email.find('@'));
}

bool HoldsValidAddress(const std::string& line) {
  std::vector<std::string> fields;
  // The line is split on ";" with its quotes honoured, and any one field that passes IsValidEmail
  // keeps the line.
  for (const std::string& field : SplitQuotedOnChars(line, fields, ";")) {
    if (IsValidEmail(field)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> AddressBookLines(const std::vector<AddressBookContact>& contacts,
                                          const TextLookup& lookup) {
  std::vector<std::string> lines;
  for (const AddressBookContact& entry : contacts) {
    // Quotes are stripped before the validity check, so an address written within quotes is still
    // accepted.
    AddressBookContact contact{StrippedOfQuotes(entry.email), StrippedOfQuotes(entry.displayName),
                               StrippedOfQuotes(entry.surname), StrippedOfQuotes(entry.givenName),
                               StrippedOfQuotes(entry.company)};
    if (contact.email.empty() || !IsValidEmail(contact.email)) continue;
    std::string line;
    for (const std::string& value :
         {contact.email, AliasOf(contact), contact.surname, contact.givenName, contact.company}) {
      line += Quoted(value) + ";";
    }
    // The quoted line is checked again, as the split recipients reader would see it.
    if (HoldsValidAddress(line)) lines.push_back(std::move(line));
  }
  // With no contact kept no heading is added, so WriteAddressBook writes an empty file.
  if (lines.empty()) return lines;
  std::string heading;
  for (const char* key : {"qsEmail", "qsAlias", "qsName", "qsGivenName", "qsCompany"}) {
    // Heading fields are joined by ";" with none after the last, unlike the contact lines.
    heading += (heading.empty() ? "" : ";") + Quoted(lookup(key));
  }
  lines.insert(lines.begin(), std::move(heading));
  return lines;
}

std::string AddressBookTarget(const TSettings& settings) {
  return FolderOf(settings.path(FileKind::LocalFiles)) + "Adresse book.txt";
}

std::string DatabaseTarget(const TSettings& settings, const std::string& projectFile) {
  const std::string name = projectFile.empty() ? "Recipients" : BaseName(projectFile);
  return FolderOf(settings.path(FileKind::LocalFiles)) + name + ".txt";
}

const char* RecipientImport::DatabaseFilter() {
  return "SQLite (*.sqlite *.sqlite3 *.db *.db3)|*.sqlite;*.sqlite3;*.db;*.db3|*.*|*.*";
}

// Only the setting's presence counts here; UseHalvorine still checks that the named file exists.
bool RecipientImport::HalvorineAvailable() const {
  return CurrentUserSettings().KeyExists(keys::filenames::kKey, keys::filenames::kHalvorineTxt);
}

bool RecipientImport::UseTextFile(const std::string& file) {
  if (!FileExists(file)) return false;
  ConfirmOpenedFile(ws_.settings(), FileKind::Dest, file);
  ws_.recipients().SetRecipientsFile(file, false, -1, -1);
  return true;
}

bool RecipientImport::UseHalvorine() {
  const std::optional<std::string> file =
      CurrentUserSettings().ReadString(keys::filenames::kKey, keys::filenames::kHalvorineTxt);
  if (!file) {
    ws_.MessageDialog(ws_.Lookup("qsNoHalvorine"), "Attention", mbOK);
    return false;
  }
  // A named file that is missing returns false with no dialog.
  if (!FileExists(*file)) return false;
  ws_.recipients().SetRecipientsFile(*file, false, -1, -1);
  // The records are counted right after attaching, for the confirmation dialog.
  const int64_t count = ws_.recipients().GetRecordCount(true);
  ws_.MessageDialog(Format(ws_.Lookup("qsHalvorineSelected"), {count}),
                    ws_.Lookup("qsImportCaption"), mbOK);
  return true;
}

int64_t RecipientImport::WriteAddressBook(const std::vector<AddressBookContact>& contacts,
                                          const std::string& target, const TextLookup& lookup) {
  const std::vector<std::string> lines = AddressBookLines(contacts, lookup);
  std::string text;
  // Every line, the last one included, ends in CRLF.
  for (const std::string& line : lines) text += line + "\r\n";
  EnsureFolder(FolderOf(target));
  // A failed write gives 0, which Conclude reports as no result.
  if (!WriteFileAtomically(target, text)) return 0;
  // The heading line is not counted: three contacts give four lines and a result of 3.
  return lines.empty() ? 0 : static_cast<int64_t>(lines.size()) - 1;
}

int64_t RecipientImport::ImportAddressBook(const std::string& vcardFile, std::string target) {
  // target_ is set before reading so that Target() names the file even when the import yields
  // nothing.
  target_ = target.empty() ? AddressBookTarget(ws_.settings()) : std::move(target);
  std::optional<std::vector<AddressBookContact>> contacts;
  try {
    if (!vcardFile.empty()) {
      ConfirmOpenedFile(ws_.settings(), FileKind::Wab, vcardFile);
      contacts = ReadVCardFile(vcardFile);
    } else if (const std::string book = FindThunderbirdAddressBook(HomeFolder()); !book.empty()) {
      contacts = ReadThunderbirdAddressBook(book);
    }
  } catch (const std::exception&) {
    contacts.reset();  // an unreadable book imports nothing
  }
  const TextLookup lookup = [this](std::string_view key) { return ws_.Lookup(key); };
  // A book read without valid contacts still writes an empty target file and gives 0.
  const int64_t count = contacts ? WriteAddressBook(*contacts, target_, lookup) : 0;
  Conclude(count);
  return count;
}

int64_t RecipientImport::ImportDatabase(const std::string& databaseFile, std::string target) {
  // With no database chosen, -1 is returned before target_, the settings or any dialog are
  // touched.
  if (databaseFile.empty()) return -1;
  target_ =
      target.empty() ? DatabaseTarget(ws_.settings(), ws_.project().FileName) : std::move(target);
  EnsureFolder(FolderOf(target_));
  ConfirmOpenedFile(ws_.settings(), FileKind::Database, databaseFile);
  DatabaseImportHooks hooks;
  hooks.chooseTable = ChooseTable;
  hooks.label = [this](const std::string& text) { ws_.host().ProgressLine(text); };
  hooks.bar = [this](int percent) { ws_.host().ProgressPercent(percent); };
  hooks.events = [this] { ws_.ProcessEvents(); };
  hooks.aborted = [this] { return ws_.lists().OperationAborted(); };
  hooks.cancelled = [this] { return cancelled_; };
  hooks.analyseText = ws_.Lookup("qsImportAnalyse");
  hooks.convertText = ws_.Lookup("qsImportLabel");
  // Both stop flags are cleared just before the conversion, so a click left from an earlier import
  // cannot stop this one.
  running_ = true;
  cancelled_ = false;
  ws_.lists().ClearOperationAbort();
  const DatabaseImportResult result = ImportSqliteTable(databaseFile, target_, hooks);
  running_ = false;
  // An error is shown first; Conclude still reports and attaches the records written before it.
  if (!result.error.empty()) ws_.ErrorDialog(result.error);
  Conclude(result.records);
  return result.records;
}

void RecipientImport::Conclude(int64_t count) {
  const std::string caption = ws_.Lookup("qsImportCaption");
  // A count of zero or less only shows "qsNulResultImport"; the current recipients file stays
  // attached.
  if (count <= 0) {
    ws_.MessageDialog(ws_.Lookup("qsNulResultImport"), caption, mbOK);
    return;
  }
  // The count is stored directly after attaching, so the new file need not be counted again.
  ws_.recipients().SetRecipientsFile(target_, true, -1, -1);
  ws_.recipients().SetRecordCount(count);
  ws_.MessageDialog(Format(ws_.Lookup("qsResultImportText"), {count, target_}), caption, mbOK);
}

}  // namespace tess
