// The object-definition ops over 1,000 definitions written by the builder,
// and the database ops over builder-made tables, rows and indexes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptOpsTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/DbRecords.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DbRowType.h"
#include "tarnwick/morvith3/config/DbTableIndexCache.h"
#include "tarnwick/morvith3/config/DbTableType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"

namespace mrth::tarnwick {
namespace {

// --- Objects ---

class ScriptObjectOpsTest : public testing::Test {
protected:
    // The object type lookup works through a global context that points into m_config, so the
    // archive has to be built first; it is a member and ready before this body runs.
    ScriptObjectOpsTest() : m_config(files()) {
        setObjTypeContext(&m_config.archive(), nullptr, true);
    }
    // Clears the global context while m_config still exists, since members are destroyed after
    // this body. Otherwise the context would point to a destroyed archive in later tests.
    ~ScriptObjectOpsTest() override { setObjTypeContext(nullptr, nullptr, true); }

    static std::vector<test::ConfigFile> files() {
        // An item's index is its id. The vector keeps its size from here on, so the reference to
        // item 0 taken below stays valid.
        std::vector<test::ObjTypeRecord> items(1000);
        for (std::size_t i = 0; i < items.size(); ++i) items[i].name = "Item " + std::to_string(i);
        test::ObjTypeRecord& bar = items[0];
        bar.name = "Bronze bar";
        bar.cost = 25;
        bar.members = true;
        bar.wearSlotA = 3;
        bar.wearSlotB = 5;
        bar.wearSlotC = 8;
        bar.unitValue = 12;
        bar.groundActions[0] = "Pick";
        bar.inventoryActions[1] = "Wield";
        // Items 0 and 1 point at each other. What marks item 1 as the noted form is its template
        // id, which item 0 lacks. Items 3 and 4 are set up the same way for placeholders, with the
        // template on 4.
        bar.notedId = 1;
        items[1].notedId = 0;
        items[1].notedTemplateId = 2;
        items[3].placeholderId = 4;
        items[4].placeholderId = 3;
        items[4].placeholderTemplateId = 2;
        // Items 5 to 9 cover the shift-click choices: an index with an action, -1, an index whose
        // action is empty, no setting at all (item 8), and a fifth action other than "Drop".
        // Indexes count from 0 here, while the ops count options from 1.
        items[5].inventoryActions[1] = "Eat";
        items[5].shiftClickIndex = 1;
        items[6].shiftClickIndex = -1;
        items[7].shiftClickIndex = 3;
        items[9].inventoryActions[4] = "Destroy";
        items[10].stackable = true;
        std::vector<test::ConfigFile> list;
        for (std::size_t i = 0; i < items.size(); ++i)
            list.push_back(
                {ConfigGroups::Obj, static_cast<std::int32_t>(i), test::EncodeObjType(items[i])});
        return list;
    }

