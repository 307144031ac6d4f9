#include "tarnwick/morvith3/script/ScriptOpGroups.h"

#include "tarnwick/morvith3/script/ScriptOps4000.h"
#include "tarnwick/morvith3/script/ScriptOps4100.h"
#include "tarnwick/morvith3/script/ScriptOps4200.h"
#include "tarnwick/morvith3/script/ScriptOps5000.h"
#include "tarnwick/morvith3/script/ScriptOps7500.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

void installMathsTextChatAndDatabaseOps(ScriptVM& vm) {
    vm.setOpGroup(40, &ScriptOps4000::execute);
    vm.setOpGroup(41, &ScriptOps4100::execute);
    vm.setOpGroup(42, &ScriptOps4200::execute);
    vm.setOpGroup(75, &ScriptOps7500::execute);
    for (std::int32_t group = 43; group <= 50; ++group)
        vm.setOpGroup(group, &ScriptOps5000::execute);
}

}  // namespace mrth::tarnwick
