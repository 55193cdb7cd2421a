// PostgreSQL: a server reached over TCP (or a Unix socket) through QtSql's QPSQL driver.
//
// NUMERIC comes back as exact text only at high precision (Qt's default reads it as a double).
// Host transactions take a transaction-scoped advisory lock of the schema at their begin, the
// counterpart of SQLite's BEGIN IMMEDIATE: writers run one after the other, readers never wait.
#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

#include "refhost/sql/engine.h"

namespace refhost::sql {

namespace {

// First key of the host's advisory lock (the second is the schema's hash): an arbitrary
// constant that other applications on the same server are unlikely to use.
constexpr int kWriterLockKey = 0x54425258;

bool isIdentifier(const QString& name) {
    if (name.isEmpty() || name.size() > 63) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) return false;
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct Address {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString schema;       // empty: the connection's default
    QStringList options;  // libpq options "key=value"
};

Result<Address> parseUrl(const std::string& text) {
    using R = Result<Address>;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "postgresql" && url.scheme() != "postgres")) {
        return R::failure(
            "Nieprawidłowy adres bazy PostgreSQL (oczekiwano "
            "postgresql://UŻYTKOWNIK:HASŁO@SERWER:PORT/BAZA)");
    }
    Address a;
    a.host = url.host(QUrl::FullyDecoded);
    a.port = url.port(5432);
    a.user = url.userName(QUrl::FullyDecoded);
    a.password = url.password(QUrl::FullyDecoded);
    a.database = url.path(QUrl::FullyDecoded);
    if (a.database.startsWith('/')) a.database.remove(0, 1);
    if (a.database.isEmpty() || a.database.contains('/')) {
        return R::failure("W adresie bazy PostgreSQL brakuje nazwy bazy (…/BAZA)");
    }
    // Each parameter once: libpq takes the last of two, so a message naming the address would
    // name a server (or user, port, database) other than the one connected to.
    QStringList given;
    if (!a.host.isEmpty()) given << QStringLiteral("host");
    if (url.port() != -1) given << QStringLiteral("port");
    if (!a.user.isEmpty()) given << QStringLiteral("user");
    if (!a.password.isEmpty()) given << QStringLiteral("password");
    given << QStringLiteral("dbname");
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (given.contains(key.toLower())) {
            return R::failure("Parametr " + key.toStdString() +
                              " występuje w adresie bazy PostgreSQL więcej niż raz");
        }
        given << key.toLower();
        if (key == "schema") {
            if (!isIdentifier(value)) {
                return R::failure(
                    "Nazwa schematu może zawierać tylko litery łacińskie, cyfry "
                    "i podkreślenia: " +
                    value.toStdString());
            }
            a.schema = value.toLower();
            continue;
        }
        // QPSQL separates its options with semicolons and passes them on to libpq.
        if (!isIdentifier(key) || value.contains(';') || value.contains(' ') ||
            value.contains('\'')) {
            return R::failure("Nieprawidłowa opcja połączenia w adresie bazy: " +
                              key.toStdString());
        }
        a.options << key + "=" + value;
    }
    return a;
}

class PostgresProfile final : public EngineProfile {
public:
    PostgresProfile(Address address, const OpenOptions& options)
        : address_(std::move(address)),
          lockTimeoutMs_(options.lockTimeoutMs),
          readOnly_(options.mode == OpenMode::ReadOnly) {}

    Engine engine() const override { return Engine::PostgreSQL; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    Status configure(QSqlDatabase& db, const std::string&) const override {
        db.setHostName(address_.host);
        db.setPort(address_.port);
        db.setDatabaseName(address_.database);
        db.setUserName(address_.user);
        db.setPassword(address_.password);
        db.setConnectOptions(address_.options.join(';'));
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        return {};
    }

    std::vector<std::string> sessionSetup() const override {
        std::vector<std::string> out{"SET client_min_messages TO warning"};
        if (!address_.schema.isEmpty()) {
            const std::string schema = address_.schema.toStdString();
            if (!readOnly_) out.push_back("CREATE SCHEMA IF NOT EXISTS " + schema);
            out.push_back("SET search_path TO " + schema);
        }
        out.push_back("SET standard_conforming_strings TO on");
        out.push_back("SET lock_timeout TO " + std::to_string(lockTimeoutMs_));
        if (readOnly_) out.emplace_back("SET default_transaction_read_only TO on");
        return out;
    }

    std::vector<std::string> beginTransaction() const override {
        // A reader sees one snapshot for the whole transaction and never waits for a writer.
        if (readOnly_) return {"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"};
        return {"BEGIN", "SELECT 1 FROM pg_advisory_xact_lock(" + std::to_string(kWriterLockKey) +
                             ", hashtext(current_schema()))"};
    }

    std::string numberingLock(std::string_view table) const override {
        return "LOCK TABLE " + std::string(table) + " IN SHARE ROW EXCLUSIVE MODE";
    }

    std::string columnType(ColumnType type) const override {
        switch (type) {
            case ColumnType::Integer:
            case ColumnType::Day:
                return "INTEGER";
            case ColumnType::Grosze:
                return "BIGINT";
            case ColumnType::AutoId:
                return "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
            case ColumnType::Text:
                return "TEXT";
            case ColumnType::KeyText:
                // Byte order whatever the server's locale: "1" < "10" < "100" < "11".
                return "TEXT COLLATE \"C\"";
            case ColumnType::Money:
                return "NUMERIC";  // exact, and read back as text at high precision
        }
        return "TEXT";
    }

    std::string tableListQuery() const override {
        const std::string schema = address_.schema.isEmpty()
                                       ? std::string("current_schema()")
                                       : "'" + address_.schema.toStdString() + "'";
        return "select table_name from information_schema.tables where table_schema = " + schema +
               " and table_type = 'BASE TABLE'";
    }

    bool failedStatementAbortsTransaction() const override { return true; }
    std::size_t boundRowsPerInsert() const override { return 0; }

    std::string restartNumbering(std::string_view table, std::string_view column) const override {
        const std::string c(column);
        return "SELECT setval(pg_get_serial_sequence('" + lower(table) + "', '" + lower(column) +
               "'), coalesce(max(" + c + "), 0) + 1, false) FROM " + std::string(table);
    }

private:
    Address address_;
    int lockTimeoutMs_;
    bool readOnly_;
};

}  // namespace

Result<std::unique_ptr<EngineProfile>> makePostgresProfile(const std::string& url,
                                                           const OpenOptions& options) {
    auto address = parseUrl(url);
    if (!address) return Result<std::unique_ptr<EngineProfile>>::failure(address.error());
    return std::unique_ptr<EngineProfile>(
        std::make_unique<PostgresProfile>(std::move(*address), options));
}

}  // namespace refhost::sql
