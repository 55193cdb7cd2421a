#include "refhost/sql/database.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "refhost/db/schema.h"
#include "support/test_engine.h"

namespace refhost::sql {
namespace {

using citforms_test::onPostgres;
using citforms_test::ScratchDatabase;

bool containsNoCase(std::string text, std::string part) {
    for (std::string* s : {&text, &part}) {
        for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text.find(part) != std::string::npos;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const std::string& name) const {
        return (dir.path() + "/" + QString::fromStdString(name)).toStdString();
    }
    std::unique_ptr<HostDatabase> openScratch(const OpenOptions& options = {}) {
        auto db = HostDatabase::open(scratch.target(), options);
        EXPECT_TRUE(db) << db.error();
        return db ? std::move(*db) : nullptr;
    }
    static std::string count(HostDatabase& db, const std::string& table) {
        auto r = db.runNative("select count(*) from " + table);
        return r ? r->rows.at(0).at(0).value_or("") : r.error();
    }
    ScratchDatabase scratch{dir.path().toStdString() + "/a/b"};
};

TEST_F(DatabaseTest, CreatesSchemaOnFirstUseEvenInANewFolder) {
    auto db = openScratch();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->engine(), citforms_test::testEngine());
    EXPECT_EQ(db->schemaVersion(), db::latestVersion());
    auto r = db->run(
        "select top 1 TYP from DEKLARACJE_WZORZEC where data_od <= 78532 "
        "order by data_od Desc");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0][0], std::optional<std::string>("CIT-8"));
}

TEST_F(DatabaseTest, ReopeningKeepsDataAndVersion) {
    {
        auto db = openScratch();
        ASSERT_TRUE(db);
        auto r = db->run(
            "insert into UZYTKOWNICY (id_uzytkownika, id_uzyt, nazwa) "
            "values (7, 'ANOWAK', 'Anna Nowak-Żółć')");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->rowsAffected, 1);
    }
    auto db = openScratch();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->schemaVersion(), db::latestVersion());
    auto r = db->runNative("select nazwa from UZYTKOWNICY where id_uzytkownika = ?", {"7"});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0][0], std::optional<std::string>("Anna Nowak-Żółć"));
    EXPECT_EQ(count(*db, "WERSJA_SCHEMATU"), std::to_string(db::latestVersion()));
}

TEST_F(DatabaseTest, RefusesFileThatIsNotADatabaseAndLeavesItUntouched) {
    if (onPostgres()) GTEST_SKIP() << "SQLite files only";
    const std::string file = path("notes.db");
    const std::string content = "Zeznanie CIT-8 za 2016 rok\nnie jest bazą danych\n";
    std::ofstream(file, std::ios::binary) << content;
    auto db = HostDatabase::open(file);
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().find("nie jest bazą danych SQLite"), std::string::npos) << db.error();
    EXPECT_EQ(readAll(file), content);
}

TEST_F(DatabaseTest, RefusesForeignDatabaseAndLeavesItUntouched) {
    {
        auto db = openScratch();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->runNative("DROP TABLE WERSJA_SCHEMATU"));
        ASSERT_TRUE(db->runNative("INSERT INTO FIRMA (id_firmy, nazwa) VALUES (1, 'Obca')"));
    }
    const std::string before = onPostgres() ? "" : readAll(scratch.target());
    auto db = HostDatabase::open(scratch.target());
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().find("nie zostanie zmieniona"), std::string::npos) << db.error();
    if (!onPostgres()) {
        EXPECT_EQ(readAll(scratch.target()), before);
    }
}

