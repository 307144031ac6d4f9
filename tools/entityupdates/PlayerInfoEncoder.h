#pragma once
// Server packet 36 as a game server writes it: it keeps the same picture of
// local and external players and skip flags as the client, and writes the
// four passes, skip runs and records, then the update blocks in stream
// order. Whole, valid packets only; tests that need a broken or unusual
// stream write it with BitWriter themselves.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "entityupdates/BlockWriter.h"
#include "entityupdates/EntityRecords.h"

namespace mrth::tarnwick::test {

struct PlayerChatRecord {
    std::int32_t colour = 0;
    std::int32_t effect = 0;
    std::int32_t rights = 0;
    std::int32_t autoChat = 0;
    std::vector<std::uint8_t> compressed;  // the text codec's bytes, count first
};

struct PlayerBlocks {
    std::optional<SpotAnimRecord> spotAnim;              // 0x2000
    std::optional<AppearanceRecord> appearance;          // 0x40
    std::optional<ForcedMoveRecord> forcedMove;          // 0x1000
    std::optional<HitsRecord> hits;                      // 0x4
    std::optional<std::int32_t> temporarySpeed;          // 0x100
    std::optional<PlayerChatRecord> chat;                // 0x1
    std::optional<std::int32_t> moveSpeed;               // 0x4000
    std::optional<SequenceRecord> sequence;              // 0x10
    std::optional<ColourOverrideRecord> colourOverride;  // 0x800
    std::optional<std::int32_t> faceDirection;           // 0x80
    std::optional<std::string> overheadText;             // 0x20
    std::optional<std::array<std::string, 3>> names;     // 0x400
    std::optional<std::int32_t> interacting;             // 0x8, -1 none
    std::int32_t mask() const;
};

struct PlayerRecord {
    enum class Kind {
        Stay,         // local, update blocks only
        Walk,         // local, direction code 0..7
        Run,          // local, run code 0..15
        JumpNear,     // local, 12-bit value
        JumpFar,      // local, 30-bit value
        Remove,       // local; readd adds it again at once
        Add,          // external
        RegionPlane,  // external, 2-bit plane change
        RegionStep,   // external, 5-bit value
        RegionFar,    // external, 18-bit value
    };
    Kind kind = Kind::Stay;
    std::uint32_t value = 0;
    bool update = false;
    PlayerBlocks blocks;
    // Add: 13-bit x and y inside the region, and a region change first.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<Kind> regionChangeKind;
    std::uint32_t regionChangeValue = 0;
    // Remove: the add that follows at once (its update and blocks count).
    std::optional<std::int32_t> readdX;
    std::int32_t readdY = 0;
};

class PlayerInfoEncoder {
public:
    static constexpr std::int32_t MaxPlayers = 2048;

    // The login's first stream: the local player at (plane, world x, world
    // y), every other index's packed 18-bit region.
    std::vector<std::uint8_t> encodeInit(std::int32_t localIndex, std::int32_t plane,
                                         std::int32_t worldX, std::int32_t worldY,
                                         const std::array<std::uint32_t, MaxPlayers>& regions);
    // One packet: a record per index that has one, skips for the rest.
    std::vector<std::uint8_t> encode(const std::map<std::int32_t, PlayerRecord>& records);

    bool isLocal(std::int32_t index) const { return m_local[static_cast<std::size_t>(index)]; }
    // The bit fields of the last packet, in order (0: a pass's end).
    const std::vector<std::uint8_t>& lastFieldWidths() const { return m_lastWidths; }

private:
    std::vector<std::uint8_t> m_lastWidths;
    std::array<bool, MaxPlayers> m_local{};
    std::array<std::uint8_t, MaxPlayers> m_activity{};
};

// The update blocks of one player, mask first.
void writePlayerBlocks(BlockWriter& writer, const PlayerBlocks& blocks);

}  // namespace mrth::tarnwick::test
