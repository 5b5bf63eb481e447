/*
 * Converts one table of a read-only SQLite database into a semicolon-delimited text file for the
 * recipient import. ImportSqliteTable drives TableImport in a fixed order. ChooseTable picks the
 * table, Analyse scans the rows to mark the columns that hold any value, and Convert scans again
 * to write the name line and the records through ImportOutput. Both scans go through
 * SqliteDatabase::ForEachRow, and between rows Step feeds the bar and polls the hooks.
 * ImportOutput decides whether lines land in the target itself or in a temporary file that Commit
 * moves over it.
 */
#include "recipients/sqlite_import.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/files.h"
#include "util/format.h"

namespace tess {

namespace {

// Wraps name in double quotes and doubles each quote inside, so any table name can go into SQL as
// an identifier: my"t becomes "my""t".
std::string Quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const int type = sqlite3_column_type(statement, column);
  // NULL and BLOB columns read as empty, so they never mark a column as exported; numbers come
  // back in their text form.
  if (type == SQLITE_NULL || type == SQLITE_BLOB) return "";
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // The byte count is asked after sqlite3_column_text, so it is the length of that text form,
  // embedded zero bytes included.
  return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;

// Where the lines go: the target itself, or a temporary file beside an existing target, which
// replaces it on Commit. A temporary file still there at the end is removed.
class ImportOutput {
 public:
  // An existing target is never opened for writing here; its lines go to a temporary file in its
  // folder, and only a new target is written directly.
  explicit ImportOutput(const std::string& target) : target_(target) {
    path_ = target;
    if (FileExists(target)) {
      temp_ = CreateTempFile(FolderOf(target), "Tazu");
      if (temp_.empty()) throw std::runtime_error("cannot create a file beside " + target);
      path_ = temp_;
    }
    file_.reset(std::fopen(path_.c_str(), "wb"));
    if (!file_) throw std::runtime_error("cannot write " + path_);
  }
  ~ImportOutput() {
    // The file is closed before the temporary one is removed; after a replacing Commit temp_ is
    // empty, so nothing is removed then.
    file_.reset();
    if (!temp_.empty()) RemoveFile(temp_);
  }
  void Write(const std::string& line) {
    // Each line ends with CR LF; a short write of either part throws.
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
        std::fwrite("\r\n", 1, 2, file_.get()) != 2) {
      throw std::runtime_error("cannot write " + path_);
    }
  }
  // Closes the file; with replace, the temporary file takes the target's place.
  void Commit(bool replace) {
    // release() hands the handle to fclose, so the destructor does not close it again; a failing
    // close throws like a failed write.
    if (std::fclose(file_.release()) != 0) throw std::runtime_error("cannot write " + path_);
    // Without replace, a temporary file is left for the destructor to remove, so an existing
    // target keeps its old content.
    if (temp_.empty() || !replace) return;
    if (!MoveFile(temp_, target_)) throw std::runtime_error("cannot replace " + target_);
    // Cleared so the destructor does not delete the file now standing at the target's path.
    temp_.clear();
  }

 private:
  std::string target_, path_, temp_;
  OutputFile file_;
};

class TableImport {
 public:
  TableImport(const std::string& database, const DatabaseImportHooks& hooks)
      : database_file_(database), db_(database), hooks_(hooks) {}

  // The table to convert, "" for none.
  std::string ChooseTable() {
    const std::vector<std::string> tables = db_.TableNames();
    // A database with one table is converted without asking; an index outside the list gives ""
    // just like no choice.
    if (tables.size() == 1) return tables.front();
    if (tables.empty() || !hooks_.chooseTable) return "";
    const int chosen = hooks_.chooseTable(tables);
    return chosen >= 0 && chosen < static_cast<int>(tables.size()) ? tables[chosen] : "";
  }

