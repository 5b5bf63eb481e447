// TQDB against SQLite on the work the program gives its stores: a million e-mail addresses with
// small bodies added in one go, then looked up in random order; and reopening a container
// against merely copying it.
//
// Usage: qdb_bench [RECORDS] [FOLDER]   (1,000,000 records in the temporary folder by default)
// Prints the times and the ratios, each with its goal:
//   add + close      <= 2 x SQLite inserting the same rows in one transaction
//   look-ups         <= 1 x SQLite's prepared look-ups on a TEXT PRIMARY KEY COLLATE NOCASE
//   reopen           <= 3 x copying the container file (medians of 5 alternate runs each)
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "store/qdb.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Distinct addresses in no particular order: the scrambled number is a bijection of the index.
std::vector<std::string> MakeKeys(size_t count) {
  static const char* first[] = {"john", "marie",  "Pierre", "anne",  "luc",  "Sophie",
                                "paul", "claire", "jean",   "Julie", "marc", "lea"};
  static const char* last[] = {"martin",  "Bernard", "dubois", "thomas", "robert",
                               "Richard", "petit",   "durand", "leroy",  "moreau"};
  static const char* domains[] = {"gmail.com",   "orange.fr",   "free.fr",    "yahoo.fr",
                                  "Hotmail.com", "laposte.net", "example.org"};
  std::vector<std::string> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t scrambled = static_cast<uint32_t>(i) * 2654435761u;
    keys.push_back(std::string(first[scrambled % 12]) + "." + last[(scrambled >> 8) % 10] +
                   std::to_string(scrambled) + "@" + domains[(scrambled >> 16) % 7]);
  }
  return keys;
}

std::string Body(size_t i) {
  std::string body = "sent " + std::to_string(i);
  body.resize(10 + i % 11, '.');
  return body;
}

void Check(int code, sqlite3* db, const char* what) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

constexpr int kRounds = 5;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  double qdb_add = 0;
  double sqlite_add = 0;
  double qdb_lookup = 0;
  double sqlite_lookup = 0;
  double qdb_reopen = 0;
  double copy = 0;
  int64_t container_size = 0;
  int64_t database_size = 0;
};

void RunQdb(const std::string& container, const std::vector<std::string>& keys,
            const std::vector<std::string>& queries, Figures& figures) {
  auto start = Clock::now();
  {
    tess::TQDB store;
    store.SetFileName(container);
    for (size_t i = 0; i < keys.size(); ++i) store.AddRecord(keys[i], Body(i));
    store.SaveIndex();
    store.Close();
  }
  figures.qdb_add = SecondsSince(start);
  figures.container_size = tess::FileSize(container);

  // Copying and reopening take a few tens of milliseconds, where the kernel's writeback of the
  // files just written weighs: each is timed several times, alternately, and the medians kept.
  const std::string copy = container + ".copy";
  std::vector<double> copies;
  std::vector<double> reopens;
  tess::TQDB store;
  store.SetReadOnly(true);  // the look-ups change nothing: no container to write back
  for (int round = 0; round < kRounds; ++round) {
    start = Clock::now();
    std::filesystem::copy_file(container, copy, std::filesystem::copy_options::overwrite_existing);
    copies.push_back(SecondsSince(start));
    tess::RemoveFile(copy);
    store.Close();
    start = Clock::now();
    store.SetFileName(container);
    reopens.push_back(SecondsSince(start));
  }
  figures.copy = Median(copies);
  figures.qdb_reopen = Median(reopens);
  if (static_cast<size_t>(store.RecordCount()) != keys.size()) {
    throw std::runtime_error("the reopened store lost records");
  }
  size_t found = 0;
  start = Clock::now();
  for (const std::string& key : queries) found += store.SeekKey(key);
  figures.qdb_lookup = SecondsSince(start);
  if (found != queries.size()) throw std::runtime_error("TQDB missed keys");
  store.Close();
}

void RunSqlite(const std::string& database, const std::vector<std::string>& keys,
               const std::vector<std::string>& queries, Figures& figures) {
  tess::RemoveFile(database);
  sqlite3* db = nullptr;
  auto start = Clock::now();
  Check(sqlite3_open(database.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "CREATE TABLE records (k TEXT PRIMARY KEY COLLATE NOCASE, v BLOB)",
                     nullptr, nullptr, nullptr),
        db, "create");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO records VALUES (?, ?)", -1, &insert, nullptr), db,
        "prepare insert");
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string body = Body(i);
    sqlite3_bind_text(insert, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  figures.sqlite_add = SecondsSince(start);
  figures.database_size = tess::FileSize(database);

  Check(sqlite3_open(database.c_str(), &db), db, "reopen");
  sqlite3_stmt* select = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT v FROM records WHERE k = ?", -1, &select, nullptr), db,
        "prepare select");
  size_t found = 0;
  start = Clock::now();
  for (const std::string& key : queries) {
    sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(select) == SQLITE_ROW) ++found;
    sqlite3_reset(select);
  }
  figures.sqlite_lookup = SecondsSince(start);
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (found != queries.size()) throw std::runtime_error("SQLite missed keys");
}

void PrintRow(const char* what, double ours, const char* peer_name, double peer, double goal) {
  double ratio = ours / peer;
  std::printf("%-22s %9.3f s   %-16s %9.3f s   ratio %5.2f   goal <= %.0f   %s\n", what, ours,
              peer_name, peer, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = argc > 1 ? std::stoul(argv[1]) : 1000000;
  std::string parent = argc > 2 ? std::string(argv[2]) : tess::TempFolder();
  if (parent.back() != '/') parent += '/';
  std::string pattern = parent + "qdb-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = pattern + "/";

  std::vector<std::string> keys = MakeKeys(count);
  std::vector<std::string> queries = keys;
  std::shuffle(queries.begin(), queries.end(), std::mt19937(12345));
  // Looked up as a user types them: in another case than stored, half of the time.
  for (size_t i = 0; i < queries.size(); i += 2) {
    for (char& c : queries[i]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }

  Figures figures;
  int status = 0;
  try {
    RunQdb(folder + "bench.qdb", keys, queries, figures);
    RunSqlite(folder + "bench.sqlite", keys, queries, figures);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qdb_bench: %s\n", error.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  if (status != 0) return status;

  std::printf("%zu records; container %.1f MB, SQLite database %.1f MB\n", count,
              static_cast<double>(figures.container_size) / 1e6,
              static_cast<double>(figures.database_size) / 1e6);
  PrintRow("TQDB add+SaveIndex+close", figures.qdb_add, "SQLite insert", figures.sqlite_add, 2);
  PrintRow("TQDB SeekKey", figures.qdb_lookup, "SQLite select", figures.sqlite_lookup, 1);
  PrintRow("TQDB reopen", figures.qdb_reopen, "copy container", figures.copy, 3);
  std::printf("per operation: add %.0f ns (SQLite %.0f ns), look-up %.0f ns (SQLite %.0f ns)\n",
              figures.qdb_add * 1e9 / static_cast<double>(count),
              figures.sqlite_add * 1e9 / static_cast<double>(count),
              figures.qdb_lookup * 1e9 / static_cast<double>(count),
              figures.sqlite_lookup * 1e9 / static_cast<double>(count));
  return 0;
}
