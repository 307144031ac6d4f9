#pragma once
// A price table file in a temporary folder on a wall clock the test moves,
// and SQLite reads of the file apart from the table under test.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/social/PriceDatabase.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/TempDir.h"

namespace mrth::test {


class PriceFile {
public:
    static constexpr std::int64_t Start = 1'700'000'000;

    std::string path() const { return m_folder / tarnwick::PriceDatabase::FileName; }
    std::unique_ptr<tarnwick::PriceDatabase> open(const std::string& address) {
        return tarnwick::PriceDatabase::create(address, path(), [this] { return now; });
    }
    // Runs SQL on a second connection; false on an error.
    bool exec(const std::string& sql) const {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(path().c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    // The file as an older or a current run left it: format version and
    // import time in meta, and the prices.
    bool write(std::int64_t version, std::int64_t importTime,
               const std::vector<std::pair<std::int64_t, std::int64_t>>& prices) const {
        std::string sql =
            "CREATE TABLE meta(KEY INTEGER PRIMARY KEY, DATA INTEGER);"
            "CREATE TABLE curPrice(KEY INTEGER PRIMARY KEY, PRICE INTEGER);"
            "INSERT INTO meta VALUES(0, " + std::to_string(version) + "), (1, " +
            std::to_string(importTime) + ");";
        for (const auto& [item, price] : prices)
            sql += "INSERT INTO curPrice VALUES(" + std::to_string(item) + ", " +
                   std::to_string(price) + ");";
        return exec(sql);
    }
    // Rows of a two-integer query, or one row {-99, -99} on an error.
    std::vector<std::pair<std::int64_t, std::int64_t>> rows(const char* sql) const {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            out.emplace_back(-99, -99);
        } else {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out.emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    std::int64_t now = Start;

private:
    TempDir m_folder;
};

}  // namespace mrth::test
