/*
 * Runs script queries against the config database. A query fills vm.dbResult with row ids, notes
 * the table in vm.dbTable and rewinds vm.dbCursor; narrowing then cuts that result down, and other
 * opcodes step through it or read it by position. Column values and tuple counts are read from a
 * row id on the stack and need no query before them. A key of the wrong type, a missing index or a
 * missing column stops the script through failDb.
 */
#include "tarnwick/morvith3/script/ScriptOps7500.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/config/DbIndex.h"
#include "tarnwick/morvith3/config/DbRowType.h"
#include "tarnwick/morvith3/config/DbTableIndexCache.h"
#include "tarnwick/morvith3/config/DbTableType.h"
#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/script/ScriptClientServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

namespace {

// Sets the status and returns Abort, so a failed query ends the script rather than answering with
// an empty result.
ScriptOpResult failDb(ScriptVM& vm) {
    vm.status.Set(1);
    return ScriptOpResult::Abort;
}

// Pops the type code, the value of that type and the column id; false
// when the VM cannot pop a value of the type.
bool popKey(ScriptVM& vm, TypedValue& key, std::int32_t& column) {
    // The type code lies on top because it decides how the value below it is popped. Its range is
    // checked before the cast to the enum.
    const std::int32_t code = vm.popInt();
    if (code < 0 || code >= ValueBaseTypeCount) return false;
    if (!vm.popTypedValue(static_cast<ValueBaseType>(code), key)) return false;
    column = vm.popInt();
    return true;
}

// Null stands for a host without an index cache as well as for a column without an index; callers
// fail on both.
std::shared_ptr<const DbIndex> columnIndex(ScriptVM& vm, std::int32_t column) {
    DbTableIndexCache* indexes = vm.host().clientServices().dbIndexes();
    return indexes != nullptr ? indexes->getColumnIndex(column) : nullptr;
}

// Starts a new query and discards the result of the one before. With pushCount false the same
// search runs but leaves nothing on the stack.
ScriptOpResult find(ScriptVM& vm, bool pushCount) {
    TypedValue key;
    std::int32_t column = 0;
    if (!popKey(vm, key, column)) return failDb(vm);
    const std::shared_ptr<const DbIndex> index = columnIndex(vm, column);
    if (!index) return failDb(vm);
    vm.dbResult = index->find(key, dbRefFieldMap(column));
    vm.dbCursor = 0;
    // The table is kept so that narrow can refuse a column of another one.
    vm.dbTable = dbRefTable(column);
    if (pushCount) vm.pushInt(static_cast<std::int32_t>(vm.dbResult.size()));
    return ScriptOpResult::Continue;
}

// Keeps just those rows of the current result that also match a second key, in their present
// order: 4, 7, 9 narrowed by 9, 4 leaves 4, 9.
ScriptOpResult narrow(ScriptVM& vm, bool pushCount) {
    TypedValue key;
    std::int32_t column = 0;
    if (!popKey(vm, key, column)) return failDb(vm);
    const std::shared_ptr<const DbIndex> index = columnIndex(vm, column);
    // An empty result also fails here, so a script has to check the count of its first query
    // before narrowing.
    if (!index || dbRefTable(column) != vm.dbTable || vm.dbResult.empty()) return failDb(vm);
    const std::vector<std::int32_t>& rows = index->find(key, dbRefFieldMap(column));
    std::erase_if(vm.dbResult, [&rows](std::int32_t row) {
        return std::find(rows.begin(), rows.end(), row) == rows.end();
    });
    // Erasing shifts positions, so stepping starts again from the first row.
    vm.dbCursor = 0;
    if (pushCount) vm.pushInt(static_cast<std::int32_t>(vm.dbResult.size()));
    return ScriptOpResult::Continue;
}

ScriptOpResult allRows(ScriptVM& vm, bool pushCount) {
    const std::int32_t table = vm.popInt();
    DbTableIndexCache* indexes = vm.host().clientServices().dbIndexes();
    const std::shared_ptr<const DbIndex> index =
        indexes != nullptr ? indexes->getTableIndex(table) : nullptr;
    if (!index) return failDb(vm);
    // The table index is read with a fixed key of 0 and field 0, so the script supplies nothing
    // but the table id.
    vm.dbResult = index->find(TypedValue(0), 0);
    vm.dbCursor = 0;
    vm.dbTable = table;
    if (pushCount) vm.pushInt(static_cast<std::int32_t>(vm.dbResult.size()));
    return ScriptOpResult::Continue;
}

// Pushes one value of a field by the field's type: ints onto the int
// stack, texts onto the string stack; false for any other type.
bool pushField(ScriptVM& vm, const ValueType* type, const TypedValue& value) {
    if (type == nullptr || type->m_codec == nullptr) return false;
    switch (type->m_codec->baseType()) {
        case ValueBaseType::Int: {
            const std::int32_t* number = value.intValue();
            // A value that holds no int still pushes 0, so the script gets one int for the field
            // in either case.
            vm.pushInt(number != nullptr ? *number : 0);
            return true;
        }
        case ValueBaseType::String: {
            const ValueText* text = value.textValue();
            vm.pushString(text != nullptr ? std::string(text->view()) : std::string());
            return true;
        }
        default:
            return false;
    }
}

// The column's types from the table the column id names; null when the
// table lacks the column.
const ValueTypeList* columnTypes(const DbTableType& table, std::int32_t column) {
    const std::int32_t index = dbRefColumn(column);
    // A negative index turns into a huge unsigned number here, so this one test refuses it too.
    if (static_cast<std::size_t>(index) >= table.m_columnTypes.size()) return nullptr;
    return &table.getColumn(index);
}

// Pushes the fields of one tuple of a row's column, in column order and each on the stack of its
// type. The tuple number is popped first, then the column id, then the row id.
ScriptOpResult readColumn(ScriptVM& vm) {
    const std::int32_t tuple = vm.popInt();
    const std::int32_t column = vm.popInt();
    const std::int32_t rowId = vm.popInt();
    const std::shared_ptr<const DbTableType> table = getDbTableType(dbRefTable(column));
    const ValueTypeList* types = columnTypes(*table, column);
    // The low four bits of the column id may not exceed the number of types: with two types, 3
    // fails, while 0 always passes.
    const std::int32_t wanted = column & 0xF;
    if (types == nullptr || types->empty() || tuple < 0 ||
        (wanted != 0 && static_cast<std::int32_t>(types->size()) < wanted))
        return failDb(vm);
    const std::shared_ptr<const std::vector<TypedValue>> values =
        resolveDbField(getDbRowType(rowId), dbRefColumn(column));
    const std::size_t fields = types->size();
    if (!values->empty()) {
        // Tuples lie one after another in a flat list. Six values with two fields make three
        // tuples, so tuple 2 reads values 4 and 5, and tuple 3 fails.
        if (static_cast<std::size_t>(tuple) >= values->size() / fields) return failDb(vm);
        for (std::size_t k = 0; k < fields; ++k) {
            if (!pushField(vm, (*types)[k],
                           (*values)[static_cast<std::size_t>(tuple) * fields + k]))
                return failDb(vm);
        }
        return ScriptOpResult::Continue;
    }
    // A row without values for the column answers with the defaults of the column's types,
    // whatever tuple number was asked for.
    for (const ValueType* type : *types) {
        if (type == nullptr || !pushField(vm, type, type->m_defaultValue)) return failDb(vm);
    }
    return ScriptOpResult::Continue;
}

ScriptOpResult tupleCount(ScriptVM& vm) {
    const std::int32_t column = vm.popInt();
    const std::int32_t rowId = vm.popInt();
    const std::shared_ptr<const DbTableType> table = getDbTableType(dbRefTable(column));
    const ValueTypeList* types = columnTypes(*table, column);
    if (types == nullptr || types->empty()) return failDb(vm);
    const std::shared_ptr<const std::vector<TypedValue>> values =
        resolveDbField(getDbRowType(rowId), dbRefColumn(column));
    // Six values in a column of two types count as 3. An empty field counts as 0, although
    // readColumn still gives defaults for it. The check above keeps the divisor from being zero.
    vm.pushInt(static_cast<std::int32_t>(values->size() / types->size()));
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps7500::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    switch (opcode) {
        case 7500:
            return find(vm, true);
        case 7508:
            return find(vm, false);
        case 7507:
            return narrow(vm, true);
        case 7509:
            return narrow(vm, false);
        case 7504:
            return allRows(vm, true);
        case 7510:
            return allRows(vm, false);
        case 7502:
            return readColumn(vm);
        case 7503:
            return tupleCount(vm);
        case 7501: {
            const auto size = static_cast<std::int32_t>(vm.dbResult.size());
            // Past the last row the cursor stays where it is, so further calls keep answering -1
            // until a query rewinds it.
            if (vm.dbCursor >= 0 && vm.dbCursor < size) {
                vm.pushInt(vm.dbResult[static_cast<std::size_t>(vm.dbCursor++)]);
            } else {
                vm.pushInt(-1);
            }
            return ScriptOpResult::Continue;
        }
        case 7505:
            vm.pushInt(getDbRowType(vm.popInt())->m_tableId);
            return ScriptOpResult::Continue;
        case 7506: {
            // Reads by position from 0 and leaves the cursor alone, so it can be mixed with 7501.
            const std::int32_t index = vm.popInt();
            const bool inside = index >= 0 && static_cast<std::size_t>(index) < vm.dbResult.size();
            vm.pushInt(inside ? vm.dbResult[static_cast<std::size_t>(index)] : -1);
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace mrth::tarnwick
