#pragma once
// The hitsplat and health-bar block both packets carry, in each one's
// byte transforms.

#include "entityupdates/BlockWriter.h"
#include "entityupdates/EntityRecords.h"

namespace mrth::tarnwick::test {

enum class HitsVariant { Player, Npc };

void writeHits(BlockWriter& writer, const HitsRecord& hits, HitsVariant variant);

}  // namespace mrth::tarnwick::test