  // The columns holding a value somewhere; false when cancelled.
  bool Analyse(const std::string& table) {
    Label(hooks_.analyseText);
    total_ = db_.RowCount(table);
    int64_t row = 0;
    db_.ForEachTableRow(table, [&](const auto& names, const auto& values) {
      // Names and flags come from the first row; a table without rows leaves exported_ empty, so
      // AnyExported is false and nothing is written.
      if (exported_.empty()) {
        names_ = names;
        exported_.assign(names.size(), false);
      }
      for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i].empty()) exported_[i] = true;
      }
      // The scan stops once every column has shown a value, since no later row can change the
      // flags. An abort also stops it but, unlike a cancel, counts as success, so the columns seen
      // so far are exported.
      return Step(++row) && !AllExported();
    });
    return !Cancelled();
  }

  bool AnyExported() const {
    for (bool on : exported_) {
      if (on) return true;
    }
    return false;
  }

  // Writes the name line and the records; false when cancelled.
  bool Convert(const std::string& table, ImportOutput& output) {
    Label(hooks_.convertText);
    // The name line uses names_ from Analyse, so Convert must follow Analyse on the same table.
    output.Write(ExportedLine(names_, exported_));
    int64_t row = 0;
    db_.ForEachTableRow(table, [&](const auto&, const auto& values) {
      // Rows whose exported columns are all empty are skipped, yet still advance the bar.
      if (HoldsExportedValue(values)) {
        output.Write(ExportedLine(values, exported_));
        ++records_;
      }
      // An abort stops the rows and still returns true, so the records written so far are
      // committed; only a cancel returns false.
      return Step(++row);
    });
    return !Cancelled();
  }

  int64_t Records() const { return records_; }

 private:
  void Label(const std::string& pattern) {
    if (hooks_.label) hooks_.label(Format(pattern, {database_file_}));
    if (hooks_.bar) hooks_.bar(0);
  }
  // After each record: the bar, the window's events, then its buttons. False to stop.
  bool Step(int64_t row) {
    // Percent of rows seen: row 50 of total_ 200 gives 25. A count of 0 leaves the bar alone.
    if (hooks_.bar && total_ > 0) hooks_.bar(static_cast<int>(row * 100 / total_));
    if (hooks_.events) hooks_.events();
    // Events run before the checks, so a button handled by them is seen in this same step.
    return !Cancelled() && !(hooks_.aborted && hooks_.aborted());
  }
  bool Cancelled() const { return hooks_.cancelled && hooks_.cancelled(); }
  bool AllExported() const {
    for (bool on : exported_) {
      if (!on) return false;
    }
    return true;
  }
  bool HoldsExportedValue(const std::vector<std::string>& values) const {
    for (size_t i = 0; i < values.size() && i < exported_.size(); ++i) {
      if (exported_[i] && !values[i].empty()) return true;
    }
    return false;
  }

  std::string database_file_;
  SqliteDatabase db_;
  // Held by reference, so the hooks must outlive the import.
  const DatabaseImportHooks& hooks_;
  std::vector<std::string> names_;
  // One flag per column position, true once any row showed a non-empty value there.
  std::vector<bool> exported_;
  int64_t total_ = 0;
  int64_t records_ = 0;
};

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& file) {
  // Read-only, and never a new empty database for a name that does not exist.
  const int status = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  if (status != SQLITE_OK) {
    // A failed open may still leave a handle; its message is read from it before closing,
    // otherwise from the status code.
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(status);
    sqlite3_close(db_);
    throw std::runtime_error(file + ": " + message);
  }
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

void SqliteDatabase::ForEachRow(const std::string& sql, const RowCallback& callback) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db_));
  }
  // From here on the statement is finalized on every exit: an early stop by the callback and the
  // throws below.
  const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
  const int columns = sqlite3_column_count(raw);
  // Both vectors are reused for every row, so a callback's references hold only the current row.
  std::vector<std::string> names(columns), values(columns);
  for (int i = 0; i < columns; ++i) names[i] = sqlite3_column_name(raw, i);
  int status;
  while ((status = sqlite3_step(raw)) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) values[i] = ColumnText(raw, i);
    if (!callback(names, values)) return;
  }
  // Anything but SQLITE_DONE after the last row is an error and throws, after the rows already
  // handed on.
  if (status != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
}

std::vector<std::string> SqliteDatabase::TableNames() {
  std::vector<std::string> tables;
  ForEachRow(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "ORDER BY rowid",
      [&](const auto&, const auto& values) {
        tables.push_back(values[0]);
        return true;
      });
  return tables;
}

int64_t SqliteDatabase::RowCount(const std::string& table) {
  int64_t count = 0;
  ForEachRow("SELECT count(*) FROM " + Quoted(table), [&](const auto&, const auto& values) {
    count = std::stoll(values[0]);
    // count(*) yields one row; returning false ends the step loop right after reading it.
    return false;
  });
  return count;
}

void SqliteDatabase::ForEachTableRow(const std::string& table, const RowCallback& callback) {
  ForEachRow("SELECT * FROM " + Quoted(table), callback);
}

std::string ExportedLine(const std::vector<std::string>& values,
                         const std::vector<bool>& exported) {
  std::string line;
  bool first = true;
  // Stops at the shorter vector. Example: values a, "", b\nc with flags true, false, true give
  // "a;b c".
  for (size_t i = 0; i < values.size() && i < exported.size(); ++i) {
    if (!exported[i]) continue;
    if (!first) line += ';';
    first = false;
    for (char c : values[i]) line += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return line;
}

DatabaseImportResult ImportSqliteTable(const std::string& database, const std::string& target,
                                       const DatabaseImportHooks& hooks) {
  DatabaseImportResult result;
  try {
    TableImport import(database, hooks);
    const std::string table = import.ChooseTable();
    // No table chosen is neither cancel nor error: the result holds 0 records and no file is
    // touched.
    if (table.empty()) return result;
    if (!import.Analyse(table)) {
      result.cancelled = true;
      return result;
    }
    // A table with no value in any column writes nothing and leaves the target as it was.
    if (!import.AnyExported()) return result;
    // The output is opened only after the analysis, so an existing target is untouched until here.
    ImportOutput output(target);
    if (!import.Convert(table, output)) {
      result.cancelled = true;
      // Returning destroys output, which removes a temporary file; a target written directly keeps
      // its partial lines.
      return result;
    }
    // Replaces only when a record was written, so a table whose rows are all empty leaves an
    // existing target as it was.
    output.Commit(import.Records() > 0);
    result.records = import.Records();
  } catch (const std::exception& error) {
    // Any throw from the database, the output or the hooks lands here with records still 0.
    result.error = error.what();
  }
  return result;
}

}  // namespace tess
