/*
 * Decodes database table and row records and checks that a row's field falls back to the defaults
 * of its table. Records come either from the builder or as raw bytes. They go straight through
 * Decode, or through an in-memory archive and the getters, and the result is compared with what
 * was described. Codecs and defaults for the value types exist only between the fixture's
 * constructor and destructor. The row and table stores outlive a single test, so archives are
 * detached at the end and the refusal counter is compared with an earlier reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/DbRecords.h"
#include "cachebuilder/SampleConfig.h"
#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DbRowType.h"
#include "tarnwick/morvith3/config/DbTableType.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::CapturedLog;
using configtest::Decode;
using test::DbCell;
using test::DbColumn;
using test::DbRowRecord;
using test::DbTableRecord;

class DbRecordTest : public testing::Test {
protected:
    // Codecs are set up before the defaults, and the destructor takes them down in the opposite
    // order.
    DbRecordTest() {
        initVarTypeCodecs();
        initVarTypeDefaults();
    }
    ~DbRecordTest() override {
        // The archives are locals of the test bodies and are already destroyed here, so the stores
        // must drop their pointers before another test calls a getter.
        setDbRowTypeArchive(nullptr);
        setDbTableTypeArchive(nullptr);
        destroyVarTypeDefaults();
        destroyVarTypeCodecs();
    }
};

// Three slots; column 1 (int, text) has the default tuple (4, "four").
DbTableRecord ThreeSlotTable() {
    DbTableRecord table;
    table.slots = 3;
    table.columns[0].column.typeIds = {test::DbIntType};
    // One tuple of two cells, matching the two type ids, with the flag that marks the column as
    // having defaults. The other two columns leave that flag unset.
    table.columns[1] = {{{test::DbIntType, test::DbTextType}, {{4, std::string("four")}}}, true};
    table.columns[2].column.typeIds = {test::DbLongType};
    return table;
}

TEST_F(DbRecordTest, TableDeclaresColumnTypesAndDefaults) {
    // Starts as true so that the assertion after Decode proves the call cleared it.
    bool refused = true;
    const auto table = Decode<DbTableType>(test::EncodeDbTable(ThreeSlotTable()), refused);
    ASSERT_FALSE(refused);
    ASSERT_EQ(table->m_columnTypes.size(), 3u);
    // The literal ids pin the builder's constants: int is 0, text is 36 and long is 35.
    EXPECT_EQ(table->getColumn(1), (ValueTypeList{findValueType(0), findValueType(36)}));
    EXPECT_EQ(table->getColumn(2), (ValueTypeList{findValueType(35)}));
    // Column 3 is one past the last of the 3 slots. It and a negative number give an empty list
    // instead of an out-of-range read.
    EXPECT_TRUE(table->getColumn(3).empty());
    EXPECT_TRUE(table->getColumn(-1).empty());
    const bool expected[] = {false, true, false, false};
    for (std::int32_t column = 0; column < 4; ++column)
        EXPECT_EQ(table->hasDefault(column), expected[column]) << column;
    // Defaults are one flat list, so a single (int, text) tuple gives two values, with the int at
    // index 0 and the text at index 1.
    const std::vector<TypedValue>& defaults = table->getDefault(1);
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(*defaults[0].intValue(), 4);
    EXPECT_EQ(defaults[1].textValue()->view(), "four");
    EXPECT_TRUE(table->getDefault(7).empty());
}

// Separates three ways of having no values: column 1 declares types but has no tuples, column 2
// has a slot but no description, and column 3 lies beyond the slots. Column 1 still keeps its two
// types.
TEST_F(DbRecordTest, RowHoldsValuesAndItsTable) {
    DbRowRecord record;
    record.slots = 3;
    record.columns[0] = {{test::DbIntType}, {{7}, {8}}};
    record.columns[1] = {{test::DbIntType, test::DbTextType}, {}};  // n = 0
    // One varint byte carries 7 bits, at most 127, so 150 takes two: 0x96 gives 22 and 0x01 adds 1
    // * 128.
    record.tableId = 150;
    bool refused = true;
    const auto row = Decode<DbRowType>(test::EncodeDbRow(record), refused);
    ASSERT_FALSE(refused);
    EXPECT_EQ(row->m_tableId, 150);
    EXPECT_TRUE(row->hasValues(0));
    EXPECT_FALSE(row->hasValues(1));
    EXPECT_FALSE(row->hasValues(2));
    EXPECT_FALSE(row->hasValues(3));
    ASSERT_EQ(row->getColumn(0).size(), 2u);
    EXPECT_EQ(*row->getColumn(0)[1].intValue(), 8);
    EXPECT_EQ(row->m_columnTypes[1].size(), 2u);
    // Opcode 4's varint 96 01 is 150.
    const auto bare = Decode<DbRowType>({4, 0x96, 0x01, 0}, refused);
    ASSERT_FALSE(refused);
    EXPECT_EQ(bare->m_tableId, 150);
}

// Covers each outcome of resolveDbField: the row's own values, the table's default, and an empty
// list when neither has any or the row is null. The result is dereferenced even in the empty
// cases, so it must never be null.
TEST_F(DbRecordTest, AFieldFallsBackToTheTableDefaults) {
    DbTableRecord table = ThreeSlotTable();
    // Replaces the long column without a default by an int column whose default is -9.
    table.columns[2] = {{{test::DbIntType}, {{-9}}}, true};
    DbRowRecord record;
    record.slots = 3;
    // Must equal the file id the table is stored under below, since the row finds its defaults
    // through this number.
    record.tableId = 4;
    record.columns[0] = {{test::DbIntType}, {{1}}};
    test::InMemoryConfigArchive config({{ConfigGroups::DbTable, 4, test::EncodeDbTable(table)},
                                        {ConfigGroups::DbRow, 0, test::EncodeDbRow(record)}});
    setDbRowTypeArchive(&config.archive());
    setDbTableTypeArchive(&config.archive());
    const auto row = getDbRowType(0);
    EXPECT_EQ(*(*resolveDbField(row, 0))[0].intValue(), 1);   // the row's own
    EXPECT_EQ(*(*resolveDbField(row, 2))[0].intValue(), -9);  // the table's default
    EXPECT_EQ(resolveDbField(row, 1)->size(), 2u);
    EXPECT_TRUE(resolveDbField(row, 3)->empty());
    EXPECT_TRUE(resolveDbField(nullptr, 0)->empty());
    // A missing file is an empty row of table 0.
    const auto missing = getDbRowType(99);
    EXPECT_EQ(missing->m_tableId, 0);
    EXPECT_TRUE(missing->m_columnValues.empty());
    EXPECT_TRUE(getDbTableType(99)->m_columnTypes.empty());
}

// Each byte list breaks one rule of the format. The decoder must then report a refusal and return
// an object with nothing left from the part it had already read.
TEST_F(DbRecordTest, MalformedRecordsGiveTheEmptyDefinitionLoggedOnce) {
    struct Case {
        const char* name;
        // Chooses the decoder: true for a table record, false for a row.
        bool table;
        Bytes bytes;
    };
    // A table starts with opcode 1 and its slot count, then per column a number, a type count and
    // the types, up to 255. Adding 0x80 to the column number announces defaults, so 0x82 is column
    // 2 with defaults. Counts and type ids from 128 up take two bytes with the top bit set: 0x80
    // 0x96 is type 150, and 0x90 0x00 announces 4096 tuples where only six bytes follow.
    const Case cases[] = {
        {"table column 3 of 3 slots", true, {1, 3, 3, 1, 0, 255, 0}},
        {"table defaults beyond the slots first declared",
         true,
         {1, 1, 0x80, 1, 0, 0, 255, 1, 3, 0x82, 1, 0, 0, 255, 0}},
        {"table unknown type 50", true, {1, 3, 0, 1, 50, 255, 0}},
        {"table cut inside its defaults", true, {1, 3, 0x80, 1, 0, 1, 0, 0}},
        {"table without its 255", true, {1, 3, 0, 1, 0}},
        {"row column 200 of 3 slots", false, {3, 3, 200, 1, 0, 0, 255, 0}},
        {"row unknown type 150", false, {3, 3, 0, 1, 0x80, 0x96, 0, 255, 0}},
        {"row values beyond the bytes", false, {3, 1, 0, 1, 0, 0x90, 0, 0, 0, 0, 1, 255, 0}},
        {"row varint of 6 bytes", false, {4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0}},
        {"row varint cut", false, {4, 0x80}},
    };
    const auto log = CapturedLog::Attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so a refusal left from the previous one cannot satisfy the check.
        bool refused = false;
        if (c.table) {
            const auto table = Decode<DbTableType>(c.bytes, refused);
            EXPECT_TRUE(table->m_columnTypes.empty());
            EXPECT_TRUE(table->m_defaults.empty());
        } else {
            const auto row = Decode<DbRowType>(c.bytes, refused);
            EXPECT_TRUE(row->m_columnValues.empty());
            EXPECT_EQ(row->m_tableId, 0);
        }
        EXPECT_TRUE(refused);
    }
    // Through the getter the first refusal is logged, the next ones not.
    test::InMemoryConfigArchive config(
        {{ConfigGroups::DbRow, 0, cases[5].bytes}, {ConfigGroups::DbRow, 1, cases[6].bytes}});
    // Entries 5 and 6 are both row cases, stored as files 0 and 1. Inserting a case earlier in the
    // list shifts these indexes.
    setDbRowTypeArchive(&config.archive());
    // The store's counter may already hold refusals from earlier calls, so only the difference is
    // checked.
    const std::uint64_t before = dbRowTypeStore().refusedRecords();
    (void)getDbRowType(0);
    (void)getDbRowType(1);
    EXPECT_EQ(dbRowTypeStore().refusedRecords(), before + 2);
    // An upper bound, which also holds when no line is written here. The log has been attached
    // since before the loop, so lines from the direct decodes count as well.
    EXPECT_LE(log->Count("database row"), 1u);
    CapturedLog::Detach(log);
}

// The claimed size is 32767 * 20 = 655340 values. Reserving room for them before comparing the
// count with the remaining bytes would far exceed the limit checked at the end.
TEST_F(DbRecordTest, AValueCountBeyondTheBytesAllocatesNothingLarge) {
    // 0x7FFF tuples of a 20-type tuple in a few bytes.
    test::ConfigRecordWriter out;
    out.opcode(3).u8(1).u8(0).u8(20);
    for (int i = 0; i < 20; ++i) out.smart(0);
    out.smart(0x7FFF).i32(1).u8(255);
    const Bytes bytes = out.finish();
    // Built before the counting scope opens, so the record's own memory is not measured.
    const auto record = configtest::Record(bytes);
    test::CountingAllocator counting;
    bool refused = false;
    {
        ScopedAllocator scope(counting);
        (void)buildDefinition<DbRowType>(0, record.get(), refused);
    }
    EXPECT_TRUE(refused);
    EXPECT_LT(counting.LargestRequest(), 4096u);
}

// The value a builder cell describes.
bool Holds(const TypedValue& value, const DbCell& cell) {
    if (const auto* number = std::get_if<std::int32_t>(&cell))
        return value.intValue() != nullptr && *value.intValue() == *number;
    if (const auto* wide = std::get_if<std::int64_t>(&cell))
        return value.longValue() != nullptr && *value.longValue() == *wide;
    if (const auto* text = std::get_if<std::string>(&cell))
        return value.textValue() != nullptr && value.textValue()->view() == *text;
    return false;
}

// Compares a decoded column with its description. Values lie flat, tuple after tuple: two tuples
// of (int, text) give four values in the order int, text, int, text. The size assertions come
// first because the loops index on the strength of them, and a failed one leaves only this helper,
// not the calling test.
void ExpectColumn(const std::vector<TypedValue>& values, const ValueTypeList& types,
                  const DbColumn& column) {
    ASSERT_EQ(types.size(), column.typeIds.size());
    for (std::size_t k = 0; k < types.size(); ++k)
        EXPECT_EQ(types[k], findValueType(column.typeIds[k]));
    ASSERT_EQ(values.size(), column.tuples.size() * column.typeIds.size());
    std::size_t at = 0;
    // The position is streamed after the increment, so a failure message counts from 1.
    for (const test::DbTuple& tuple : column.tuples)
        for (const DbCell& cell : tuple) EXPECT_TRUE(Holds(values[at++], cell)) << at;
}

TEST_F(DbRecordTest, SampleTablesAndRowsReadBackAsDescribed) {
    test::InMemoryConfigArchive config(test::SampleConfigFiles());
    setDbRowTypeArchive(&config.archive());
    setDbTableTypeArchive(&config.archive());
    const test::SampleDefinitions& samples = test::SampleConfigDefinitions();
    // With no sample tables the loop below would pass without checking anything.
    ASSERT_FALSE(samples.dbTables.empty());
    for (const auto& [id, record] : samples.dbTables) {
        SCOPED_TRACE(testing::Message() << "table " << id);
        const auto table = getDbTableType(id);
        EXPECT_EQ(table->m_columnTypes.size(), record.slots.value_or(0));
        for (const auto& [number, column] : record.columns) {
            ExpectColumn(table->getDefault(number), table->getColumn(number), column.column);
            // The flag alone is not enough: a column marked as having defaults but with zero
            // tuples reports none.
            EXPECT_EQ(table->hasDefault(number),
                      column.hasDefaults && !column.column.tuples.empty());
        }
    }
    for (const auto& [id, record] : samples.dbRows) {
        SCOPED_TRACE(testing::Message() << "row " << id);
        const auto row = getDbRowType(id);
        EXPECT_EQ(row->m_tableId, static_cast<std::int32_t>(record.tableId.value_or(0)));
        // The types are indexed directly, so a described column number must be below the row's
        // decoded slot count.
        for (const auto& [number, column] : record.columns)
            ExpectColumn(row->getColumn(number), row->m_columnTypes[number], column);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
