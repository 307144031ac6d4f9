#pragma once
// Server packets 100 and 101 as a game server writes them: it keeps the
// client's list of NPCs in view, writes a movement record for each listed
// NPC (the ones it drops from the end are removed), the additions and the
// end marker, then the update blocks in list order. Whole, valid packets.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "entityupdates/BlockWriter.h"
#include "entityupdates/EntityRecords.h"

namespace mrth::tarnwick::test {

struct ModelOverrideRecord {
    bool remove = false;
    std::optional<std::vector<std::int32_t>> modelIds;  // -1 allowed
    // As many as the NPC type has recolour and retexture entries.
    std::optional<std::vector<std::uint16_t>> recolours;
    std::optional<std::vector<std::uint16_t>> retextures;
};

struct FaceCoordRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool instant = false;
};

struct NpcBlocks {
    std::optional<SequenceRecord> sequence;  // 0x10
    // 0x20000: groups and sprite indices of the slots present (-1 group: absent)
    std::optional<std::array<std::array<std::int32_t, 2>, 8>> headIcons;
    std::optional<std::int32_t> optionMask;   // 0x2000
    std::optional<std::int32_t> interacting;  // 0x4, -1 none
    // 0x10000: the ids of the flagged movement sequences, by bit 0..14
    std::optional<std::map<std::int32_t, std::int32_t>> movementSequences;
    std::optional<SpotAnimRecord> spotAnim;              // 0x20
    std::optional<HitsRecord> hits;                      // 0x1
    std::optional<ColourOverrideRecord> colourOverride;  // 0x8000
    std::optional<std::int32_t> combatLevel;             // 0x200
    std::optional<ModelOverrideRecord> modelOverrideA;   // 0x800
    std::optional<std::string> nameOverride;             // 0x100
    std::optional<std::string> say;                      // 0x2
    std::optional<ForcedMoveRecord> forcedMove;          // 0x400
    std::optional<std::int32_t> transform;               // 0x40
    std::optional<FaceCoordRecord> faceCoord;            // 0x80
    std::optional<ModelOverrideRecord> modelOverrideB;   // 0x4000
    std::int32_t mask() const;
};

struct NpcMove {
    enum class Kind { Stay, Update, Walk, Run, Crawl, Remove };
    Kind kind = Kind::Stay;
    std::int32_t direction = 0;
    std::int32_t secondDirection = 0;  // Run
    bool update = false;               // Walk, Run, Crawl (Update always has blocks)
    NpcBlocks blocks;
};

struct NpcAddition {
    std::int32_t index = 0;
    std::int32_t typeId = 0;
    std::int32_t dx = 0;  // from the local player's tile
    std::int32_t dy = 0;
    bool teleport = false;
    std::optional<std::int32_t> extraId;
    std::int32_t facing = 0;  // 0..7
    bool update = false;
    NpcBlocks blocks;
};

class NpcInfoEncoder {
public:
    // One packet: moves by index for listed NPCs (Stay for the others),
    // the first keepCount listed kept (all when absent), then additions.
    std::vector<std::uint8_t> encode(const std::map<std::int32_t, NpcMove>& moves,
                                     const std::vector<NpcAddition>& additions, bool large,
                                     std::optional<std::size_t> keepCount = std::nullopt);
    const std::vector<std::int32_t>& listed() const { return m_listed; }

private:
    std::vector<std::int32_t> m_listed;
};

void writeNpcBlocks(BlockWriter& writer, const NpcBlocks& blocks);

}  // namespace mrth::tarnwick::test
