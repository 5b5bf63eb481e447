// The sources of a project's recipients file ("Choix de la source des destinataires"): a text
// file, the address book, the sibling product Halvorine's address file, or a database table.
// The address book and the database are converted into a text file in the LocalFiles folder,
// which then becomes the recipients file. The windows (source chooser, table chooser, import
// progress) drive a RecipientImport; it talks to the user through the Workspace's Host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "recipients/vcard_import.h"

namespace tess {

class Workspace;

// The source chooser's results.
enum RecipientSource : int {
  kSourceTextFile = 100,
  kSourceAddressBook = 101,
  kSourceHalvorine = 102,
  kSourceDatabase = 103,
};

// The address-book conversion: the heading line (the texts of "qsEmail", "qsAlias", "qsName",
// "qsGivenName" and "qsCompany", each quoted, joined by ";"), then one line per contact with a
// valid address: address, alias, surname, given name and company, each quoted and followed by
// ";". Quotes at either end of a value are stripped. The alias is the display name unless it
// is the address (ASCII case ignored), else surname + given name, else the address's part before
// "@". Inside a value, double quotes become single ones and line breaks blanks, so that a value
// cannot break its line. No contact gives no line at all (no heading either).
std::vector<std::string> AddressBookLines(const std::vector<AddressBookContact>& contacts,
                                          const TextLookup& lookup);

// "Adresse book.txt" in the LocalFiles folder.
std::string AddressBookTarget(const TSettings& settings);
// The database conversion's file in the LocalFiles folder: the project's name with ".txt", or
// "Recipients.txt" for an untitled project.
std::string DatabaseTarget(const TSettings& settings, const std::string& projectFile);

class RecipientImport {
 public:
  explicit RecipientImport(Workspace& workspace) : ws_(workspace) {}

  // The Halvorine button is enabled when the settings name its address file ("HalvorineTxt").
  bool HalvorineAvailable() const;
  // The open dialog's filter for database files.
  static const char* DatabaseFilter();

  // Result 100: file becomes the recipients file and the remembered one. False when it does
  // not exist.
  bool UseTextFile(const std::string& file);
  // Result 102: the Halvorine file becomes the recipients file ("qsHalvorineSelected" with its
  // record count). Without the setting: "qsNoHalvorine"; with a file that does not exist,
  // nothing. True when the file was taken.
  bool UseHalvorine();

  // Result 101: the contacts of vcardFile, or of Thunderbird's address book when vcardFile is
  // empty, written to target ("" for AddressBookTarget) and made the recipients file. Shows the
  // outcome ("qsResultImportText", or "qsNulResultImport" when nothing was imported or the book
  // could not be read). Returns the number of contacts written.
  int64_t ImportAddressBook(const std::string& vcardFile, std::string target = "");
  // Writes the lines of contacts to target; the number of contacts written, 0 when none or
  // when the file cannot be written (nothing is then written).
  static int64_t WriteAddressBook(const std::vector<AddressBookContact>& contacts,
                                  const std::string& target, const TextLookup& lookup);

  // Result 103: a table of databaseFile converted into target ("" for DatabaseTarget) in the
  // import window: its label through host().ProgressLine, its bar through ProgressPercent,
  // Workspace::AbortOperation as "Interrompre" and CancelButClick as "Abandonner". With records
  // written the target becomes the recipients file. Shows the outcome as ImportAddressBook does
  // (an error first through ErrorDialog). Returns the records written; -1 when no database
  // file was chosen.
  int64_t ImportDatabase(const std::string& databaseFile, std::string target = "");
  // The table chooser, for a database of two tables or more: the index chosen, -1 for none.
  // Unset: none.
  std::function<int(const std::vector<std::string>& tables)> ChooseTable;
  // "Abandonner", or closing the import window while it converts.
  void CancelButClick() { cancelled_ = true; }
  bool Running() const { return running_; }
  // The file the last import wrote or tried to write.
  const std::string& Target() const { return target_; }

 private:
  // Shows the outcome of an import and attaches target when count records were written.
  void Conclude(int64_t count);

  Workspace& ws_;
  bool cancelled_ = false;
  bool running_ = false;
  std::string target_;
};

}  // namespace tess
