// The language store: every text the program shows at run time, looked up by key in one
// record-store file per language (AppFolder() + "Tessaline." + code, built from lang/*.lang).
//
// Records, each holding a text of "name=value" lines joined with CR LF:
//   "Strings"             message keys; a "~" in a value stands for "|", a message line break
//   "Url"                 address keys: a one-character name and an address
//   one per window        captions and hints of that window (see translation.h)
//   "AdsText", "AdsHtml"  the signature blocks, stored scrambled (ScrambleText)
//
// A missing language file, or one that cannot be read as a record store, leaves the store
// closed: every lookup gives its key, every record reads empty, the address table is empty.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/qdb.h"

namespace tess {

// A scrambled record holding the placeholder "[~]" instead of a text.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The name=value lines of a record. The name is the text before the first "="; names compare
// without regard to ASCII case; the first line of a name wins; a line without "=" holds nothing.
class NameValueLines {
 public:
  NameValueLines() = default;
  explicit NameValueLines(std::string_view text);

  // The value of the first line named name; nullptr when there is none.
  const std::string* Find(std::string_view name) const;
  // Every line that has a "=", in record order (duplicates included).
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  std::unordered_map<std::string, size_t> first_;  // folded name -> index in entries_
};

// The scrambling of "AdsText" and "AdsHtml": byte i (from 1) XOR 0x1F XOR ((i mod 16) + 1),
// followed by one check byte (the XOR of all plain bytes) that readers ignore. An empty text
// stays empty. UnscrambleText drops the last byte and undoes the rest.
std::string ScrambleText(std::string_view plain);
std::string UnscrambleText(std::string_view stored);

class TLanguageStore {
 public:
  static constexpr std::string_view kDefaultCode = "fr";

  // A closed store whose language files live in folder (ending with "/"); the default is
  // AppFolder().
  TLanguageStore();
  explicit TLanguageStore(std::string folder);
  TLanguageStore(const TLanguageStore&) = delete;
  TLanguageStore& operator=(const TLanguageStore&) = delete;
  ~TLanguageStore();

  // folder + "Tessaline." + code.
  std::string FileNameOf(std::string_view code) const;

  // Opening at start: the code is the current user's settings value "Language" of the product
  // key ("fr" when empty or missing), and the store opens on its file even when that file is
  // missing (the store then stays closed but the code is kept).
  void OpenFromSettings();
  // Opens the file of code unconditionally (what OpenFromSettings does after reading the code).
  void Open(std::string_view code);
  // Switches to code (the empty code means the current one) when its file exists, reloading
  // everything read from the previous file; returns false and changes nothing otherwise. The
  // choice is not written to the settings.
  bool SelectLanguage(std::string_view code);

  const std::string& Code() const { return code_; }
  bool IsOpen() const;

  // The text of a message key: the key itself when missing or stored as exactly "[~]";
  // otherwise the value with every "~" turned into "|".
  std::string Lookup(std::string_view key);
  // Whether "Strings" has a line for key (a "[~]" value counts).
  bool HasString(std::string_view key);

  // Replaces "~" + name in lower case, then "~" + name in upper case, by its address, for every
  // line of the address table in order. A text without "~" comes back unchanged.
  std::string ExpandUrlKeys(std::string_view text) const;
  const NameValueLines& UrlTable() const { return urls_; }

  // A scrambled record, unscrambled (not yet passed through ExpandUrlKeys); empty when the store
  // is closed or the record missing. Throws EConvertError when the stored text is "[~]".
  std::string ReadScrambled(std::string_view recordKey);

  // A record's text as stored; empty when the store is closed or the record missing.
  std::string ReadRecord(std::string_view recordKey);

 private:
  void Reload(const std::string& path);
  const NameValueLines& Strings();

  std::string folder_;
  std::string code_{kDefaultCode};
  std::unique_ptr<TQDB> db_;  // null while closed
  NameValueLines urls_;
  std::unique_ptr<NameValueLines> strings_;  // parsed at the first lookup after an open
};

}  // namespace tess
