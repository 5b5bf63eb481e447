// The blacklist at the size a long-lived installation reaches: a text file of a million
// addresses is imported, then a million addresses are checked with IsBlacklisted while the
// blacklist also holds 1,000 domain entries and 1,000 endings. The check is compared with the
// plain reading of the rule (every domain entry, then every ending, tried in turn) on the same
// addresses; that peer runs on a tenth of them and its time is scaled up.
//
// Usage: blacklist_bench [--run COUNT]   (COUNT addresses imported and checked; 1,000,000)
// Prints the time of each step, the rates and the ratio to the peer. Files go to a scratch
// folder under the temporary folder, removed at the end.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "recipients/blacklist.h"
#include "util/email_address.h"
#include "util/text_tools.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 1000;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Imported(int64_t i) {
  // Scrambled so that keys arrive in no particular order, as in a real file.
  const uint32_t scrambled = static_cast<uint32_t>(i) * 2654435761u;
  return "user" + std::to_string(scrambled) + "." + std::to_string(i) + "@example" +
         std::to_string(scrambled % 97) + ".org";
}

std::string Domain(int i) { return "domain" + std::to_string(i) + ".example"; }
std::string Ending(int i) { return ".zone" + std::to_string(i) + ".net"; }

// A quarter each: listed addresses (case changed), domain entries, endings, and addresses
// that nothing lists.
std::vector<std::string> Checked(int64_t count) {
  std::vector<std::string> addresses;
  addresses.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const int entry = static_cast<int>(i % kEntries);
    switch (i % 4) {
      case 0:
        addresses.push_back(tess::UpperAscii(Imported(i)));
        break;
      case 1:
        addresses.push_back("someone" + std::to_string(i) + "@" + Domain(entry));
        break;
      case 2:
        addresses.push_back("x" + std::to_string(i) + "@mail.host" + Ending(entry));
        break;
      default:
        addresses.push_back("free" + std::to_string(i) + "@elsewhere.example.com");
        break;
    }
  }
  return addresses;
}

// The lists' part of the rule read literally: every domain entry, then every ending, tried in
// turn. It leaves out the store lookup that IsBlacklisted makes first, so the ratio printed
// understates the gain.
bool ListedOneByOne(const tess::TBlacklist& blacklist, std::string_view address) {
  const std::string_view trimmed = tess::TrimView(address);
  const std::string domain = tess::EmailDomain(trimmed);
  for (const std::string& entry : blacklist.Domains()) {
    if (tess::SameTextNoCase(entry, domain)) return true;
  }
  for (const std::string& entry : blacklist.TopLevels()) {
    if (trimmed.ends_with(entry)) return true;
  }
  return false;
}

int Run(int64_t count) {
  tess::ComputeFolders();
  std::string folder = tess::TempFolder() + "blacklist_bench_XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::cerr << "blacklist_bench: no scratch folder\n";
    return 1;
  }
  folder += "/";

  std::string text;
  for (int64_t i = 0; i < count; ++i) text += Imported(i) + "\r\n";
  const std::string list_file = folder + "list.txt";
  tess::WriteFileAtomically(list_file, text);
  text.clear();
  text.shrink_to_fit();

  tess::TBlacklist blacklist;
  blacklist.Open(folder + tess::kBlacklistFileName);
  auto start = Clock::now();
  const tess::BlacklistImportResult imported = blacklist.Import(list_file);
  const double import_seconds = SecondsSince(start);

  for (int i = 0; i < kEntries; ++i) {
    blacklist.AddDomainEntry(Domain(i));
    blacklist.AddDomainEntry(Ending(i));
  }
  const std::vector<std::string> addresses = Checked(count);
  start = Clock::now();
  int64_t listed = 0;
  for (const std::string& address : addresses) listed += blacklist.IsBlacklisted(address);
  const double check_seconds = SecondsSince(start);

  const size_t sample = addresses.size() / 10;
  start = Clock::now();
  int64_t listed_by_peer = 0;
  for (size_t i = 0; i < sample; ++i) listed_by_peer += ListedOneByOne(blacklist, addresses[i]);
  const double peer_seconds = SecondsSince(start) * 10;

  start = Clock::now();
  blacklist.Save();
  blacklist.Close();
  const double save_seconds = SecondsSince(start);
  std::filesystem::remove_all(folder);

  std::printf("import   %lld addresses (%lld counted): %.3f s, %.0f addresses/s\n",
              static_cast<long long>(count), static_cast<long long>(imported.imported),
              import_seconds, count / import_seconds);
  std::printf("check    %lld addresses (%lld listed), %d domains + %d endings: %.3f s, %.0f/s\n",
              static_cast<long long>(count), static_cast<long long>(listed), kEntries, kEntries,
              check_seconds, count / check_seconds);
  std::printf(
      "peer     entries tried one by one (domains and endings only, %lld of %zu listed, "
      "scaled from a tenth): %.3f s, ratio %.1fx\n",
      static_cast<long long>(listed_by_peer), sample, peer_seconds, peer_seconds / check_seconds);
  std::printf("save     compact, index and container: %.3f s\n", save_seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t count = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--run") == 0 && i + 1 < argc) {
      count = std::atoll(argv[++i]);
    } else {
      std::cerr << "usage: blacklist_bench [--run COUNT]\n";
      return 64;
    }
  }
  if (count < 10) count = 10;
  return Run(count);
}
