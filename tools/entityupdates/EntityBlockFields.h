#pragma once
// The hitsplat and health-bar block both packets carry, in each one's
// byte transforms.

#include "entityupdates/BlockWriter.h"
#include "entityupdates/EntityRecords.h"

namespace mrth::tarnwick::test {

enum class HitsVariant { Player, Npc };

void writeHits(BlockWriter& writer, const HitsRecord& hits, HitsVariant variant);

// The field values both packets share before their own byte transforms:
// a 16-bit id with -1 as 0xFFFF, the spot animation's height and delay in
// one word, the interacting target with -1 as 0xFFFFFF.
std::int32_t wireId(std::int32_t id);
std::int32_t spotAnimWord(const SpotAnimRecord& spotAnim);
std::int32_t interactingValue(std::int32_t target);

}  // namespace mrth::tarnwick::test
