// TBlacklist: the program-wide list of recipients who must never be mailed.
//
// Three kinds of entries:
//   - addresses: the records of a TQDB container ("Blacklist.db" in the program folder), key =
//     the address as entered (cut to a store key), body "1"; keys compare without regard to
//     ASCII case;
//   - domains (Domains()): texts without a leading dot, each matching exactly that mail domain,
//     ASCII case ignored;
//   - endings (TopLevels()): texts beginning with ".", each matching every address that ends
//     with it, case significant ('.fr', '.b.org').
// Both lists keep insertion order and allow repeats; they live in the container as the text
// settings "Domains" and "TopLevels" (each entry followed by CR LF), read at Open and written
// by Save.
//
// IsBlacklisted is asked for every recipient of a session, so it never walks the lists: each
// list has a hash set kept in step with it, and an address is tested against the endings only
// at the positions of its dots.
//
// Store failures are EQDBError exceptions, passed on to the caller, except where said.
// Operations other than IsBlacklisted need an open store (EQDBNoFile otherwise).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/qdb.h"

namespace tess {

inline constexpr char kBlacklistFileName[] = "Blacklist.db";

// What a long operation (import, export) reports as it goes. Both may be empty.
struct BlacklistProgress {
  // The percentage done changed.
  std::function<void(int percent)> percent;
  // Called after each line or record; returning false stops the operation there (the abort
  // button).
  std::function<bool()> keepGoing;
};

struct BlacklistImportResult {
  bool opened = false;   // the file existed and could be read
  int64_t imported = 0;  // valid addresses read, those already blacklisted included
  bool stopped = false;  // keepGoing asked to stop
  std::string error;     // why the file could not be read, when !opened
};

struct BlacklistExportResult {
  bool written = false;  // the file was created
  int64_t exported = 0;  // addresses written
  bool stopped = false;  // keepGoing asked to stop (the file holds what was written before)
  std::string error;     // why the file could not be written, when !written
};

struct BlacklistTypedResult {
  int accepted = 0;       // pieces that passed the address check
  int added = 0;          // of those, the ones that were not blacklisted yet
  int lastPosition = -1;  // the row of the last accepted piece, -1 when none
};

class TBlacklist {
 public:
  TBlacklist();
  // Closes an open store without saving the lists; errors are swallowed.
  ~TBlacklist();
  TBlacklist(const TBlacklist&) = delete;
  TBlacklist& operator=(const TBlacklist&) = delete;

  // Opens fileName (created when missing), switches it to case-insensitive keys and loads
  // both lists (a missing setting leaves its list empty; empty lines are dropped). The
  // modified flag is cleared. Opening the name already open does nothing. When anything
  // fails the store is left closed, the lists empty, and the error passed on.
  void Open(const std::string& fileName);
  bool IsOpen() const { return store_.IsOpen(); }
  const std::string& FileName() const { return store_.FileName(); }

  // Set by every change made here, cleared by Open and Save.
  bool Modified() const { return modified_; }
  // When modified: writes both lists into their settings, compacts the store and saves its
  // index; then clears the flag. The container itself is written by Close.
  void Save();
  // Closes the store, which writes the container. The lists are forgotten.
  void Close();

  // Whether a session must skip address. The address is trimmed (blanks and control
  // characters) and then matched, in order, against the records (case ignored, first 255
  // characters), the domains (the text after its first "@", case ignored) and the endings
  // (case significant). False when the store is not open; never throws.
  bool IsBlacklisted(std::string_view address) const;

  // Adds address as a record unless one with that key exists (case ignored), which sets the
  // modified flag and calls OnAddressAdded. Returns the store's current position afterwards:
  // the row of the address.
  int BlacklistAdd(std::string_view address);
  // What the "Ajouter" button adds: text split at ";" into non-empty pieces, not trimmed; each
  // piece that passes IsValidEmail with TAB rejected goes through BlacklistAdd.
  BlacklistTypedResult AddTypedAddresses(std::string_view text);

