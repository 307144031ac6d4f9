// The trading-post price import: a 5,000-line price list through
// PriceDatabase::importCsv (line scanning, range checks, one bound INSERT
// per line inside BEGIN/END), beside the same rows inserted by a bare
// prepared INSERT OR REPLACE in one transaction, both on a database in
// memory with the same table. Items per second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "tarnwick/morvith3/social/PriceDatabase.h"

namespace {

using mrth::tarnwick::PriceDatabase;

// The body, the rows and the item counts all derive from this number.
constexpr std::int64_t Lines = 5000;
constexpr std::int64_t Now = 1'700'000'000;

// The remainder is taken before the 1 is added, so ids start at 1. The largest product, 4999 * 13
// = 64987, stays below 65534, so no id repeats: row 1 is (14, 8019) and the last is (64988,
// 39587181).
std::vector<std::pair<std::int64_t, std::int64_t>> Rows() {
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    for (std::int64_t i = 0; i < Lines; ++i) rows.emplace_back(1 + i * 13 % 65534, 100 + i * 7919);
    return rows;
}

// Writes a header line, then one line per row such as "14,8019", each ended by a newline.
std::string Body() {
    std::string body = "id,price\n";
    for (const auto& [item, price] : Rows())
        body += std::to_string(item) + "," + std::to_string(price) + "\n";
    return body;
}

void BM_PriceImportCsv(benchmark::State& state) {
    const std::string body = Body();
    // The clock passed in returns a constant, so each import sees the same time.
    std::unique_ptr<PriceDatabase> db =
        PriceDatabase::create("http://127.0.0.1/prices.csv", ":memory:", [] { return Now; });
    if (!db || !db->isOpen()) std::abort();
    for (auto _ : state) {
        if (!db->importCsv(body)) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}
BENCHMARK(BM_PriceImportCsv)->Unit(benchmark::kMicrosecond);

void BM_BarePreparedInsert(benchmark::State& state) {
    if (!mrth::tarnwick::initSqlite()) std::abort();
    const auto rows = Rows();
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    // The order matters: the INSERT can only be prepared once the table exists, and the || chain
    // stops at the first step that fails.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE curPrice(KEY INTEGER PRIMARY KEY, PRICE INTEGER)", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO curPrice(KEY,PRICE) VALUES(?,?)", -1,
                           &insert, nullptr) != SQLITE_OK) {
        std::abort();
    }
    for (auto _ : state) {
        // One transaction per pass, as in the import. From the second pass on, the ids are already
        // there and each insert replaces a row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& [item, price] : rows) {
            sqlite3_bind_int64(insert, 1, item);
            sqlite3_bind_int64(insert, 2, price);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "END", nullptr, nullptr, nullptr);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * Lines);
}
BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
