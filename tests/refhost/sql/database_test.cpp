#include "refhost/sql/database.h"

#include <fstream>
#include <sstream>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "refhost/db/schema.h"

namespace refhost::sql {
namespace {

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
};

TEST_F(DatabaseTest, CreatesSchemaInNewFileAndNestedFolder) {
    auto db = HostDatabase::open(path("a/b/host.db"));
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ((*db)->engine(), Engine::SQLite);
    EXPECT_EQ((*db)->schemaVersion(), db::latestVersion());
    auto r = (*db)->run("select top 1 TYP from DEKLARACJE_WZORZEC where data_od <= 78532 "
                        "order by data_od Desc");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0][0], std::optional<std::string>("CIT-8"));
}

TEST_F(DatabaseTest, ReopeningKeepsDataAndVersion) {
    {
        auto db = HostDatabase::open(path("host.db"));
        ASSERT_TRUE(db) << db.error();
        auto r = (*db)->run("insert into UZYTKOWNICY (id_uzytkownika, id_uzyt, nazwa) "
                            "values (7, 'ANOWAK', 'Anna Nowak-Żółć')");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->rowsAffected, 1);
    }
    auto db = HostDatabase::open(path("host.db"));
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ((*db)->schemaVersion(), db::latestVersion());
    auto r = (*db)->runNative("select nazwa from UZYTKOWNICY where id_uzytkownika = ?", {"7"});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0][0], std::optional<std::string>("Anna Nowak-Żółć"));
    auto versions = (*db)->runNative("select count(*) from WERSJA_SCHEMATU");
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->rows[0][0], std::optional<std::string>(
                                        std::to_string(db::latestVersion())));
}

TEST_F(DatabaseTest, RefusesFileThatIsNotADatabaseAndLeavesItUntouched) {
    const std::string file = path("notes.db");
    const std::string content = "Zeznanie CIT-8 za 2016 rok\nnie jest bazą danych\n";
    std::ofstream(file, std::ios::binary) << content;
    auto db = HostDatabase::open(file);
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().find("nie jest bazą danych SQLite"), std::string::npos) << db.error();
    EXPECT_EQ(readAll(file), content);
}

TEST_F(DatabaseTest, RefusesForeignSqliteDatabase) {
    const std::string file = path("foreign.db");
    {
        auto db = HostDatabase::open(file);
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE((*db)->runNative("DROP TABLE WERSJA_SCHEMATU"));
    }
    const std::string before = readAll(file);
    auto db = HostDatabase::open(file);
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().find("nie zostanie zmieniona"), std::string::npos) << db.error();
    EXPECT_EQ(readAll(file), before);
}

TEST_F(DatabaseTest, PostgresTargetIsReportedAsNotSupported) {
    auto db = HostDatabase::open("postgresql://tabrix:haslo@127.0.0.1:5432/tabrix");
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().find("PostgreSQL"), std::string::npos);
}

TEST_F(DatabaseTest, EngineErrorsComeBackAsFailures) {
    auto db = HostDatabase::open(path("host.db"));
    ASSERT_TRUE(db) << db.error();
    auto r = (*db)->run("select nic from TABELA_KTOREJ_NIE_MA");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("TABELA_KTOREJ_NIE_MA"), std::string::npos) << r.error();
    auto bad = (*db)->run("select 'niezakończony");
    EXPECT_FALSE(bad);
    auto unknown = (*db)->run("CALL NIE_MA_TAKIEJ (1)");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("NIE_MA_TAKIEJ"), std::string::npos);
}

TEST_F(DatabaseTest, NestedTransactionsReachEngineOnlyAtOutermostLevel) {
    auto opened = HostDatabase::open(path("host.db"));
    ASSERT_TRUE(opened) << opened.error();
    HostDatabase& db = **opened;
    auto count = [&] {
        auto r = db.runNative("select count(*) from UZYTKOWNICY");
        return r ? r->rows[0][0].value_or("") : r.error();
    };
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.begin());
    EXPECT_EQ(db.transactionDepth(), 2);
    ASSERT_TRUE(db.run("insert into UZYTKOWNICY (id_uzytkownika, id_uzyt) values (1, 'A')"));
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(count(), "1");

    // A rollback at the inner level undoes the outer work too, and the outer commit says so.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.run("insert into UZYTKOWNICY (id_uzytkownika, id_uzyt) values (2, 'B')"));
    ASSERT_TRUE(db.begin());
    db.rollback();
    EXPECT_FALSE(db.begin());
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(count(), "1");
    EXPECT_FALSE(db.commit());
}

}  // namespace
}  // namespace refhost::sql
