#pragma once
// The engine the database tests run on, and a fresh database per test on it.
//
// CTest runs the database suites twice: as they are, on SQLite files, and with
// CITFORMS_TEST_ENGINE=postgresql, on the server named by CITFORMS_TEST_POSTGRES
// (postgresql://USER:PASSWORD@HOST:PORT/NAME; scripts/test.sh starts a throwaway one). There
// every test gets a schema of its own, dropped when the test ends. Without a server the
// PostgreSQL runs are skipped, saying why.
//
//   ScratchDatabase scratch(folder);          // folder: where an SQLite file would go
//   auto db = refhost::db::openDatabase(scratch.target());
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

#include "refhost/db/open_database.h"
#include "refhost/sql/database.h"

namespace citforms_test {

inline refhost::sql::Engine testEngine() {
    const char* engine = std::getenv("CITFORMS_TEST_ENGINE");
    return engine != nullptr && std::string(engine) == "postgresql"
               ? refhost::sql::Engine::PostgreSQL
               : refhost::sql::Engine::SQLite;
}

inline bool onPostgres() {
    return testEngine() == refhost::sql::Engine::PostgreSQL;
}

// The server of the PostgreSQL runs; "" when none was given.
inline std::string postgresServer() {
    const char* url = std::getenv("CITFORMS_TEST_POSTGRES");
    return url != nullptr ? std::string(url) : std::string();
}

// Skips every test of a PostgreSQL run that has no server to run on.
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (onPostgres() && postgresServer().empty()) {
            GTEST_SKIP() << "CITFORMS_TEST_ENGINE=postgresql without CITFORMS_TEST_POSTGRES";
        }
    }
};

inline ::testing::Environment* const kEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// A name no other test of any process uses at the same time.
inline std::string uniqueName(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}() % 100000;
    return prefix + std::to_string(::getpid()) + "_" + std::to_string(salt) + "_" +
           std::to_string(counter++);
}

// `server` with a query item added.
inline std::string withQueryItem(const std::string& server, const std::string& item) {
    return server + (server.find('?') == std::string::npos ? "?" : "&") + item;
}

// A database of one test: an SQLite file `name` in `folder`, or a schema of its own on the
// PostgreSQL server (created by the first open, dropped by the destructor).
class ScratchDatabase {
public:
    explicit ScratchDatabase(const std::filesystem::path& folder,
                             const std::string& name = "host.db") {
        if (onPostgres()) {
            schema_ = uniqueName("t");
            target_ = withQueryItem(postgresServer(), "schema=" + schema_);
        } else {
            target_ = (folder / name).string();
        }
    }
    ~ScratchDatabase() { drop(); }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // A file path or a postgresql:// URL, for HostDatabase::open and tabrix --db.
    const std::string& target() const { return target_; }
    const std::string& schema() const { return schema_; }

    // Removes the schema (every connection to it must be closed); a file goes with its folder.
    void drop() {
        if (schema_.empty() || postgresServer().empty()) return;
        runOnServer("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        schema_.clear();
    }

    // Runs one statement on the test server outside any schema of ours (administration that
    // the host's own connection cannot do, such as dropping a schema it refuses to open).
    static bool runOnServer(const std::string& statement) {
        const QUrl url(QString::fromStdString(postgresServer()));
        const QString name = QString::fromStdString(uniqueName("admin"));
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setDatabaseName(url.path().mid(1));
            db.setUserName(url.userName(QUrl::FullyDecoded));
            db.setPassword(url.password(QUrl::FullyDecoded));
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(QString::fromStdString(statement));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

private:
    std::string target_;
    std::string schema_;
};

}  // namespace citforms_test
