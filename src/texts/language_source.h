// The language source files (lang/*.lang) and their compilation into a language store.
//
// Source format (UTF-8):
//   # comment              ignored, as are blank lines, outside the signature sections
//   [Strings]              a section header: a line that is exactly "[" name "]"
//   qsYes=Oui              name=value lines, kept as they are
//   [Url]                  address keys (G=..., F=..., S=, @=)
//   [AdsText] / [AdsHtml]  raw lines, comments and blank lines included, up to the next header
//                          line; trailing blank lines are dropped
//   [MainForm]             any other section is the record of the window of that name
// Each section becomes one record whose text is its lines joined with CR LF; "AdsText" and
// "AdsHtml" are stored scrambled. The four records "Strings", "Url", "AdsText" and "AdsHtml"
// are always written, empty when their section is absent.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess {

struct LanguageSource {
  // Record key and plain text, in source order; the four fixed records come first.
  std::vector<std::pair<std::string, std::string>> records;
  // "line N: what is wrong"; a source with errors must not be compiled.
  std::vector<std::string> errors;
  // Suspicious but accepted lines (a name given twice in one section: the first one wins).
  std::vector<std::string> warnings;
};

LanguageSource ParseLanguageSource(std::string_view source);

// Writes the records into a new store file at path (replacing any previous file only once the
// new one is complete). Throws EQDBError (store/qdb_error.h) when the store cannot be written.
void WriteLanguageStore(const LanguageSource& source, const std::string& path);

}  // namespace tess