TEST_F(DatabaseTest, PostgresUrlsAreCheckedAndPasswordsStayOutOfMessages) {
    const std::pair<const char*, const char*> bad[] = {
        {"postgresql://tabrix:sekret@127.0.0.1:5432", "nazwy bazy"},
        {"postgresql://tabrix:sekret@127.0.0.1:5432/", "nazwy bazy"},
        {"postgresql://tabrix:sekret@127.0.0.1:5432/db?schema=a-b", "schematu"},
        {"postgresql://tabrix:sekret@127.0.0.1:5432/db?schema=x;drop", "schematu"},
        {"postgresql://tabrix:sekret@127.0.0.1:5432/db?sslmode=a;b", "opcja"},
        {"postgresql://tabrix:sekret@127.0.0.1:notaport/db", "adres"},
        // A parameter given twice would connect elsewhere than the address shown says.
        {"postgresql://tabrix:sekret@db.example:5432/db?host=/run/postgresql", "więcej niż raz"},
        {"postgresql://tabrix:sekret@127.0.0.1:5432/db?port=6432", "więcej niż raz"},
        {"postgresql://tabrix:sekret@127.0.0.1/db?dbname=inna", "więcej niż raz"},
        {"postgresql://tabrix:sekret@127.0.0.1/db?user=inny", "więcej niż raz"},
        {"postgresql://tabrix:sekret@127.0.0.1/db?connect_timeout=1&connect_timeout=9",
         "więcej niż raz"},
        {"postgresql://tabrix:sekret@127.0.0.1/db?schema=a&schema=b", "więcej niż raz"},
    };
    for (const auto& [url, message] : bad) {
        auto db = HostDatabase::open(url);
        ASSERT_FALSE(db) << url;
        EXPECT_NE(db.error().find(message), std::string::npos) << url << ": " << db.error();
        EXPECT_EQ(db.error().find("sekret"), std::string::npos) << db.error();
    }
    // Nobody listens on port 1: the connection error names the server, not the password.
    auto refused = HostDatabase::open("postgresql://tabrix:sekret@127.0.0.1:1/db");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("127.0.0.1"), std::string::npos) << refused.error();
    EXPECT_EQ(refused.error().find("sekret"), std::string::npos) << refused.error();

    // A Unix socket named in the query is the host the message names.
    auto socket = HostDatabase::open("postgresql://tabrix:sekret@/db?host=/nie/ma/gniazda");
    ASSERT_FALSE(socket);
    EXPECT_NE(socket.error().find("/nie/ma/gniazda"), std::string::npos) << socket.error();

    EXPECT_TRUE(HostDatabase::isPostgresTarget("postgres://u@h/d"));
    EXPECT_FALSE(HostDatabase::isPostgresTarget("/home/u/postgresql://x.db"));
    EXPECT_EQ(HostDatabase::describeTarget(
                  "postgresql://jan:p%40ss@db.local:6432/ksiegi?schema=a&password=x"),
              "postgresql://jan:***@db.local:6432/ksiegi?schema=a");
    EXPECT_EQ(HostDatabase::describeTarget("/tmp/host.db"), "/tmp/host.db");
}

TEST_F(DatabaseTest, EngineErrorsComeBackAsFailures) {
    auto db = openScratch();
    ASSERT_TRUE(db);
    auto r = db->run("select nic from TABELA_KTOREJ_NIE_MA");
    ASSERT_FALSE(r);
    EXPECT_TRUE(containsNoCase(r.error(), "TABELA_KTOREJ_NIE_MA")) << r.error();
    EXPECT_FALSE(db->run("select 'niezakończony"));
    auto unknown = db->run("CALL NIE_MA_TAKIEJ (1)");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("NIE_MA_TAKIEJ"), std::string::npos);
}

TEST_F(DatabaseTest, NestedTransactionsReachEngineOnlyAtOutermostLevel) {
    auto opened = openScratch();
    ASSERT_TRUE(opened);
    HostDatabase& db = *opened;
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.begin());
    EXPECT_EQ(db.transactionDepth(), 2);
    ASSERT_TRUE(db.run("insert into UZYTKOWNICY (id_uzytkownika, id_uzyt) values (1, 'A')"));
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(count(db, "UZYTKOWNICY"), "1");

    // A rollback at the inner level undoes the outer work too, and the outer commit says so.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.run("insert into UZYTKOWNICY (id_uzytkownika, id_uzyt) values (2, 'B')"));
    ASSERT_TRUE(db.begin());
    db.rollback();
    EXPECT_FALSE(db.begin());
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(count(db, "UZYTKOWNICY"), "1");
    EXPECT_FALSE(db.commit());
}

