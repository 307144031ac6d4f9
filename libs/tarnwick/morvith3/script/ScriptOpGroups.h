#pragma once
// Installs the op groups of this library in a VM: 4000 maths, 4100 text,
// 4200 object queries, 7500 database rows, then 4300-5099 chat; and the
// client groups: 3000-3199 client settings, chat, packets and platform,
// 3200 sound and preferences by id, 3300 game state, 3400 enums, 3500 keys,
// 3600 friends, ignores and the friend channel, 3700 platform stats,
// 3800 clan settings and channels, 3900 the trading post,
// 7000 the highlight ops, 7300-7499 string lists, 7600 the loot tracker,
// 7700-7899 the hiscore lookup.

namespace mrth::tarnwick {

class ScriptVM;

void installMathsTextChatAndDatabaseOps(ScriptVM& vm);
void installClientAndGameStateOps(ScriptVM& vm);

}  // namespace mrth::tarnwick