  // Reads every field of every line of a delimited text file (separator detected), trimmed;
  // each one that passes IsValidEmail goes through BlacklistAdd and is counted. Progress is by
  // bytes read.
  BlacklistImportResult Import(const std::string& fileName, const BlacklistProgress& progress = {});
  // Writes every address in key order, each followed by CR LF, into fileName (its folder
  // created, an old file replaced as a whole). The lists are not written.
  BlacklistExportResult Export(const std::string& fileName, const BlacklistProgress& progress = {});

  // Deletes the records of the addresses found (case ignored); returns how many were.
  int Delete(const std::vector<std::string>& addresses);
  // Empties the address store: closes it, deletes its file and opens it again empty. The
  // lists stay as they are; the blacklist counts as modified.
  void ClearAll();

  // Adds text, exactly as given, to the endings when it begins with "." and to the domains
  // otherwise; an empty text adds nothing (false).
  bool AddDomainEntry(const std::string& text);
  // Deletes the first entry equal to text (case ignored) from the list text would join; false
  // when there is none.
  bool DeleteDomainEntry(std::string_view text);
  void ClearDomainEntries();
  const std::vector<std::string>& Domains() const { return domains_; }
  const std::vector<std::string>& TopLevels() const { return top_levels_; }
  // What the domain list box shows: the domains, then the endings.
  std::vector<std::string> DomainListItems() const;

  // The number of address records (0 when the store is not open).
  int BlacklistCount() const;

  // --- The grid of addresses ------------------------------------------------------------------
  // Rows shown: the record count, at least 1 (an empty blacklist shows one empty row).
  int GridRowCount() const;
  // The address of row (0-based). Like the grid it moves the store's current record to that
  // row, which is where the next search starts. "" for a row without a record.
  std::string AddressAt(int row);
  // Calls visit with every address in key order until it returns false.
  void ForEachAddress(const std::function<bool(const std::string&)>& visit);
  // The "Rechercher" button: the first piece of text before ";" is looked for as a part of a
  // key (case ignored) from the current record on, starting again from the first record when
  // the current one is the last. Returns the row to select: the record found, else the last
  // row; -1 when text holds no piece (nothing to do).
  int Search(std::string_view text);

  // Called for every address added (the count label's timer restarts).
  std::function<void()> OnAddressAdded;

 private:
  // Case-insensitive (ASCII) hashing and equality for the domain set; both accept string_view
  // so that lookups need no copy.
  struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const;
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct ExactHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  using DomainSet = std::unordered_set<std::string, NoCaseHash, NoCaseEqual>;
  using EndingSet = std::unordered_set<std::string, ExactHash, std::equal_to<>>;

  // Raises the store's EQDBNoFile before an operation that would otherwise half run.
  void RequireOpen() const;
  void OpenStore(const std::string& fileName);
  void LoadLists();
  void AddToList(const std::string& entry);
  void AddToSets(const std::string& entry, bool ending);
  // Deleting an entry may leave a repeat of it behind, so the sets are built afresh.
  void RebuildSets();
  bool EndsWithAnEnding(std::string_view address) const;

  TQDB store_;
  std::vector<std::string> domains_;
  std::vector<std::string> top_levels_;
  DomainSet domain_set_;
  EndingSet ending_set_;
  // Endings that do not begin with "." (only a setting written elsewhere holds them): the dot
  // positions of an address cannot find them, so they are tried one by one.
  std::vector<std::string> odd_endings_;
  bool modified_ = false;
};

// The count label after the grid is refreshed: "LISTE NOIRE : 12 adresses".
std::string BlacklistGridLabel(int count);
// The count label set by its timer and after an import: caption (the text of "qsBlackList"),
// " : ", the count, then " adresses" above 1 and " adresse" otherwise.
std::string BlacklistTimerLabel(std::string_view caption, int count);

}  // namespace tess
