// Saving and loading a maximal generation-73 CIT-8 (148 + 89 field rows, ten CIT-D and ten
// CIT-BR copies, eleven ORD-ZU texts: 1318 rows) through the module's store code on each
// engine, and the largest declaration a CIT-8 can hold (400 CIT-D copies of 123 fields and
// 400 CIT-BR copies of 67 fields: 76 248 rows). SQLite is the baseline: the run ends with
// "ratio save/postgresql / save/sqlite" for both sizes.
// PostgreSQL runs only when CITFORMS_BENCH_POSTGRES or CITFORMS_TEST_POSTGRES
// names a server (postgresql://USER:PASSWORD@HOST:PORT/NAME); they use a schema of their own.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "citforms/store/declaration_load.h"
#include "citforms/store/declaration_save.h"
#include "refhost/libraries/reference_host.h"
#include "refhost/sql/database.h"
#include "runtime/ui/scripted/scripted_ui.h"
#include "tests/support/marked_declaration.h"

namespace {

std::string postgresServer() {
    for (const char* name : {"CITFORMS_BENCH_POSTGRES", "CITFORMS_TEST_POSTGRES"}) {
        const char* url = std::getenv(name);
        if (url != nullptr && *url != '\0') return url;
    }
    return {};
}

// One host over one database with a declaration ready to be saved and loaded.
class Bench {
public:
    explicit Bench(const std::string& target) {
        auto db = refhost::sql::HostDatabase::open(target);
        if (!db) {
            error = db.error();
            return;
        }
        db_ = std::move(*db);
        host_ = std::make_unique<refhost::libraries::ReferenceHost>(*db_, ui_);
        citforms::host::Globals g;
        g.DANE_ID_FIRMY = 1;
        g.DANE_ID_UZYTKOWNIKA_NR = 1;
        g.DANE_ID_UZYT = "U1";
        host_->state().setDefaults(g);
        state.CIT_ID_WZORCA = 73;
        binding = host_->binding();
        state.CIT_ID_DEKLARACJI =
            citforms::store::ZAPISZ_CIT_8(73, binding, state, fields, 0, 0, kPeriod, 0);
        if (state.CIT_ID_DEKLARACJI == 0) error = "no header";
    }
    ~Bench() {
        host_.reset();
        if (!schema_.empty() && db_) (void)db_->runNative("DROP SCHEMA " + schema_ + " CASCADE");
        db_.reset();
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    bool save(int round) {
        citforms_test::fillMarked(fields, round);
        if (largest) widenToLargest(round);
        const std::size_t shown = ui_.entries().size();
        const auto id = citforms::store::ZAPISZ_CIT_8(73, binding, state, fields, 1,
                                                         state.CIT_ID_DEKLARACJI, kPeriod, 0);
        return id == state.CIT_ID_DEKLARACJI && ui_.entries().size() == shown;
    }
    void load() { citforms::store::WCZYTAJ_CIT_8(73, binding, state, loaded); }

    void dropSchemaOnExit(std::string schema) { schema_ = std::move(schema); }

    // Every CIT-D and CIT-BR copy a declaration can hold, each field filled.
    void widenToLargest(int round) {
        const std::string value = "R" + std::to_string(round) + " wartość pola załącznika";
        fields.copies("CIT-D").clear();
        fields.copies("CIT-BR").clear();
        for (int copy = 1; copy <= 400; ++copy) {
            for (int f = 1; f <= 123; ++f) fields.copies("CIT-D").append(copy, f, value);
            for (int f = 1; f <= 67; ++f) fields.copies("CIT-BR").append(copy, f, value);
        }
        fields.main()[28].setText("400");
        fields.main()[29].setText("400");
    }
    std::size_t rows() const {
        return largest ? 148 + 89 + 400 * (123 + 67) + 11
                       : citforms_test::kMarkedPozRows + citforms_test::kMarkedOrdZuRows;
    }

    bool largest = false;

    std::string error;
    citforms::host::HostBinding binding;
    citforms::module::DeclarationState state;
    citforms::store::DeclarationFields fields;
    citforms::store::DeclarationFields loaded;

private:
    static constexpr std::int32_t kPeriod = 78867;
    citforms::runtime::ScriptedUi ui_;
    std::unique_ptr<refhost::sql::HostDatabase> db_;
    std::unique_ptr<refhost::libraries::ReferenceHost> host_;
    std::string schema_;
};

std::unique_ptr<Bench> makeBench(refhost::sql::Engine engine, const std::string& what) {
    const std::string tag = std::to_string(::getpid()) + "_" + what.substr(0, what.find('/'));
    if (engine == refhost::sql::Engine::SQLite) {
        const auto file = std::filesystem::temp_directory_path() / ("engine-bench-" + tag + ".db");
        std::filesystem::remove(file);
        return std::make_unique<Bench>(file.string());
    }
    const std::string server = postgresServer();
    const std::string schema = "bench_" + tag;
    auto bench = std::make_unique<Bench>(
        server + (server.find('?') == std::string::npos ? "?" : "&") + "schema=" + schema);
    bench->dropSchemaOnExit(schema);
    return bench;
}

template <class Op>
void measure(benchmark::State& state, refhost::sql::Engine engine, const std::string& what, Op op) {
    if (engine == refhost::sql::Engine::PostgreSQL && postgresServer().empty()) {
        state.SkipWithError("no PostgreSQL server (CITFORMS_BENCH_POSTGRES)");
        return;
    }
    auto bench = makeBench(engine, what);
    bench->largest = what.find("largest") != std::string::npos;
    if (!bench->error.empty() || !bench->save(1)) {
        state.SkipWithError(("set-up failed: " + bench->error).c_str());
        return;
    }
    int round = 1;
    for (auto _ : state) {
        if (!op(*bench, ++round)) {
            state.SkipWithError("the operation failed");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(bench->rows());
}

bool saveOnce(Bench& b, int round) {
    return b.save(round);
}
bool loadOnce(Bench& b, int) {
    b.load();
    return b.loaded.main().stored(31) == b.fields.main().stored(31);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = citforms::bench::withDefaultFlags(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    using refhost::sql::Engine;
    for (const auto& [name, engine] :
         {std::pair{"sqlite", Engine::SQLite}, std::pair{"postgresql", Engine::PostgreSQL}}) {
        const Engine e = engine;
        benchmark::RegisterBenchmark((std::string("save/") + name).c_str(),
                                     [e](benchmark::State& s) { measure(s, e, "save", saveOnce); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("load/") + name).c_str(),
                                     [e](benchmark::State& s) { measure(s, e, "load", loadOnce); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("save/largest/") + name).c_str(),
            [e](benchmark::State& s) { measure(s, e, "save/largest", saveOnce); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("load/largest/") + name).c_str(),
            [e](benchmark::State& s) { measure(s, e, "load/largest", loadOnce); })
            ->Unit(benchmark::kMillisecond);
    }
    citforms::bench::RatioReporter reporter({{"save/postgresql", "save/sqlite"},
                                             {"load/postgresql", "load/sqlite"},
                                             {"save/largest/postgresql", "save/largest/sqlite"},
                                             {"load/largest/postgresql", "load/largest/sqlite"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