    test::InMemoryConfigArchive m_config;
};

std::string objOp(std::int32_t obj, int op) {
    return "push_int " + std::to_string(obj) + "\nop " + std::to_string(op) + " 0";
}
// The object id goes on first and the option last, on top. Options are counted from 1.
std::string optionOp(std::int32_t obj, std::int32_t option, int op) {
    return "push_int " + std::to_string(obj) + "\npush_int " + std::to_string(option) + "\nop " +
           std::to_string(op) + " 0";
}

TEST_F(ScriptObjectOpsTest, FieldsAndOptions) {
    // An id with no definition, 5000, is answered from a default definition whose cost is 1.
    // Options run from 1 to 5, so ground action 0 is option 1, and options 0 and 6 give an empty
    // text. "Take" and "Drop" are not set by the builder data; they are the defaults for ground
    // option 3 and inventory option 5.
    test::RunOpGroupCases({
        {objOp(0, 4200), {}, {"Bronze bar"}},
        {objOp(0, 4203), {25}},
        {objOp(0, 4204), {0}},
        {objOp(10, 4204), {1}},
        {objOp(0, 4207), {1}},
        {objOp(0, 4214), {3}},
        {objOp(0, 4215), {5}},
        {objOp(0, 4216), {8}},
        {objOp(0, 4217), {12}},
        {objOp(5000, 4203), {1}},
        {optionOp(0, 1, 4201), {}, {"Pick"}},
        {optionOp(0, 3, 4201), {}, {"Take"}},
        {optionOp(0, 2, 4201), {}, {""}},
        {optionOp(0, 0, 4201), {}, {""}},
        {optionOp(0, 6, 4201), {}, {""}},
        {optionOp(0, 2, 4202), {}, {"Wield"}},
        {optionOp(0, 5, 4202), {}, {"Drop"}},
        {"op 4218 0", {}, {}, 2},
    });
}

TEST_F(ScriptObjectOpsTest, NotedPlaceholderAndShiftClickForms) {
    // Each conversion returns its input when there is nothing to convert: item 1 is already noted,
    // item 0 already plain, and item 500 has no link. For 4213 the stored index 1 comes back as
    // option 2. Item 7 names an option without an action and gives -1, and so does item 9, whose
    // fifth option is "Destroy".
    test::RunOpGroupCases({
        {objOp(0, 4205), {1}},
        {objOp(1, 4205), {1}},
        {objOp(1, 4206), {0}},
        {objOp(0, 4206), {0}},
        {objOp(500, 4205), {500}},
        {objOp(3, 4208), {4}},
        {objOp(4, 4208), {4}},
        {objOp(4, 4209), {3}},
        {objOp(3, 4209), {3}},
        {objOp(5, 4213), {2}},
        {objOp(6, 4213), {-1}},
        {objOp(7, 4213), {-1}},
        // The default rule: option 5 when it is "Drop".
        {objOp(8, 4213), {5}},
        {objOp(9, 4213), {-1}},
    });
}

// --- Database ---

constexpr std::int32_t DbIndexArchive = 21;
constexpr std::int32_t MainTable = 5;
constexpr std::int32_t OtherTable = 6;
// No table record, row or index is written for this id, so lookups on it have to fail.
constexpr std::int32_t TableWithoutIndex = 8;

// Packs a column reference: ref(5, 1, 2) is 20480 + 16 + 2 = 20498. The low four bits are 0 for
// the whole tuple or a field number counted from 1. Nothing is masked, so a field above 15 would
// spill into the column.
constexpr std::int32_t ref(std::int32_t table, std::int32_t column, std::int32_t field) {
    return table << 12 | column << 4 | field;
}

class ScriptDbOpsTest : public testing::Test {
protected:
    ScriptDbOpsTest() {
        // The codecs are set up before the defaults, and the destructor takes them down in the
        // reverse order.
        initVarTypeCodecs();
        initVarTypeDefaults();
        std::map<std::int32_t, test::DbRowRecord> rows;
        std::vector<test::ConfigFile> records;
        // Column 0 holds id % 3, so a search for 1 finds rows 1, 4 and 7. Row 9 keeps no columns
        // at all, which makes its reads fall back to defaults. Column 2 is filled just for even
        // ids, so odd rows show the table's own default.
        for (std::int32_t id = 0; id < 10; ++id) {
            test::DbRowRecord& row = rows[id];
            row.slots = 4;
            row.tableId = MainTable;
            if (id == 9) continue;
            row.columns[0] = {{test::DbIntType}, {{id % 3}}};
            row.columns[1] = {{test::DbTextType, test::DbIntType},
                              {{"name " + std::to_string(id), id * 10}}};
            if (id % 2 == 0) row.columns[2] = {{test::DbIntType}, {{id + 1000}}};
        }
        // Gives row 0 two tuples in column 1, so reads can ask for tuple 1 and counts can exceed
        // one.
        rows[0].columns[1].tuples.push_back({std::string("second"), 5});
        // A long value, too wide for an int, in a column whose reads must fail.
        rows[2].columns[3] = {{test::DbLongType}, {{std::int64_t{1} << 40}}};
        // A second table with its own index, needed to show that narrowing a result with a column
        // of another table fails.
        std::map<std::int32_t, test::DbRowRecord> others;
        for (std::int32_t id = 100; id < 102; ++id) {
            test::DbRowRecord& row = others[id];
            row.slots = 1;
            row.tableId = OtherTable;
            row.columns[0] = {{test::DbIntType}, {{1}}};
        }
        test::DbTableRecord table;
        table.slots = 4;
        table.columns[0] = {{{test::DbIntType}, {}}, false};
        table.columns[1] = {{{test::DbTextType, test::DbIntType}, {}}, false};
        // The one column with a table default, 77. The others have none, so a missing value there
        // falls through to the default of the field's type.
        table.columns[2] = {{{test::DbIntType}, {{77}}}, true};
        table.columns[3] = {{{test::DbLongType}, {}}, false};
        test::DbTableRecord other;
        other.slots = 1;
        other.columns[0] = {{{test::DbIntType}, {}}, false};
        records.push_back({ConfigGroups::DbTable, MainTable, test::EncodeDbTable(table)});
        records.push_back({ConfigGroups::DbTable, OtherTable, test::EncodeDbTable(other)});
        std::vector<test::ConfigFile> indexes;
        // Rows and indexes are made from the same maps, so the indexes can't disagree with the
        // rows. The set's address decides which table id its index files are grouped under.
        for (const auto* set : {&rows, &others}) {
            const std::int32_t tableId = set == &rows ? MainTable : OtherTable;
            for (const auto& [id, row] : *set)
                records.push_back({ConfigGroups::DbRow, id, test::EncodeDbRow(row)});
            for (const auto& [file, index] :
                 test::BuildDbIndexes(*set, static_cast<std::uint32_t>(tableId)))
                indexes.push_back({tableId, file, test::EncodeDbIndex(index)});
        }
        m_config = std::make_unique<test::InMemoryConfigArchive>(records);
        m_indexes = std::make_unique<test::InMemoryConfigArchive>(indexes, DbIndexArchive);
        setDbRowTypeArchive(&m_config->archive());
        setDbTableTypeArchive(&m_config->archive());
        // The cache reads from the index archive, so that archive has to exist first and outlive
        // it.
        m_cache = std::make_unique<DbTableIndexCache>(&m_indexes->archive());
    }
    ~ScriptDbOpsTest() override {
        // Takes the archives out of the global lookups while they still exist; the members go
        // after this body.
        setDbRowTypeArchive(nullptr);
        setDbTableTypeArchive(nullptr);
        destroyVarTypeDefaults();
        destroyVarTypeCodecs();
    }

