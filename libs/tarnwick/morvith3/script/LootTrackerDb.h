#pragma once
// The loot tracker of one account: "LootTracker.db" in the user folder,
// open while logged in. Loot sources (named kills or containers) with the
// number of times each was counted, the items and quantities each gave, and
// the item-name patterns the tracker's interface ignores. Every operation
// runs one of the prepared statements and answers a plain value; a failed
// statement leaves the answer at its default and the database unchanged.
// Logic thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace mrth::tarnwick {

class LootTrackerDb {
public:
    static constexpr const char* FileName = "LootTracker.db";
    static constexpr std::size_t StatementCount = 18;
    // The bound of one statement (logic thread): each is a keyed row read or
    // written, or the scratch table's copy of one source, and takes
    // microseconds.
    static constexpr std::uint64_t StatementMilliseconds = 1000;

    // The statements runNameStatement can run on a source name or pattern.
    enum class NameStatement : std::int32_t {
        AddSource = 0,
        CountSource = 1,
        DeleteSource = 2,
        DeleteSourceLoot = 3,
        AddIgnorePattern = 4,
        RemoveIgnorePattern = 5,
    };

    struct LootEntry {
        std::string sourceName;
        std::int32_t objectId = -1;
        std::int32_t count = -1;
    };

    LootTrackerDb() = default;
    ~LootTrackerDb();
    LootTrackerDb(const LootTrackerDb&) = delete;
    LootTrackerDb& operator=(const LootTrackerDb&) = delete;

    // Opens (creating, private to the user) the database at path
    // (":memory:" for one that lives in memory), creates the four tables and
    // prepares the statements. Closes any open one first. A file that is
    // damaged, holds anything but the four tables (a view, a trigger, a
    // table of another shape or of another name), or has a side file of
    // SQLite's that is no regular file, is moved aside with its side files
    // to path + ".damaged-N" and made anew (logged). False, with nothing
    // open, on a failure.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& path() const { return m_path; }

    void runNameStatement(NameStatement which, std::string_view text);
    // Sources with a non-zero count; -1 when the step fails.
    std::int32_t countSources();
    // 0 when no source has the name.
    std::int32_t getSourceCount(std::string_view sourceName);
    std::int32_t getSourceId(std::string_view sourceName);
    // Empty when no source has the id.
    std::string getSourceName(std::int32_t sourceId);
    // Every loot and source row; the ignore patterns stay.
    void clearAll();
    // A new row, or count added to the row of that object and source.
    void addLoot(std::int32_t objectId, std::int32_t count, std::string_view sourceName);
    // Distinct objects recorded for the source; -1 when the id has no name.
    std::int32_t countLootObjects(std::int32_t sourceId);
    // The position-th (from 1) loot row of the source in object-id order,
    // the same on every call; -1, -1 when the id has no name or the source
    // no such row.
    LootEntry getLootEntry(std::int32_t sourceId, std::int32_t position);
    void removeIgnorePatternById(std::int32_t patternId);
    // -1 when nothing is open or the step fails (the table dropped).
    std::int32_t countIgnorePatterns();
    std::string getIgnorePattern(std::int32_t patternId);
    // The pattern operations fail until the next open makes the table again.
    void dropIgnoreTable();

private:
    enum class Opening { Opened, Damaged, Failed };
    // One attempt; why says what was damaged.
    Opening openOnce(const std::string& path, std::string& why);
    // Steps under the statement's bound.
    static int step(sqlite3_stmt* stmt);
    sqlite3_stmt* statement(std::size_t index) const;
    // Steps once: SQLITE_ROW, SQLITE_DONE or an error code; the caller
    // reads the row, then finish() resets and clears the bindings.
    int stepText(std::size_t index, std::string_view text);
    int stepInt(std::size_t index, std::int32_t value);
    static void finish(sqlite3_stmt* stmt);
    std::int32_t intOrDefault(int result, std::size_t index, std::int32_t fallback);
    std::string textOrEmpty(int result, std::size_t index);
    bool exec(const char* sql);

    std::string m_path;
    sqlite3* m_db = nullptr;
    std::array<sqlite3_stmt*, StatementCount> m_statements{};
};

}  // namespace mrth::tarnwick
