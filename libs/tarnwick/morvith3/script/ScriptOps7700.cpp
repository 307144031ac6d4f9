/*
 * Lets scripts start a hiscore lookup and read its outcome op by op. execute takes the arguments
 * off the stacks, gets an entry from the host's lookup and hands it to a push helper, which first
 * copies it to the VM's scratch fields. Ranks and ordinary values take one int, the overall value
 * two. A script starts with 7800, polls 7809 and then reads the entries.
 */
#include "tarnwick/morvith3/script/ScriptOps7700.h"

#include <string>

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/HiscoreLookup.h"

namespace mrth::tarnwick {

namespace {

// The remainder stays below one billion and so fits an int, whose limit is 2147483647; the
// quotient fits for totals up to about 2.1 quintillion.
constexpr std::int64_t ExperienceSplit = 1000000000;

// Stands in for a host without a lookup: never started, so always idle.
class NoHiscoreLookup final : public HiscoreLookup {
public:
    void request(std::string_view, std::string_view) override {}
    void requestFromServer(std::string_view, std::int32_t) override {}
    void cancel() override {}

protected:
    bool busy() const override { return false; }
};

HiscoreLookup& lookup(ScriptVM& vm) {
    // Shared by every VM whose host has no lookup, so callers get a usable reference in either
    // case.
    static NoHiscoreLookup none;
    HiscoreLookup* found = vm.host().hiscoreLookup();
    return found != nullptr ? *found : none;
}

// Overwrites rank and value together: the scratch fields describe the entry read last, even when
// the op pushes only one of them.
void keep(ScriptVM& vm, const HiscoreEntry& entry) {
    vm.hiscoreRank = entry.rank;
    vm.hiscoreValue = entry.value;
}

ScriptOpResult pushRank(ScriptVM& vm, const HiscoreEntry& entry) {
    keep(vm, entry);
    vm.pushInt(vm.hiscoreRank);
    return ScriptOpResult::Continue;
}

// Values are 64-bit; a script int takes the low 32 bits.
ScriptOpResult pushValue(ScriptVM& vm, const HiscoreEntry& entry) {
    keep(vm, entry);
    // 4294967301 is pushed as 5 and 3000000000 as -1294967296; the full number stays in
    // hiscoreValue.
    vm.pushInt(static_cast<std::int32_t>(vm.hiscoreValue));
    return ScriptOpResult::Continue;
}

ScriptOpResult start(ScriptVM& vm) {
    // The name and the table come from different stacks, so a script may push them in either
    // order.
    const std::string name = vm.popString();
    const std::int32_t table = vm.popInt();
    lookup(vm).start(name, table);
    return ScriptOpResult::Continue;
}

// The overall experience does not fit a script int: billions, then the rest.
ScriptOpResult pushOverallValue(ScriptVM& vm) {
    keep(vm, lookup(vm).overall());
    // Tested before the split, because dividing -1 would give 0 and -1 instead of two times -1. A
    // total of 4600000000 gives 4, then 600000000 on top.
    if (vm.hiscoreValue == -1) {
        vm.pushInt(-1);
        vm.pushInt(-1);
    } else {
        vm.pushInt(static_cast<std::int32_t>(vm.hiscoreValue / ExperienceSplit));
        vm.pushInt(static_cast<std::int32_t>(vm.hiscoreValue % ExperienceSplit));
    }
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps7700::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    switch (opcode) {
        case 7800:
            return start(vm);
        case 7801:
            return pushRank(vm, lookup(vm).entryByName(vm.popString()));
        case 7802:
            return pushValue(vm, lookup(vm).entryByName(vm.popString()));
        case 7803:
            return pushRank(vm, lookup(vm).skill(vm.popInt()));
        case 7804:
        case 7813:
            return pushRank(vm, lookup(vm).activity(vm.popInt()));
        case 7805:
            return pushValue(vm, lookup(vm).skill(vm.popInt()));
        case 7806:
        case 7814:
            return pushValue(vm, lookup(vm).activity(vm.popInt()));
        case 7807:
            return pushRank(vm, lookup(vm).overall());
        case 7808:
            return pushOverallValue(vm);
        case 7809:
            vm.pushInt(lookup(vm).getState());
            return ScriptOpResult::Continue;
        case 7810:
            lookup(vm).reset();
            return ScriptOpResult::Continue;
        case 7811:
            vm.pushString(lookup(vm).message());
            return ScriptOpResult::Continue;
        case 7812:
            lookup(vm).setRoute(vm.popInt());
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace mrth::tarnwick
