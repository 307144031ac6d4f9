/*
 * Checks the lookup from a column's value to the ids of the rows that hold it. The first tests
 * decode single index files and look keys up in their maps; the next go through DbTableIndexCache,
 * which reads file 0 of a table's group for the table and file c + 1 for column c. The last writes
 * a whole table with the builder and finds each row again through both. The value codecs and
 * defaults have to be set up before keys are decoded, so the base fixture does that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/DbRecords.h"
#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DbIndex.h"
#include "tarnwick/morvith3/config/DbRowType.h"
#include "tarnwick/morvith3/config/DbTableIndexCache.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Record;
using test::DbCell;
using test::DbIndexFile;
using test::DbPosition;
using Rows = std::vector<std::int32_t>;

constexpr std::int32_t IndexArchive = 21;

// GoogleTest makes a new fixture for each test, so the codecs and defaults are set up and torn
// down around every one.
class DbIndexTest : public testing::Test {
protected:
    DbIndexTest() {
        initVarTypeCodecs();
        initVarTypeDefaults();
    }
    // The reverse of the setup order, so the defaults go while the codecs are still there.
    ~DbIndexTest() override {
        destroyVarTypeDefaults();
        destroyVarTypeCodecs();
    }

    static DbIndex Decoded(const DbIndexFile& file) {
        DbIndex index;
        EXPECT_TRUE(index.decode(*Record(test::EncodeDbIndex(file))));
        return index;
    }
};

TEST_F(DbIndexTest, ColumnReferencesPackTableColumnAndField) {
    // The low four bits hold the field plus one and the next eight the column: 0x12345 is table
    // 0x12, column 0x34 and map 5 - 1 = 4.
    EXPECT_EQ(dbRefTable(0x12345), 0x12);
    EXPECT_EQ(dbRefColumn(0x12345), 0x34);
    EXPECT_EQ(dbRefFieldMap(0x12345), 4);
    EXPECT_EQ(dbRefFieldMap(0x12340), -1);  // the whole tuple: map 0
    EXPECT_EQ(dbRefTable(-1), -1);
}

TEST_F(DbIndexTest, FindsRowsByKeyOfTheMapsOwnType) {
    DbIndexFile file;
    // Type 0 is an int map. Its keys are out of order, so find works only if decoding sorts them.
    file.fields.push_back({0, {{DbCell{30}, {3}}, {DbCell{-5}, {1, 2}}, {DbCell{7}, {4}}}});
    file.fields.push_back({2,
                           {{DbCell{std::string("oak")}, {8}},
                            {DbCell{std::string("ash")}, {9}},
                            {DbCell{std::string("as")}, {10}},
                            {DbCell{std::string("\u00e9")}, {11}}}});
    // Type 1 is a long map. Cut to 32 bits this key would be 0.
    file.fields.push_back({1, {{DbCell{std::int64_t{1} << 40}, {12}}}});
    const DbIndex index = Decoded(file);
    ASSERT_EQ(index.fields().size(), 3u);
    EXPECT_EQ(index.find(TypedValue(-5), 0), (Rows{1, 2}));
    EXPECT_EQ(index.find(TypedValue(-5), -1), (Rows{1, 2}));  // negative counts as 0
    EXPECT_EQ(index.find(TypedValue(30), 0), (Rows{3}));
    EXPECT_TRUE(index.find(TypedValue(8), 0).empty());
    EXPECT_EQ(index.find(TypedValue(std::string_view("ash")), 1), (Rows{9}));
    EXPECT_EQ(index.find(TypedValue(std::string_view("as")), 1), (Rows{10}));
    EXPECT_EQ(index.find(TypedValue(std::string_view("\u00e9")), 1), (Rows{11}));
    EXPECT_TRUE(index.find(TypedValue(std::string_view("a")), 1).empty());
    EXPECT_EQ(index.find(TypedValue(std::int64_t{1} << 40), 2), (Rows{12}));
    // Another type never matches: an int in the text map, a long in the int map.
    EXPECT_TRUE(index.find(TypedValue(0), 1).empty());
    EXPECT_TRUE(index.find(TypedValue(std::int64_t{30}), 0).empty());
    EXPECT_TRUE(index.find(TypedValue(), 0).empty());
    // A field past the maps finds the shared empty array.
    EXPECT_EQ(&index.find(TypedValue(-5), 3), &DbIndex::noRows());
    // Keys end up sorted.
    const auto& texts = index.fields()[1].m_entries;
    // Strictly less between neighbours, so a repeated key would fail as well as a wrong order.
    for (std::size_t i = 1; i < texts.size(); ++i)
        EXPECT_LT(texts[i - 1].m_key.textValue()->view(), texts[i].m_key.textValue()->view());
}

TEST_F(DbIndexTest, RepeatedKeysReplaceRowsAndPositionsCollapse) {
    DbIndexFile file;
    // Key 1 comes twice. The later rows {5, 6} replace {1} and are not added to it, which leaves
    // two entries.
    file.fields.push_back({0, {{DbCell{1}, {1}}, {DbCell{2}, {2}}, {DbCell{1}, {5, 6}}}});
    // Position keys all compare equal, so the second replaces the first, and a third position that
    // is not in the file finds its rows.
    file.fields.push_back(
        {3, {{DbCell{DbPosition{0, 1, 2, 3}}, {7}}, {DbCell{DbPosition{2, 9, 9, 9}}, {8}}}});
    const DbIndex index = Decoded(file);
    EXPECT_EQ(index.fields()[0].m_entries.size(), 2u);
    EXPECT_EQ(index.find(TypedValue(1), 0), (Rows{5, 6}));
    EXPECT_EQ(index.fields()[1].m_entries.size(), 1u);
    EXPECT_EQ(index.find(TypedValue(ValuePosition{3, 0.0f, 0.0f, 0.0f}), 1), (Rows{8}));
    EXPECT_TRUE(index.find(TypedValue(1), 1).empty());
}

TEST_F(DbIndexTest, RefusesMalformedFiles) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A file is a map count, then for each map a key type, a key count and the keys with their
    // rows. In "rows beyond the bytes" one map of type 0 has one key, the four-byte int 1, and
    // then claims 0x7F = 127 rows with one byte left.
    const Case cases[] = {
        {"key type 4", {1, 4, 0}},
        {"6-byte varint count", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"6-byte row id", {1, 0, 1, 0, 0, 0, 1, 1, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01}},
        {"maps beyond the bytes", {0xFF, 0xFF, 0x03, 0, 0}},
        {"keys beyond the bytes", {1, 0, 0xFF, 0x7F, 0, 0}},
        {"rows beyond the bytes", {1, 0, 1, 0, 0, 0, 1, 0x7F, 1}},
        {"cut key", {1, 2, 1, 0x41, 0x42}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbIndex index;
        EXPECT_FALSE(index.decode(*Record(c.bytes)));
        // A refused index keeps no maps, even those read before the fault.
        EXPECT_TRUE(index.fields().empty());
    }
    // A lone 0 is a valid file with no maps, unlike the file with no bytes above.
    DbIndex none;
    EXPECT_TRUE(none.decode(*Record({0})));
    EXPECT_TRUE(none.fields().empty());
}

class DbIndexCacheTest : public DbIndexTest {
protected:
    // Tables 0 to 39: file 0 (the int key 0 → row t) and files 1 to 70
    // (column c - 1: the int key c → row t).
    static std::vector<test::ConfigFile> Files() {
        std::vector<test::ConfigFile> files;
        for (std::int32_t table = 0; table < 40; ++table) {
            for (std::int32_t file = 0; file <= 70; ++file) {
                DbIndexFile index;
                // Both maps have the file number as their key, and the second adds 1000 to the
                // row, so an answer tells which table and which map it came from.
                index.fields.push_back({0, {{DbCell{file}, {table}}}});
                index.fields.push_back({0, {{DbCell{file}, {table + 1000}}}});
                files.push_back({table, file, test::EncodeDbIndex(index)});
            }
        }
        files.push_back({50, 0, {1, 9, 0}});  // key type 9
        return files;
    }
    // Ref(3, 4, 2) is 0x3000 | 0x40 | 2 = 0x3042.
    static std::int32_t Ref(std::int32_t table, std::int32_t column, std::int32_t field = 0) {
        return table << 12 | column << 4 | field;
    }

    // Declared before the cache, which takes its archive's address. Both members are destroyed
    // before the base fixture tears the codecs down.
    test::InMemoryConfigArchive m_indexes{Files(), IndexArchive};
    DbTableIndexCache m_cache{&m_indexes.archive()};
};

TEST_F(DbIndexCacheTest, LoadsColumnAndTableIndexesFromTheirFiles) {
    const auto column = m_cache.getColumnIndex(Ref(3, 4, 2));
    ASSERT_NE(column, nullptr);
    // Column 4 is in file 5, so the key is 5; field 2 picks map 1, whose row is 3 + 1000.
    EXPECT_EQ(column->find(TypedValue(5), dbRefFieldMap(Ref(3, 4, 2))), (Rows{1003}));
    // Every tuple field of the column shares the index.
    EXPECT_EQ(m_cache.getColumnIndex(Ref(3, 4, 1)), column);
    EXPECT_EQ(m_cache.getColumnIndex(Ref(3, 4, 0)), column);
    EXPECT_EQ(m_cache.columnIndexes().size(), 1u);
    const auto table = m_cache.getTableIndex(3);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->find(TypedValue(0), 0), (Rows{3}));
    EXPECT_EQ(m_cache.getTableIndex(3), table);
    // No file: empty and nothing cached.
    EXPECT_EQ(m_cache.getColumnIndex(Ref(3, 200)), nullptr);
    EXPECT_EQ(m_cache.getTableIndex(77), nullptr);
    EXPECT_EQ(m_cache.getColumnIndex(-1), nullptr);
    EXPECT_EQ(m_cache.columnIndexes().size(), 1u);
    EXPECT_EQ(m_cache.tableIndexes().size(), 1u);
}

TEST_F(DbIndexCacheTest, NullArchiveAndPendingGiveNothingAndPendingIsAskedAgain) {
    DbTableIndexCache none(nullptr);
    EXPECT_EQ(none.getColumnIndex(Ref(1, 1)), nullptr);
    EXPECT_EQ(none.getTableIndex(1), nullptr);

    m_indexes.hold(7);
    // Counted before the lookup, so the growth checked below shows that the lookup itself asked
    // for the file.
    const std::size_t before = m_indexes.provider().requests.size();
    EXPECT_EQ(m_cache.getTableIndex(7), nullptr);
    EXPECT_GT(m_indexes.provider().requests.size(), before);
    // A pending file must not be cached as missing, or the lookup after the release would still
    // give null.
    EXPECT_EQ(m_cache.tableIndexes().size(), 0u);
    m_indexes.release(7);
    ASSERT_NE(m_cache.getTableIndex(7), nullptr);
    EXPECT_EQ(m_cache.tableIndexes().size(), 1u);
}

TEST_F(DbIndexCacheTest, ARefusedFileIsCachedEmpty) {
    const auto log = configtest::CapturedLog::Attach();
    const auto refused = m_cache.getTableIndex(50);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->fields().empty());
    EXPECT_EQ(m_cache.getTableIndex(50), refused);
    // Two lookups but one refusal and one log line: the second was answered from the cache without
    // another decode.
    EXPECT_EQ(m_cache.refusedFiles(), 1u);
    EXPECT_EQ(log->Count("refused"), 1u);
    configtest::CapturedLog::Detach(log);
}

TEST_F(DbIndexCacheTest, TheSixtyFifthColumnAndThirtyThirdTableEvictTheLeastRecent) {
    for (std::int32_t column = 0; column < 64; ++column)
        ASSERT_NE(m_cache.getColumnIndex(Ref(1, column)), nullptr);
    (void)m_cache.getColumnIndex(Ref(1, 0));  // column 1 is now the least recent
    // The 65th distinct column. Column 0 was just read again, so column 1 is the one to go.
    ASSERT_NE(m_cache.getColumnIndex(Ref(2, 0)), nullptr);
    EXPECT_EQ(m_cache.columnIndexes().size(), 64u);
    // The cache key is the reference without its four field bits, which is why all fields of a
    // column share one entry.
    EXPECT_TRUE(m_cache.columnIndexes().contains(definitionKey(Ref(1, 0) >> 4)));
    EXPECT_FALSE(m_cache.columnIndexes().contains(definitionKey(Ref(1, 1) >> 4)));

    for (std::int32_t table = 0; table < 32; ++table)
        ASSERT_NE(m_cache.getTableIndex(table), nullptr);
    ASSERT_NE(m_cache.getTableIndex(32), nullptr);
    EXPECT_EQ(m_cache.tableIndexes().size(), 32u);
    EXPECT_FALSE(m_cache.tableIndexes().contains(definitionKey(0)));
}

TEST_F(DbIndexCacheTest, PastSixtyFourLiveIndexesTheyComeFromTheHeap) {
    // The pool is process-wide, so slots may already be taken; the test fills it from the present
    // count and expects that count back.
    auto& pool = SharedObjectPool<TableIndexPool>::Instance();
    const std::uint32_t before = pool.Count();
    std::vector<std::shared_ptr<DbIndex>> live;
    for (std::uint32_t i = before; i < TableIndexPool::Capacity; ++i) {
        live.push_back(makePooledDbIndex());
        EXPECT_TRUE(pool.Owns(live.back().get()));
    }
    EXPECT_EQ(pool.Count(), TableIndexPool::Capacity);
    const auto extra = makePooledDbIndex();
    EXPECT_FALSE(pool.Owns(extra.get()));
    // Frees the pool's slots. The extra index is still alive here but came from the heap, so it
    // does not count.
    live.clear();
    EXPECT_EQ(pool.Count(), before);
}

// A 1,000-row table written by the builder: every key of every column finds
// its rows through the index cache, and the table index lists them all.
TEST_F(DbIndexTest, EveryKeyOfABuilderTableFindsItsRows) {
    constexpr std::uint32_t Table = 9;
    std::map<std::int32_t, test::DbRowRecord> rows;
    for (std::int32_t id = 0; id < 1000; ++id) {
        test::DbRowRecord& row = rows[id];
        row.slots = 2;
        row.tableId = Table;
        // 1000 is 27 * 37 + 1, so key 0 has 28 rows and each of the other 36 keys has 27.
        row.columns[0] = {{test::DbIntType}, {{id % 37}}};
        // Texts repeat every 101 rows, while the long is different for each row and, from id 1 on,
        // too large for 32 bits.
        row.columns[1] = {
            {test::DbTextType, test::DbLongType},
            {{std::string("name ") + std::to_string(id % 101), std::int64_t{id} << 33}}};
    }
    std::vector<test::ConfigFile> files;
    for (const auto& [file, index] : test::BuildDbIndexes(rows, Table))
        files.push_back({static_cast<std::int32_t>(Table), file, test::EncodeDbIndex(index)});
    std::vector<test::ConfigFile> records;
    for (const auto& [id, row] : rows)
        records.push_back({ConfigGroups::DbRow, id, test::EncodeDbRow(row)});
    test::InMemoryConfigArchive indexes(files, IndexArchive);
    test::InMemoryConfigArchive config(records);
    setDbRowTypeArchive(&config.archive());
    DbTableIndexCache cache(&indexes.archive());

    const auto all = cache.getTableIndex(Table);
    ASSERT_NE(all, nullptr);
    // A reference into the index that all keeps alive, so it stays valid while the loop fills the
    // cache.
    const Rows& every = all->find(TypedValue(0), 0);
    ASSERT_EQ(every.size(), 1000u);
    const std::int32_t texts = Table << 12 | 1 << 4 | 1;  // column 1, field 0
    const std::int32_t longs = Table << 12 | 1 << 4 | 2;  // column 1, field 1
    const std::int32_t ints = Table << 12 | 0 << 4;
    for (const std::int32_t id : every) {
        const auto row = getDbRowType(id);
        ASSERT_EQ(row->m_tableId, static_cast<std::int32_t>(Table));
        const std::vector<TypedValue>& tuple = row->getColumn(1);
        ASSERT_EQ(tuple.size(), 2u);
        for (const auto& [ref, key] : {std::pair{ints, row->getColumn(0)[0]},
                                       std::pair{texts, tuple[0]}, std::pair{longs, tuple[1]}}) {
            const auto index = cache.getColumnIndex(ref);
            ASSERT_NE(index, nullptr);
            // For ints the field bits are 0, so the map is -1, which find takes as map 0.
            const Rows& found = index->find(key, dbRefFieldMap(ref));
            EXPECT_NE(std::find(found.begin(), found.end(), id), found.end())
                << id << " ref " << ref;
        }
    }
    EXPECT_EQ(cache.getColumnIndex(ints)->find(TypedValue(5), 0).size(), 27u);  // 5, 42, ... 968
    setDbRowTypeArchive(nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
