#pragma once
// Installs the op groups of this library in a VM: 4000 maths, 4100 text,
// 4200 object queries, 7500 database rows, then 4300-5099 chat.

namespace mrth::tarnwick {

class ScriptVM;

void installMathsTextChatAndDatabaseOps(ScriptVM& vm);

}  // namespace mrth::tarnwick
