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
// may work on the same database. The outermost transaction holds the database's write lock
// from its begin to its end on either engine (SQLite: the file's write lock; PostgreSQL: an
// advisory lock of the schema), so numbering by maximum plus one inside a transaction never
// interleaves with another writer; a writer waits for the lock up to OpenOptions'
// lockTimeoutMs and then fails with the engine's error, having written nothing.
//
// PostgreSQL targets: "postgresql://USER:PASSWORD@HOST:PORT/NAME", with the parts
// percent-encoded as in any URL, and optional query items: "schema=NAME" keeps the tables
// in that schema (created on first use) instead of the default one; any other item is a
// libpq connection option ("connect_timeout=5", "sslmode=require", "host=/run/postgresql" for a
// Unix socket with an empty server part). A parameter given twice (in the query, or there and
// in the address's own parts) is refused.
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

// The reason given for a failed statement when the engine gave none: its connection is gone
// (a server that stopped, a connection that was ended).
inline constexpr const char* kConnectionLost = "połączenie z serwerem zostało przerwane";

// What an open may do to the database.
enum class OpenMode {
    // A missing database is created (an SQLite file with its folders, a PostgreSQL schema)
    // and the schema is brought up to date.
    Create,
    // The database must exist and hold our schema, which is brought up to date.
    Existing,
    // The database must exist and hold our schema at its current version; nothing is ever
    // written, so a write-protected file (or one in a write-protected folder) can be read.
    // Transactions are read snapshots that never wait for a writer.
    ReadOnly,
};

struct OpenOptions {
    // How long a statement waits for a lock held by another connection before it fails.
    int lockTimeoutMs = 30000;
    OpenMode mode = OpenMode::Create;
};

// One row for HostDatabase::insertRow: `placeholders` gives each column's value expression
// with "?" standing for its value ("?", "CAST(? AS BIGINT)"); empty means "?" for each.
struct RowInsert {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::string> placeholders;
    std::vector<std::optional<std::string>> values;  // nullopt = NULL
};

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
    static Result<std::unique_ptr<HostDatabase>> open(const std::string& target,
                                                      const OpenOptions& options = {});

    // Whether `target` names a PostgreSQL database rather than an SQLite file.
    static bool isPostgresTarget(std::string_view target);
    // `target` fit for messages and logs: a PostgreSQL URL without its password.
    static std::string describeTarget(std::string_view target);

    virtual Engine engine() const = 0;

    // Runs one statement written in the host dialect (translated by the dialect layer;
    // "CALL name (args)" runs the host's stored procedure).
    virtual Result<QueryResult> run(std::string_view hostSql) = 0;
    // Runs one statement already written for this engine, with positional parameters
    // bound as text (nullopt = NULL). Prepared statements are cached by text.
    virtual Result<QueryResult> runNative(
        std::string_view nativeSql, const std::vector<std::optional<std::string>>& params = {}) = 0;

    // Inserts one row. Outside a transaction the row is written at once. Inside one it is
    // held back and written with the following rows of the same table and columns as one
    // multi-row INSERT (SQLite: a prepared statement of a hundred rows, the values bound;
    // PostgreSQL: values as literals, up to a thousand rows, one round trip), at the latest
    // before the connection's next other statement, read or commit, so the transaction
    // always reads its own writes. A held-back row that the engine refuses makes that next
    // statement (or the commit) fail, and the transaction is rolled back.
    virtual Status insertRow(const RowInsert& row) = 0;

    // Inside a transaction: keeps every other connection from adding rows to `table` until
    // the transaction ends, so that a number taken as the maximum plus one stays free even
    // for writers outside the host's transactions.
    virtual Status lockForNumbering(std::string_view table) = 0;

    // After rows were written with explicit values into an engine-numbered column (a copy of
    // a database): the engine numbers that column on from above the largest value present.
    virtual Status restartNumbering(std::string_view table, std::string_view column) = 0;

    // Transactions nest: only the outermost begin/commit reach the engine; a rollback at
    // any depth rolls the whole transaction back. On an engine where a failed statement
    // aborts the transaction (PostgreSQL), the commit after such a failure rolls back and
    // reports the failure instead of pretending success.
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
