#pragma once
// Copying the host's data from one database to another, of either engine: all of it into a
// database that holds no companies and no declarations yet, or one company's data (its master
// data, books, declarations with every row hanging on them, and its activity log) next to what
// the destination already holds.
//
//   auto from = refhost::db::openDatabase("/home/ksiegowa/tabrix.db");
//   auto to = refhost::db::openDatabase("postgresql://tabrix:haslo@serwer:5432/ksiegi");
//   auto report = copyData(**from, **to, CopyScope{.company = 2});
//
// Rows keep their identifiers, since declarations, links and the module refer to them; only
// the engine-numbered internal ids (log entries, postings, messages) of a company copy are
// numbered afresh by the destination. A row whose key the destination holds already is a
// conflict: the whole copy is rolled back and the table is named. Shared reference data
// (templates, tax offices, users, default statement definitions, deduction definitions) is
// added where the destination lacks it and left as it is where it has it.
//
// The source is read under its write lock and the destination written in one transaction, so
// a copy is all or nothing, and no save of another user lands half-way into it.
#include <optional>
#include <string>
#include <vector>

#include "refhost/sql/database.h"

namespace refhost::db {

using citforms::values::Result;

struct CopyScope {
    std::optional<int> company;  // nullopt: everything
};

struct CopyReport {
    std::vector<std::pair<std::string, long long>> rowsByTable;  // in the order copied
    long long rows = 0;
};

Result<CopyReport> copyData(sql::HostDatabase& from, sql::HostDatabase& to, const CopyScope& scope);

// Which rows of a table a company copy takes.
enum class CopyPart {
    Shared,       // reference data of every company: rows the destination lacks
    Company,      // rows whose `column` is the company
    Declaration,  // rows whose `column` is a declaration of the company
    Session,      // a user's transient state (messages, list marks): whole copies only
};

struct CopyRule {
    std::string table;
    CopyPart part;
    std::string column;  // Company and Declaration parts
};

// Every table of the schema but the version table, in the order a copy writes them.
const std::vector<CopyRule>& copyRules();

}  // namespace refhost::db
