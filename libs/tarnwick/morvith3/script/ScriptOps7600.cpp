/*
 * Moves values between the script stacks and the loot tracker database, one operation per opcode.
 * execute picks the operation, and tracker asks the host for the database at each use, falling
 * back to a closed one, so no handler tests for null. Arguments leave the stacks before results go
 * on, and the value a script pushed last is the first one popped here.
 */
#include "tarnwick/morvith3/script/ScriptOps7600.h"

#include <string>

#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

namespace {

using Name = LootTrackerDb::NameStatement;

// A tracker that is not open answers every operation with its default.
LootTrackerDb& tracker(ScriptVM& vm) {
    // One closed object serves every VM and is built on the first call. The host is asked each
    // time, so a tracker that opens or closes between two ops is noticed at the next op.
    static LootTrackerDb closed;
    LootTrackerDb* db = vm.host().lootTracker();
    return db != nullptr ? *db : closed;
}

// Pushes nothing whatever the statement did, so a script can't tell from the stack whether it took
// effect.
ScriptOpResult nameStatement(ScriptVM& vm, Name which) {
    const std::string text = vm.popString();
    tracker(vm).runNameStatement(which, text);
    return ScriptOpResult::Continue;
}

ScriptOpResult lootEntry(ScriptVM& vm) {
    // The row was pushed last: a script pushing 12 and then 3 asks for row 3 of source 12. The
    // count ends on top of the object id.
    const std::int32_t row = vm.popInt();
    const std::int32_t sourceId = vm.popInt();
    const LootTrackerDb::LootEntry entry = tracker(vm).getLootEntry(sourceId, row);
    vm.pushInt(entry.objectId);
    vm.pushInt(entry.count);
    return ScriptOpResult::Continue;
}

ScriptOpResult addLoot(ScriptVM& vm) {
    // Text and ints have separate stacks, so only the order of the two ints matters: the script
    // pushes the object id before the count.
    const std::string source = vm.popString();
    const std::int32_t count = vm.popInt();
    const std::int32_t objectId = vm.popInt();
    tracker(vm).addLoot(objectId, count, source);
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps7600::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    switch (opcode) {
        case 7600:
            return nameStatement(vm, Name::AddSource);
        case 7601:
            return nameStatement(vm, Name::DeleteSource);
        case 7602:
            vm.pushInt(tracker(vm).countSources());
            return ScriptOpResult::Continue;
        case 7603:
            vm.pushString(tracker(vm).getSourceName(vm.popInt()));
            return ScriptOpResult::Continue;
        case 7604:
            vm.pushInt(tracker(vm).getSourceId(vm.popString()));
            return ScriptOpResult::Continue;
        case 7605:
            vm.pushInt(tracker(vm).countLootObjects(vm.popInt()));
            return ScriptOpResult::Continue;
        case 7606:
            return lootEntry(vm);
        case 7607:
            tracker(vm).clearAll();
            return ScriptOpResult::Continue;
        case 7608: {
            // Popped once and kept, because both statements need the same name; the loot goes
            // first, then the source.
            const std::string source = vm.popString();
            tracker(vm).runNameStatement(Name::DeleteSourceLoot, source);
            tracker(vm).runNameStatement(Name::DeleteSource, source);
            return ScriptOpResult::Continue;
        }
        case 7609:
            return nameStatement(vm, Name::AddIgnorePattern);
        case 7610:
            return nameStatement(vm, Name::RemoveIgnorePattern);
        case 7611:
            tracker(vm).removeIgnorePatternById(vm.popInt());
            return ScriptOpResult::Continue;
        case 7612:
            vm.pushInt(tracker(vm).countIgnorePatterns());
            return ScriptOpResult::Continue;
        case 7613:
            vm.pushString(tracker(vm).getIgnorePattern(vm.popInt()));
            return ScriptOpResult::Continue;
        case 7614:
            tracker(vm).dropIgnoreTable();
            return ScriptOpResult::Continue;
        case 7615:
            return nameStatement(vm, Name::CountSource);
        case 7616:
            return addLoot(vm);
        case 7617:
            vm.pushInt(tracker(vm).getSourceCount(vm.popString()));
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace mrth::tarnwick
