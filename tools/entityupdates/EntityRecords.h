#pragma once
// What an update block carries, as the server side states it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mrth::tarnwick::test {

struct HitsplatRecord {
    std::int32_t type = 0;  // -1: the no-value form
    std::int32_t value = 0;
    std::int32_t type2 = -1;  // not -1: the two-value form
    std::int32_t value2 = -1;
    std::int32_t delay = 0;
};

struct HealthBarRecord {
    std::int32_t type = 0;
    bool remove = false;
    std::int32_t duration = 0;
    std::int32_t delay = 0;
    std::int32_t health = 0;
    std::int32_t endHealth = 0;  // sent only when duration is not 0
};

struct HitsRecord {
    std::vector<HitsplatRecord> hitsplats;
    std::vector<HealthBarRecord> bars;
};

struct SpotAnimRecord {
    std::int32_t id = -1;
    std::int32_t height = 0;
    std::int32_t delay = 0;
};

struct SequenceRecord {
    std::int32_t id = -1;
    std::int32_t delay = 0;
};

struct ColourOverrideRecord {
    std::int32_t startDelay = 0;
    std::int32_t endDelay = 0;
    std::int32_t hue = 0;
    std::int32_t saturation = 0;
    std::int32_t lightness = 0;
    std::int32_t amount = 0;
};

struct ForcedMoveRecord {
    std::int32_t startDx = 0;
    std::int32_t startDy = 0;
    std::int32_t endDx = 0;
    std::int32_t endDy = 0;
    std::int32_t startDelay = 0;
    std::int32_t endDelay = 0;
    std::int32_t direction = 0;
};

// One worn item's colour and texture replacements: up to two (list index
// 0..14, value) pairs each.
struct ItemOverrideRecord {
    std::vector<std::pair<std::int32_t, std::int32_t>> colours;
    std::vector<std::pair<std::int32_t, std::int32_t>> textures;
};

// The appearance block's fields, in the block's order.
struct AppearanceRecord {
    std::int32_t bodyType = 0;
    std::int32_t headIconA = -1;
    std::int32_t headIconB = -1;
    std::array<std::int32_t, 12> slots{};  // 0 empty; values 0x100..0xFFFE
    std::int32_t npcTransformId = -1;      // not -1: a disguise, slots not sent
    std::array<std::int32_t, 5> colours{};
    std::array<std::int32_t, 7> sequences{-1, -1, -1, -1, -1, -1, -1};
    std::string name;
    std::int32_t combatLevel = 3;
    std::int32_t skillLevel = 0;
    bool hidden = false;
    bool hasItemOverrides = false;                                    // bit 15 of the word
    std::array<std::optional<ItemOverrideRecord>, 12> itemOverrides;  // per slot
    std::string namePrefix;
    std::string nameSuffix;
    std::string levelSuffix;
    std::int32_t extraByte = 0;
};

// The block's bytes as the client reads them (before the packet's +128).
std::vector<std::uint8_t> encodeAppearance(const AppearanceRecord& record);

}  // namespace mrth::tarnwick::test
