#pragma once
// Health bars (config group 33, one file per id): the look of a bar over an
// entity, with a fill and a background sprite loaded on first use.
//
// Record opcodes (byte 1, short 2 unsigned, smart: 2 bytes, 0x7FFF = -1, or
// 4 with the top bit set):
//   1: opcode1Value (2)   2: order (1)   3: priority (1)   4: fadeStart = 0
//   5: duration (2)   6: opcode6Value (1)   7: frontSpriteId (smart)
//   8: backSpriteId (smart)   11: fadeStart (2)   14: width (1)   15: inset (1)
// Other opcodes carry nothing. Only a Ready file is decoded: an id whose
// group is still pending gets the defaults, like an id without a file.
//
// Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

class HealthBarType {
public:
    static constexpr const char* TypeName = "health bar";

    std::int32_t m_groupKey = 0;  // no opcode sets it
    std::int32_t m_opcode1Value = -1;
    std::int32_t m_order = 255;
    std::int32_t m_priority = 255;
    std::int32_t m_fadeStart = -1;  // -1: no fade
    std::int32_t m_step = 1;        // no opcode sets it
    std::int32_t m_duration = 70;
    std::int32_t m_opcode6Value = -1;
    std::int32_t m_frontSpriteId = -1;
    std::int32_t m_backSpriteId = -1;
    std::int32_t m_width = 30;
    std::int32_t m_inset = 0;

    bool decodeOpcode(int opcode, Buffer& buffer);
    friend bool operator==(const HealthBarType&, const HealthBarType&) = default;

    // Empty for id -1, or while the sprite is not available (asked again
    // on the next call).
    std::shared_ptr<const Sprite> getFrontSprite() const;
    std::shared_ptr<const Sprite> getBackSprite() const;
};

// Never empty.
std::shared_ptr<const HealthBarType> getHealthBarType(std::int32_t id);
void setHealthBarTypeArchives(Archive* config, Archive* sprites);
DefinitionStore<HealthBarType>& healthBarTypeStore();

// The sprite archive of the bars and their sprite cache (64 entries, by
// sprite id). Setting the archives empties it.
struct HealthBarSprites {
    Archive* m_archive = nullptr;
    DefCache<const Sprite> m_sprites{64, 61};
};
HealthBarSprites& healthBarSprites();

}  // namespace mrth::tarnwick