    // Runs text (return added) on rig with the index cache.
    void run(test::OpGroupRig& rig, const std::string& text) {
        // Set again on each call because the rig belongs to the caller. Passing one rig twice
        // continues on the same VM, so a find result from the first run can be stepped through in
        // the second.
        rig.services.indexes = m_cache.get();
        rig.runText(text + "\nreturn");
    }
    void expectFails(const std::string& text) {
        SCOPED_TRACE(text);
        test::OpGroupRig rig;
        // The extra push is a marker: if the script stops at the failing op, 99 is not reached.
        // Without it, an op that set the status but let the script run on would pass.
        run(rig, text + "\npush_int 99");
        EXPECT_EQ(rig.vm.status.Code(), 1);
        EXPECT_EQ(rig.vm.status.Message(), "");
        // Ints pushed before the failure may remain, so just the marker is looked for.
        EXPECT_TRUE(rig.ints().empty() || rig.ints().back() != 99);
    }

    std::unique_ptr<test::InMemoryConfigArchive> m_config;
    std::unique_ptr<test::InMemoryConfigArchive> m_indexes;
    // Declared last and therefore destroyed first, before the index archive it points into.
    std::unique_ptr<DbTableIndexCache> m_cache;
};

std::string findInt(int op, std::int32_t column, std::int32_t value) {
    // Pushes the column reference, the value and a type code, which is 0 for an int. The text form
    // below uses 2 and takes its value from the string stack.
    return "push_int " + std::to_string(column) + "\npush_int " + std::to_string(value) +
           "\npush_int 0\nop " + std::to_string(op) + " 0";
}
std::string findText(int op, std::int32_t column, const std::string& value) {
    return "push_int " + std::to_string(column) + "\npush_string \"" + value +
           "\"\npush_int 2\nop " + std::to_string(op) + " 0";
}
std::string read(std::int32_t row, std::int32_t column, std::int32_t tuple) {
    // The operands are the row id, the column reference and the tuple index, which counts from 0
    // although field numbers count from 1.
    return "push_int " + std::to_string(row) + "\npush_int " + std::to_string(column) +
           "\npush_int " + std::to_string(tuple) + "\nop 7502 0";
}
std::string next(int times) {
    std::string text;
    // Unlike the other helpers, this ends in a newline, so text can be joined straight on.
    for (int i = 0; i < times; ++i) text += "op 7501 0\n";
    return text;
}

TEST_F(ScriptDbOpsTest, FindNarrowStepAndAllRows) {
    test::OpGroupRig rig;
    // The find pushes 3, its number of rows. Five steps give 1, 4, 7 and then -1 twice, so
    // stepping past the end is harmless. 7506 reads by position: -1 gives -1 and 1 gives row 4,
    // whose table 7505 then reports. Narrowing to the rows whose second field is 40 leaves row 4
    // and pushes 1, and stepping begins again from the first row.
    run(rig, findInt(7500, ref(MainTable, 0, 0), 1) + "\n" + next(5) +
                 "push_int -1\nop 7506 0\npush_int 1\nop 7506 0\npush_int 4\nop 7505 0\n" +
                 findInt(7507, ref(MainTable, 1, 2), 40) + "\n" + next(2));
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.ints(),
              (std::vector<std::int32_t>{3, 1, 4, 7, -1, -1, -1, 4, MainTable, 1, 4, -1}));