// A server that ends the connection leaves every later statement failing; each failure says
// why, never with an empty text.
TEST_F(DatabaseTest, StatementsOnALostConnectionSayWhy) {
    if (!onPostgres()) GTEST_SKIP() << "only a server connection can be lost";
    auto db = openScratch();
    ASSERT_TRUE(db);
    auto blank = [](const std::string& text) {
        return text.find_first_not_of(" \t\r\n") == std::string::npos;
    };
    ASSERT_TRUE(db->begin());
    auto ended = db->run("select pg_terminate_backend(pg_backend_pid())");
    ASSERT_FALSE(ended);
    EXPECT_FALSE(blank(ended.error()));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto r = db->run("select count(*) from FIRMA");
        ASSERT_FALSE(r);
        EXPECT_FALSE(blank(r.error()));
        auto n = db->runNative("select count(*) from FIRMA where id_firmy = ?", {"1"});
        ASSERT_FALSE(n);
        EXPECT_FALSE(blank(n.error()));
        if (db->transactionDepth() > 0) {
            const Status committed = db->commit();
            ASSERT_FALSE(committed);
            EXPECT_FALSE(blank(committed.error()));
        }
        if (const Status begun = db->begin(); !begun) {
            EXPECT_FALSE(blank(begun.error()));
        }
    }
}

// SQLite undoes only the failed statement; PostgreSQL cannot go on with the transaction, and
// its commit must then say so rather than quietly roll back.
TEST_F(DatabaseTest, CommitAfterAFailedStatementTellsTheTruth) {
    auto db = openScratch();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->begin());
    ASSERT_TRUE(db->run("insert into UZYTKOWNICY (id_uzytkownika, id_uzyt) values (1, 'A')"));
    ASSERT_FALSE(db->run("insert into NIE_MA (x) values (1)"));
    const Status committed = db->commit();
    EXPECT_EQ(db->transactionDepth(), 0);
    if (onPostgres()) {
        ASSERT_FALSE(committed);
        EXPECT_TRUE(containsNoCase(committed.error(), "NIE_MA")) << committed.error();
        EXPECT_EQ(count(*db, "UZYTKOWNICY"), "0");
    } else {
        EXPECT_TRUE(committed) << committed.error();
        EXPECT_EQ(count(*db, "UZYTKOWNICY"), "1");
    }
    // The connection is fine afterwards.
    ASSERT_TRUE(db->begin());
    ASSERT_TRUE(db->run("insert into UZYTKOWNICY (id_uzytkownika, id_uzyt) values (5, 'E')"));
    EXPECT_TRUE(db->commit());
}

RowInsert fieldRow(int id, int sheet, const std::string& field, std::optional<std::string> value) {
    return RowInsert{"DEKLARACJE_POZ",
                     {"ID_DEKLARACJE_NAG", "NR_ZALACZNIKA", "NR_POLA", "WARTOSC_POLA"},
                     {"CAST(? AS BIGINT)", "CAST(? AS BIGINT)", "?", "?"},
                     {std::to_string(id), std::to_string(sheet), field, std::move(value)}};
}

TEST_F(DatabaseTest, InsertedRowsAreReadBackInsideTheTransactionAndExactlyAfterIt) {
    auto db = openScratch();
    ASSERT_TRUE(db);
    constexpr int kRows = 2500;  // more than one gathered statement holds
    const std::string awkward = "O'Brien \\ \"x\" ; -- ? $1 Żółć\n\t";
    ASSERT_TRUE(db->begin());
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_TRUE(db->insertRow(
            fieldRow(1, i % 3, std::to_string(i),
                     i % 7 == 0 ? std::optional<std::string>() : awkward + std::to_string(i))));
        if (i == 10) {
            // A read in the middle sees what came before it.
            EXPECT_EQ(count(*db, "DEKLARACJE_POZ"), "10");
            // Rows of other columns between them keep their order.
            ASSERT_TRUE(db->insertRow(RowInsert{"UZYTKOWNICY", {"id_uzytkownika"}, {}, {"3"}}));
        }
    }
    ASSERT_TRUE(db->commit());
    EXPECT_EQ(count(*db, "DEKLARACJE_POZ"), std::to_string(kRows));
    EXPECT_EQ(count(*db, "UZYTKOWNICY"), "1");
    auto r = db->runNative(
        "select WARTOSC_POLA from DEKLARACJE_POZ where NR_POLA in ('7', '8')"
        " order by NR_POLA");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->rows.size(), 2u);
    EXPECT_EQ(r->rows[0][0], std::nullopt);
    EXPECT_EQ(r->rows[1][0], std::optional<std::string>(awkward + "8"));

    // A rollback takes the rows still waiting with it.
    ASSERT_TRUE(db->begin());
    ASSERT_TRUE(db->insertRow(fieldRow(2, 0, "1", "x")));
    db->rollback();
    EXPECT_EQ(count(*db, "DEKLARACJE_POZ"), std::to_string(kRows));
}

