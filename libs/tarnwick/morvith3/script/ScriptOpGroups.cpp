/*
 * Fills the VM's table of op groups, where a group number is the opcode divided by 100 and the
 * entry is the function that runs the group's ops. The work is split over two installers that set
 * different group numbers, so neither replaces an entry of the other. The component groups are set
 * elsewhere, by installComponentOps.
 */
#include "tarnwick/morvith3/script/ScriptOpGroups.h"

#include "tarnwick/morvith3/script/ScriptOps3000.h"
#include "tarnwick/morvith3/script/ScriptOps3200.h"
#include "tarnwick/morvith3/script/ScriptOps3300.h"
#include "tarnwick/morvith3/script/ScriptOps3400.h"
#include "tarnwick/morvith3/script/ScriptOps3500.h"
#include "tarnwick/morvith3/script/ScriptOps3600.h"
#include "tarnwick/morvith3/script/ScriptOps3700.h"
#include "tarnwick/morvith3/script/ScriptOps3800.h"
#include "tarnwick/morvith3/script/ScriptOps3900.h"
#include "tarnwick/morvith3/script/ScriptOps4000.h"
#include "tarnwick/morvith3/script/ScriptOps4100.h"
#include "tarnwick/morvith3/script/ScriptOps4200.h"
#include "tarnwick/morvith3/script/ScriptOps5000.h"
#include "tarnwick/morvith3/script/ScriptOps7000.h"
#include "tarnwick/morvith3/script/ScriptOps7300.h"
#include "tarnwick/morvith3/script/ScriptOps7500.h"
#include "tarnwick/morvith3/script/ScriptOps7600.h"
#include "tarnwick/morvith3/script/ScriptOps7700.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

// One handler may serve several groups, since execute is given the opcode and can tell them apart.
void installMathsTextChatAndDatabaseOps(ScriptVM& vm) {
    vm.setOpGroup(40, &ScriptOps4000::execute);
    vm.setOpGroup(41, &ScriptOps4100::execute);
    vm.setOpGroup(42, &ScriptOps4200::execute);
    vm.setOpGroup(75, &ScriptOps7500::execute);
    // Both ends count: groups 43 to 50 are opcodes 4300 to 5099, all run by one handler.
    for (std::int32_t group = 43; group <= 50; ++group)
        vm.setOpGroup(group, &ScriptOps5000::execute);
}

// Opcode 3112, for example, falls in group 31 and so runs in ScriptOps3000, like group 30. Groups
// 71 and 72 get no entry from either installer.
void installClientAndGameStateOps(ScriptVM& vm) {
    vm.setOpGroup(30, &ScriptOps3000::execute);
    vm.setOpGroup(31, &ScriptOps3000::execute);
    vm.setOpGroup(32, &ScriptOps3200::execute);
    vm.setOpGroup(33, &ScriptOps3300::execute);
    vm.setOpGroup(34, &ScriptOps3400::execute);
    vm.setOpGroup(35, &ScriptOps3500::execute);
    vm.setOpGroup(36, &ScriptOps3600::execute);
    vm.setOpGroup(37, &ScriptOps3700::execute);
    vm.setOpGroup(38, &ScriptOps3800::execute);
    vm.setOpGroup(39, &ScriptOps3900::execute);
    vm.setOpGroup(70, &ScriptOps7000::execute);
    vm.setOpGroup(73, &ScriptOps7300::execute);
    vm.setOpGroup(74, &ScriptOps7300::execute);
    vm.setOpGroup(76, &ScriptOps7600::execute);
    vm.setOpGroup(77, &ScriptOps7700::execute);
    vm.setOpGroup(78, &ScriptOps7700::execute);
}

}  // namespace mrth::tarnwick