    // Low bits 0 and 1 both search the first field; the result stays for
    // the next run.
    for (const std::int32_t field : {0, 1}) {
        test::OpGroupRig text;
        run(text, findText(7508, ref(MainTable, 1, field), "name 4"));
        EXPECT_EQ(text.vm.dbResult, std::vector<std::int32_t>{4});
        EXPECT_EQ(text.vm.dbTable, MainTable);
        // Starts with no find of its own, so the 4 must come from the result the first run left.
        // 7508 pushes no count, unlike 7500.
        run(text, next(2));
        EXPECT_EQ(text.ints(), (std::vector<std::int32_t>{4, -1}));
    }

    test::OpGroupRig all;
    // 7504 selects the whole table and pushes 10, row 9 included; 7510 selects it without a push.
    // 7509 then narrows silently to the rows with 0 in column 0, and the final step pushes the
    // first of them. Row 9 has no value there and isn't matched.
    run(all, "push_int 5\nop 7504 0\npush_int 5\nop 7510 0\n" + findInt(7509, ref(5, 0, 0), 0) +
                 "\nop 7501 0");
    EXPECT_EQ(all.ints(), (std::vector<std::int32_t>{10, 0}));
    EXPECT_EQ(all.vm.dbResult, (std::vector<std::int32_t>{0, 3, 6}));
}

TEST_F(ScriptDbOpsTest, ReadsTuplesWithTableThenTypeDefaults) {
    // The expected defaults are read from the type registry, so the rows below don't depend on
    // what those defaults are.
    const TypedValue& intDefault = findValueType(test::DbIntType)->m_defaultValue;
    const TypedValue& textDefault = findValueType(test::DbTextType)->m_defaultValue;
    // Both pointers are dereferenced below, so a default of the wrong kind has to end the test
    // here.
    ASSERT_NE(intDefault.intValue(), nullptr);
    ASSERT_NE(textDefault.textValue(), nullptr);
    const std::int32_t defaultInt = *intDefault.intValue();
    const std::string defaultText(textDefault.textValue()->view());
    // A whole-tuple read puts each field on the stack of its type, so column 1 fills both lists,
    // while field 2 alone gives just the int. Row 3 has no column 2 and gets 77 from the table;
    // row 9 gets the type defaults. 7503 counts stored tuples, so it gives 0 for row 9 even though
    // reading tuple 0 there succeeds.
    const struct {
        std::string text;
        std::vector<std::int32_t> ints;
        std::vector<std::string> strings;
    } rows[] = {
        {read(0, ref(MainTable, 1, 0), 0), {0}, {"name 0"}},
        {read(0, ref(MainTable, 1, 0), 1), {5}, {"second"}},
        {read(3, ref(MainTable, 1, 2), 0), {30}, {"name 3"}},
        {read(4, ref(MainTable, 2, 0), 0), {1004}, {}},
        {read(3, ref(MainTable, 2, 0), 0), {77}, {}},
        {read(9, ref(MainTable, 0, 0), 0), {defaultInt}, {}},
        {read(9, ref(MainTable, 1, 0), 0), {defaultInt}, {defaultText}},
        {"push_int 0\npush_int " + std::to_string(ref(MainTable, 1, 0)) + "\nop 7503 0", {2}, {}},
        {"push_int 3\npush_int " + std::to_string(ref(MainTable, 1, 0)) + "\nop 7503 0", {1}, {}},
        {"push_int 9\npush_int " + std::to_string(ref(MainTable, 1, 0)) + "\nop 7503 0", {0}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        test::OpGroupRig rig;
        run(rig, row.text);
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.ints(), row.ints);
        EXPECT_EQ(rig.strings(), row.strings);
    }
}

TEST_F(ScriptDbOpsTest, EveryFailureAbortsWithCodeOne) {
    const std::string column0 = std::to_string(ref(MainTable, 0, 0));
    // A long value: the VM cannot pop one; nor a type code outside 0..3.
    expectFails("push_int " + column0 + "\npush_int 1\npush_int 1\nop 7500 0");
    expectFails("push_int " + column0 + "\npush_int 1\npush_int 7\nop 7500 0");
    expectFails("push_int " + column0 + "\npush_int 1\npush_int -1\nop 7508 0");
    // No index for the column.
    expectFails(findInt(7500, ref(MainTable, 9, 0), 1));
    // Narrowing on another table, or after a find without rows.
    expectFails(findInt(7508, ref(MainTable, 0, 0), 1) + "\n" +
                findInt(7507, ref(OtherTable, 0, 0), 1));
    // No row holds 42 in column 0, so there is nothing to narrow, and that counts as a failure and
    // not as an empty result.
    expectFails(findInt(7508, ref(MainTable, 0, 0), 42) + "\n" +
                findInt(7509, ref(MainTable, 0, 0), 1));
    // The same op with no find before it on a new rig.
    expectFails(findInt(7507, ref(MainTable, 0, 0), 1));
    expectFails("push_int " + std::to_string(TableWithoutIndex) + "\nop 7504 0");
    // Reads: three fields asked of a two-field column, a tuple past the
    // list, a negative tuple, a missing column, a long field.
    expectFails(read(0, ref(MainTable, 1, 3), 0));
    // Row 0 has two tuples in this column, so index 2 is the first one past the list.
    expectFails(read(0, ref(MainTable, 1, 0), 2));
    expectFails(read(0, ref(MainTable, 1, 0), -1));
    expectFails(read(0, ref(MainTable, 12, 0), 0));
    expectFails(read(0, ref(TableWithoutIndex, 0, 0), 0));
    expectFails(read(2, ref(MainTable, 3, 0), 0));
    // Row 0 has no value in the long column, so this read would need a default, and it fails just
    // as the stored long of row 2 does.
    expectFails(read(0, ref(MainTable, 3, 0), 0));
    // Counting tuples also needs the column to exist in the table; a missing column fails here,
    // while an empty one counts 0.
    expectFails("push_int 0\npush_int " + std::to_string(ref(MainTable, 12, 0)) + "\nop 7503 0");
}

}  // namespace
}  // namespace mrth::tarnwick