TEST_F(DatabaseTest, ARefusedRowFailsTheTransactionAndWritesNothing) {
    auto db = openScratch();
    ASSERT_TRUE(db);
    auto user = [](const char* id) {
        return RowInsert{"UZYTKOWNICY", {"id_uzytkownika", "id_uzyt"}, {}, {id, "U"}};
    };
    ASSERT_TRUE(db->begin());
    ASSERT_TRUE(db->insertRow(user("1")));
    const Status second = db->insertRow(user("1"));  // the same primary key
    const Status committed = second ? db->commit() : Status();
    if (!second) {
        // Refused at once: the caller rolls back.
        db->rollback();
    } else {
        EXPECT_FALSE(committed);
    }
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(count(*db, "UZYTKOWNICY"), "0");
    // Outside a transaction a row is written, or refused, at once.
    EXPECT_TRUE(db->insertRow(user("2")));
    EXPECT_FALSE(db->insertRow(user("2")));
    EXPECT_FALSE(db->insertRow(RowInsert{"UZYTKOWNICY", {"id_uzytkownika"}, {}, {}}));
}

// Rows held back and refused when a read wrote them: the read fails, and so does the commit
// after it, whatever the caller did in between; nothing is kept.
TEST_F(DatabaseTest, HeldBackRowsRefusedBeforeAReadFailTheCommit) {
    auto db = openScratch();
    ASSERT_TRUE(db);
    auto user = [](const char* id) {
        return RowInsert{"UZYTKOWNICY", {"id_uzytkownika", "id_uzyt"}, {}, {id, "U"}};
    };
    ASSERT_TRUE(db->begin());
    ASSERT_TRUE(db->insertRow(user("1")));
    ASSERT_TRUE(db->insertRow(user("1")));  // the same primary key, held back with the first
    EXPECT_FALSE(db->runNative("select count(*) from UZYTKOWNICY"));
    EXPECT_FALSE(db->insertRow(user("2")));
    const Status committed = db->commit();
    EXPECT_FALSE(committed);
    EXPECT_NE(committed.error().find("wycofana"), std::string::npos) << committed.error();
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(count(*db, "UZYTKOWNICY"), "0");
}

// A writer that cannot get the write lock within its time gives up with the engine's error
// and leaves nothing behind; once the lock is free it goes through.
TEST_F(DatabaseTest, AWriterWaitsForTheLockAndGivesUpAfterItsTimeout) {
    auto holder = openScratch();
    OpenOptions impatient;
    impatient.lockTimeoutMs = 200;
    auto waiter = openScratch(impatient);
    ASSERT_TRUE(holder && waiter);
    ASSERT_TRUE(holder->begin());
    ASSERT_TRUE(holder->run("insert into UZYTKOWNICY (id_uzytkownika) values (1)"));

    const auto start = std::chrono::steady_clock::now();
    const Status refused = waiter->begin();
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().empty());
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(waiter->transactionDepth(), 0);
    // The numbering procedure is refused the same way, without a header.
    auto header = waiter->run("CALL ZESTAWIENIE_DEKLARACJA_DODAJ (1,0,1,73,78867,0)");
    EXPECT_FALSE(header);

    ASSERT_TRUE(holder->commit());
    ASSERT_TRUE(waiter->begin());
    ASSERT_TRUE(waiter->run("insert into UZYTKOWNICY (id_uzytkownika) values (2)"));
    ASSERT_TRUE(waiter->commit());
    EXPECT_EQ(count(*holder, "UZYTKOWNICY"), "2");
    EXPECT_EQ(count(*holder, "DEKLARACJE_NAG"), "0");
}

}  // namespace
}  // namespace refhost::sql
