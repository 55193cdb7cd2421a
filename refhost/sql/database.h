#pragma once
// The reference host's database: one connection to SQLite (a file) or PostgreSQL (a
// postgresql:// URL), running the host dialect's SQL text through the dialect layer and the
// host's stored procedures.
//
//   auto db = HostDatabase::open("/path/demo.db");          // created with its schema
//   auto rows = db->run("select top 1 nip from FIRMA where id_firmy=1");
//   auto id = db->run("CALL ZESTAWIENIE_DEKLARACJA_DODAJ (1,0,7,73,78919,0)");
//
// Values come back as text exactly as stored (money is TEXT or INTEGER grosze in SQLite and
// NUMERIC read at high precision in PostgreSQL); NULL comes back as nullopt.
//
// A HostDatabase belongs to the thread that opened it (a QtSql connection cannot move
// between threads): open one per thread. Several connections, in one process or in many,
// may work on the same SQLite file; a writer waits for the other's write lock.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "citforms/values/result.h"

namespace refhost::sql {

using citforms::values::Result;
using citforms::values::Status;

enum class Engine { SQLite, PostgreSQL };

struct QueryResult {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
    long long rowsAffected = 0;
};

class HostDatabase {
public:
    virtual ~HostDatabase() = default;

    // Opens (and on first use creates and migrates) the database named by `target`: a file
    // path for SQLite, "postgresql://USER:PASSWORD@HOST:PORT/NAME" for PostgreSQL. A file
    // that exists but is not a database of ours is refused and never overwritten.
    static Result<std::unique_ptr<HostDatabase>> open(const std::string& target);

    virtual Engine engine() const = 0;

    // Runs one statement written in the host dialect (translated by the dialect layer;
    // "CALL name (args)" runs the host's stored procedure).
    virtual Result<QueryResult> run(std::string_view hostSql) = 0;
    // Runs one statement already written for this engine, with positional parameters
    // bound as text (nullopt = NULL). Prepared statements are cached by text.
    virtual Result<QueryResult> runNative(
        std::string_view nativeSql,
        const std::vector<std::optional<std::string>>& params = {}) = 0;

    // Transactions nest: only the outermost begin/commit reach the engine; a rollback at
    // any depth rolls the whole transaction back.
    virtual Status begin() = 0;
    virtual Status commit() = 0;
    virtual void rollback() = 0;
    virtual int transactionDepth() const = 0;

    // Schema version after migrations.
    virtual int schemaVersion() = 0;
    // Fills an empty database with the demo companies, books and declarations; refused
    // (nothing written) when the database already holds companies.
    virtual Status loadDemo() = 0;
};

}  // namespace refhost::sql
