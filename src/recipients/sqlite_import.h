// Recipients from a SQLite database file: one table of it becomes a delimited text file.
//
// The table's columns that hold at least one non-empty value are exported, in column order; the
// first line of the file holds their names, each following line one record's values, joined by
// ";" without quoting. Records whose exported values are all empty are left out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tess {

// A database file opened read-only. Every failure throws std::runtime_error with SQLite's
// message.
class SqliteDatabase {
 public:
  explicit SqliteDatabase(const std::string& file);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // The tables, without SQLite's own, in the order they were created.
  std::vector<std::string> TableNames();
  int64_t RowCount(const std::string& table);
  // Runs sql and hands each row's column names and values on; a NULL or a BLOB reads as empty.
  // Returning false stops the rows.
  using RowCallback = std::function<bool(const std::vector<std::string>& names,
                                         const std::vector<std::string>& values)>;
  void ForEachRow(const std::string& sql, const RowCallback& callback);
  // Every row of table, in storage order.
  void ForEachTableRow(const std::string& table, const RowCallback& callback);

 private:
  sqlite3* db_ = nullptr;
};

// What the import window does while a table is converted. Every member may be empty.
struct DatabaseImportHooks {
  // The table chooser, shown when the database holds two tables or more: the index of the
  // chosen table, -1 for none.
  std::function<int(const std::vector<std::string>& tables)> chooseTable;
  std::function<void(const std::string& text)> label;  // the window's label
  std::function<void(int percent)> bar;
  std::function<void()> events;     // lets the window's buttons act
  std::function<bool()> aborted;    // "Interrompre": stop and keep what was converted
  std::function<bool()> cancelled;  // "Abandonner": stop, nothing attached
  // The label texts (the program's "qsImportAnalyse" and "qsImportLabel"), each with one "%s"
  // for the database file.
  std::string analyseText = "%s";
  std::string convertText = "%s";
};

struct DatabaseImportResult {
  int64_t records = 0;  // records written (the name line not counted)
  bool cancelled = false;
  std::string error;  // why it failed; records is then 0
};

// Converts a table of database into target. When target exists, the lines go to a new file
// beside it that replaces it only once at least one record was written, so a cancelled or
// failed import leaves it as it was; a new target written directly stays on disk, whole or
// partial, whatever the result.
DatabaseImportResult ImportSqliteTable(const std::string& database, const std::string& target,
                                       const DatabaseImportHooks& hooks);

// The line of a record: the exported values (exported[i] true) joined by ";"; line breaks in a
// value become blanks, so that one record stays one line.
std::string ExportedLine(const std::vector<std::string>& values, const std::vector<bool>& exported);

}  // namespace tess
