// The shipped language files, as the build compiled them: each must answer every key the
// program asks for, hold the address keys, and carry readable signature records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "texts/language_store.h"

namespace tess {
namespace {

// The compiled files sit in the build tree; each test appends a fixed prefix and the language code
// to this folder.
const std::string kCompiledFolder = TESSALINE_BINARY_DIR "/share/tessaline/";
const char* const kCodes[] = {"fr", "qc", "us"};

// A file that cannot be opened reads as an empty string, not an error.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Every string literal "qs..." (letters, digits, "_") of the text.
void CollectLiteralKeys(const std::string& text, std::set<std::string>& keys) {
  // Each search restarts one past the last hit, so the quote that closes one literal is also tried
  // as the opening of the next.
  for (size_t at = text.find("\"qs"); at != std::string::npos; at = text.find("\"qs", at + 1)) {
    size_t end = at + 3;
    while (end < text.size() && IsKeyChar(text[end])) ++end;
    // Accepts only at least one key character after "qs" followed at once by a closing quote. A
    // bare "qs" has end == at + 3, and "qsA b" stops at the space, so both are skipped.
    if (end > at + 3 && end < text.size() && text[end] == '"') {
      // The stored key drops both quotes but keeps the "qs" prefix.
      keys.insert(text.substr(at + 1, end - at - 1));
    }
  }
}

std::set<std::string> KeysTheProgramAsksFor() {
  std::set<std::string> keys;
  std::istringstream required(ReadText(TESSALINE_SOURCE_DIR "/lang/required_keys.txt"));
  for (std::string line; std::getline(required, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Trailing CR and spaces are stripped first, so CR LF line endings never become part of a key.
    // Blank lines and lines starting with '#' are skipped.
    if (!line.empty() && line[0] != '#') keys.insert(line);
  }
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(TESSALINE_SOURCE_DIR "/src")) {
    std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
      CollectLiteralKeys(ReadText(entry.path()), keys);
    }
  }
  return keys;
}

TEST(LanguageFilesTest, KeyScannerFindsLiteralsOnly) {
  std::set<std::string> keys;
  // Traced: "qs" is empty, "qsA b" has a space, qsBare has no opening quote and "qsLast has no
  // closing one. "qsEnd_2" is still found although another quote follows its closing one directly.
  CollectLiteralKeys("Lookup(\"qsYes\") \"qs\" \"qsA b\" qsBare \"qsEnd_2\"\"qsLast", keys);
  EXPECT_EQ(keys, (std::set<std::string>{"qsEnd_2", "qsYes"}));
}

TEST(LanguageFilesTest, EveryKeyIsThereInEveryLanguage) {
  std::set<std::string> keys = KeysTheProgramAsksFor();
  // The lower bound keeps an unread list from letting the check below pass with almost nothing to
  // check.
  ASSERT_GT(keys.size(), 100u) << "the required keys list was not read";
  for (const char* code : kCodes) {
    ASSERT_TRUE(FileExists(kCompiledFolder + "Tessaline." + code))
        << "not built: " << kCompiledFolder << "Tessaline." << code;
    TLanguageStore store(kCompiledFolder);
    store.Open(code);
    ASSERT_TRUE(store.IsOpen()) << code;
    std::string missing;
    // Missing keys are gathered into one string, so a single failure lists every gap for that
    // language.
    for (const std::string& key : keys) {
      if (!store.HasString(key)) missing += " " + key;
    }
    EXPECT_EQ(missing, "") << "keys missing from " << code;
  }
}

TEST(LanguageFilesTest, AddressKeysAndSignaturesAreInPlace) {
  for (const char* code : kCodes) {
    TLanguageStore store(kCompiledFolder);
    store.Open(code);
    ASSERT_TRUE(store.IsOpen()) << code;
    const NameValueLines& urls = store.UrlTable();
    // G and F must be present with a value.
    for (const char* name : {"G", "F"}) {
      const std::string* value = urls.Find(name);
      ASSERT_NE(value, nullptr) << code << " ~" << name;
      EXPECT_FALSE(value->empty()) << code << " ~" << name;
    }
    // Present and empty: an absent key would be sent as the text "~S" itself.
    for (const char* name : {"S", "@"}) {
      const std::string* value = urls.Find(name);
      ASSERT_NE(value, nullptr) << code << " ~" << name;
      EXPECT_EQ(*value, "") << code << " ~" << name;
    }
    // Both records must decode without throwing, be non-empty, and leave no ~G behind once the
    // address keys are expanded.
    for (const char* record : {"AdsText", "AdsHtml"}) {
      std::string text;
      EXPECT_NO_THROW(text = store.ReadScrambled(record)) << code << " " << record;
      EXPECT_FALSE(text.empty()) << code << " " << record;
      EXPECT_EQ(store.ExpandUrlKeys(text).find("~G"), std::string::npos) << code << " " << record;
    }
  }
}

}  // namespace
}  // namespace tess
