/*
 * Implements the helpers declared in support/test_support.h. ScratchFolder makes a unique folder
 * with mkdtemp and removes it with everything in it on destruction. EnvironmentGuard saves each
 * variable before its first change and writes the saved values back in Restore. WriteFile and
 * ReadFile move whole files as bytes and throw std::runtime_error when the file cannot be opened.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

ScratchFolder::ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp rewrites the trailing XXXXXX in place, so
  // the pattern must be writable data.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaline-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentGuard::~EnvironmentGuard() { Restore(); }

void EnvironmentGuard::Remember(const std::string& name) {
  // Only the value from before the first change is kept, so Set("A","1") then Set("A","2") still
  // restores A's original value.
  if (saved_.count(name)) return;
  const char* value = std::getenv(name.c_str());
  // nullopt marks a variable that was absent, so Restore unsets it instead of setting it to an
  // empty string.
  saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

void EnvironmentGuard::Set(const std::string& name, const std::string& value) {
  Remember(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void EnvironmentGuard::Unset(const std::string& name) {
  Remember(name);
  unsetenv(name.c_str());
}

void EnvironmentGuard::Restore() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // Once the map is empty, a later Restore or the destructor changes nothing.
  saved_.clear();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace testing_support
