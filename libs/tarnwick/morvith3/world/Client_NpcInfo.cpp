// Server packets 100 and 101, NPC info.
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"

namespace mrth::tarnwick {
namespace {

// The 3-bit facing of an addition indexes this table directly, so its eight entries cover each
// value the packet can hold. Every entry is a multiple of 256, an eighth of the 2048-unit circle
// that directionTo uses.
constexpr std::int32_t npcOrientationTable[8] = {768, 1024, 1280, 512, 1536, 256, 0, 1792};
constexpr std::int32_t NpcSayCycles = 100;
// This is the least that must remain for another addition to be tried, not the size of one. An
// addition takes 46 bits with 5-bit offsets and 52 with 8-bit ones, plus 32 when it carries an
// extra id. Fewer than 28 bits left over are taken as the end of the list even without an end
// marker.
constexpr std::uint64_t MinAdditionBits = 28;
// The build from which the face-coordinate block is kept as a tile.
constexpr std::int32_t FaceCoordBuild = 212;

// Sign-extends a two's complement field of 8 bits when large, else of 5. With 5 bits, 15 stays 15,
// 16 becomes -16 and 31 becomes -1; with 8 bits, 200 becomes -56. The value must already fit the
// field, since higher bits are not masked off.
std::int32_t signedField(std::uint32_t value, bool large) {
    const auto v = static_cast<std::int32_t>(value);
    if (large) return v > 127 ? v - 256 : v;
    return v > 15 ? v - 32 : v;
}

std::int32_t npcSequenceId(std::int32_t value) {
    return value == 0xFFFF ? -1 : value;
}

// Model override lists: ids, recolours and retextures as the block's
// variant encodes them.
enum class OverrideVariant { A, B };

}  // namespace

// The arguments to atan2 are swapped from the usual order, so angle 0 lies along positive dy and
// positive dx gives a quarter turn. Half a circle is 1024 units, and the mask folds negative
// angles into 0..2047: (1, 0) gives 512, while (-1, 0) gives -512, which becomes 1536.
std::int32_t Client::directionTo(std::int32_t dx, std::int32_t dy) {
    const double angle = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
    return static_cast<std::int32_t>(std::lround(angle * 1024.0 / std::numbers::pi)) & 2047;
}

// Reads one packet in its fixed order: a bit-packed part with the moves of known NPCs and then the
// additions, followed by byte-aligned update blocks. The first two stages fill m_npcUpdateIndices,
// which tells the third whose blocks follow. A refused stage skips the later reads, but the
// removals already queued are still carried out. Returns false if any stage refused the packet.
bool Client::readNpcInfo(Buffer& packet, bool large) {
    m_entityPacketRefused = false;
    m_npcRemovalIndices.clear();
    m_npcUpdateIndices.clear();
    packet.beginBitAccess();
    readNpcMovement(packet);
    if (!m_entityPacketRefused) readNewNpcs(packet, large);
    packet.endBitAccess();
    if (!m_entityPacketRefused) readNpcUpdateBlocks(packet);
    // Removal waits until everything is read, because an NPC dropped by the movement part can be
    // added again by the same packet. Such an NPC carries the current cycle in m_lastUpdateCycle
    // and so survives here. Slots that are already empty are skipped.
    for (const std::int32_t index : m_npcRemovalIndices) {
        const auto& npc = m_npcs[static_cast<std::size_t>(index)];
        if (npc && npc->m_lastUpdateCycle != m_cycleCount) removeNpc(index);
    }
    return !m_entityPacketRefused;
}

// Walks the known NPCs in the order of m_npcIndices, which must match the order the sender used
// because no ids are sent here. The list is rebuilt on the way, so an NPC that is not kept falls
// out of it.
void Client::readNpcMovement(Buffer& packet) {
    const auto count = static_cast<std::size_t>(packet.readBits(8));
    if (packet.hasOverrun()) {
        m_entityPacketRefused = true;
        return;
    }
    // The count covers a prefix of the list, and everything after it has gone. With five NPCs
    // listed and a count of 3, entries 3 and 4 are queued for removal.
    for (std::size_t i = count; i < m_npcIndices.size(); ++i) {
        m_npcRemovalIndices.push_back(m_npcIndices[i]);
    }
    if (count > m_npcIndices.size()) return;
    // The old order is copied first because keep() refills m_npcIndices while the loop is still
    // reading from it.
    m_npcScratch.assign(m_npcIndices.begin(),
                        m_npcIndices.begin() + static_cast<std::ptrdiff_t>(count));
    m_npcIndices.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t index = m_npcScratch[i];
        const std::shared_ptr<Npc> npc = m_npcs[static_cast<std::size_t>(index)];
        if (m_entityPacketRefused || !npc) {
            // Refused part-way: what was not read stays listed as it was.
            if (npc) m_npcIndices.push_back(index);
            continue;
        }
        // Relisting and stamping belong together: the stamp is what stops the removal loop of
        // readNpcInfo from taking an NPC that is still listed.
        const auto keep = [&] {
            m_npcIndices.push_back(index);
            npc->m_lastUpdateCycle = m_cycleCount;
        };
        if (packet.readBits(1) == 0) {
            keep();
        } else {
            // Kind 0 means no movement but an update block, 1 is one walking step, 2 is a run or a
            // slow step, and 3 is removal. Kind 3 does not call keep(), so the NPC is neither
            // relisted nor stamped.
            const std::uint32_t kind = packet.readBits(2);
            if (kind == 0) {
                keep();
                m_npcUpdateIndices.push_back(index);
            } else if (kind == 3) {
                m_npcRemovalIndices.push_back(index);
            } else {
                keep();
                // Each step is a 3-bit direction. For kind 2 a further bit comes first: 1
                // announces two running steps, added in the order they are read, and 0 a single
                // slow one.
                if (kind == 1) {
                    npc->addPathStepInDirection(static_cast<std::int32_t>(packet.readBits(3)),
                                                Actor::SpeedWalk);
                } else if (packet.readBits(1) == 1) {
                    npc->addPathStepInDirection(static_cast<std::int32_t>(packet.readBits(3)),
                                                Actor::SpeedRun);
                    npc->addPathStepInDirection(static_cast<std::int32_t>(packet.readBits(3)),
                                                Actor::SpeedRun);
                } else {
                    npc->addPathStepInDirection(static_cast<std::int32_t>(packet.readBits(3)),
                                                Actor::SpeedSlow);
                }
                // This bit follows the directions and is read for kinds 1 and 2. Kind 0 has no
                // such bit, since it stands for an update block by itself.
                if (packet.readBits(1) == 1) m_npcUpdateIndices.push_back(index);
                // A direction read past the end of the packet must not set off the trigger.
                if (!packet.hasOverrun()) runNpcTrigger(EntityServices::TriggerNpcMoved, *npc);
            }
        }
        // The loop goes on after an overrun, so that its refused branch can put the remaining NPCs
        // back on the list.
        if (packet.hasOverrun()) m_entityPacketRefused = true;
    }
}

// Reads additions until index 0xFFFF or until too few bits remain. The fields must be read in
// exactly this order; note that dy comes well before dx.
void Client::readNewNpcs(Buffer& packet, bool large) {
    // Offsets are in tiles and signed: 5 bits reach from -16 to 15 and 8 bits from -128 to 127.
    const int deltaBits = large ? 8 : 5;
    while (packet.bitsRemaining() >= MinAdditionBits) {
        const std::uint32_t index = packet.readBits(16);
        if (index == 0xFFFF) break;
        const bool update = packet.readBits(1) == 1;
        const auto typeId = static_cast<std::int32_t>(packet.readBits(14));
        const std::int32_t dy = signedField(packet.readBits(deltaBits), large);
        const bool teleport = packet.readBits(1) == 1;
        // The 32 extra bits are present only when the flag before them is set; otherwise the id is
        // 0.
        const std::int32_t extraId =
            packet.readBits(1) == 1 ? static_cast<std::int32_t>(packet.readBits(32)) : 0;
        const std::int32_t dx = signedField(packet.readBits(deltaBits), large);
        const std::uint32_t facing = packet.readBits(3);
        // Additions are placed from the local player's tile: without one
        // there is nothing to place them by.
        if (packet.hasOverrun() || !m_localPlayerHandle ||
            m_npcIndices.size() >= static_cast<std::size_t>(MaxNpcs) ||
            m_npcUpdateIndices.size() >= static_cast<std::size_t>(MaxNpcs)) {
            m_entityPacketRefused = true;
            return;
        }
        auto& slot = m_npcs[index];
        // An occupied slot is reused. This happens when the movement part dropped the NPC earlier
        // in the same packet, as the object stays in its slot until readNpcInfo has finished
        // reading.
        const bool isNew = slot == nullptr;
        if (isNew) slot = std::make_shared<Npc>(static_cast<std::int32_t>(index));
        const std::shared_ptr<Npc> npc = slot;
        m_npcIndices.push_back(static_cast<std::int32_t>(index));
        npc->m_lastUpdateCycle = m_cycleCount;
        if (update) m_npcUpdateIndices.push_back(static_cast<std::int32_t>(index));
        npc->m_type = getNpcType(typeId);
        npc->m_extraId = extraId;
        // A new NPC faces its direction at once, with no turn to play. A reused one keeps the
        // orientation it had, and the facing bits are ignored.
        if (isNew) {
            npc->m_orientation = npcOrientationTable[facing];
            npc->m_targetOrientation = npcOrientationTable[facing];
        }
        npc->copyTypeAnimations();
        // An NPC with turn speed 0 stands at orientation 0, which overrides the table value given
        // to a new one just above.
        if (npc->m_turnSpeed == 0) npc->m_orientation = 0;
        // The place is relative to the first path tile of the local player: with that at x 50, a
        // dx of -3 puts the NPC at 47.
        npc->addPathStep(m_localPlayerHandle->m_pathX[0] + dx, m_localPlayerHandle->m_pathY[0] + dy,
                         teleport);
        // Both triggers run after the type and the position are set. A new NPC gets the added
        // trigger before the moved one, and a reused NPC gets the moved one alone.
        if (isNew) {
            m_entityServices->applyHighlightToNpc(*npc);
            runNpcTrigger(EntityServices::TriggerNpcAdded, *npc);
        }
        runNpcTrigger(EntityServices::TriggerNpcMoved, *npc);
    }
}

// The blocks carry neither an index nor a length. They are matched to NPCs by the order of
// m_npcUpdateIndices alone, so each block must be consumed to its exact end or every later one is
// misread.
void Client::readNpcUpdateBlocks(Buffer& packet) {
    for (const std::int32_t index : m_npcUpdateIndices) {
        std::int32_t mask = packet.readUnsignedByte();
        // The mask grows by a byte at a time, each announced by a bit of the part before it. Bytes
        // 0x09, 0x10 and 0x02 give 0x09, then 0x1009 because of bit 0x8, then 0x21009 because of
        // bit 0x1000.
        if (mask & 0x8) mask += packet.readUnsignedByte() << 8;
        if (mask & 0x1000) mask += packet.readUnsignedByte() << 16;
        const std::shared_ptr<Npc> npc = m_npcs[static_cast<std::size_t>(index)];
        // Without an NPC the block cannot be skipped, since its length is known only by reading
        // it. The rest of the packet is refused, while blocks already applied stay applied.
        if (!npc || packet.hasOverrun()) {
            m_entityPacketRefused = true;
            return;
        }
        readNpcUpdateBlock(packet, *npc, mask);
        if (m_entityPacketRefused || packet.hasOverrun()) {
            m_entityPacketRefused = true;
            return;
        }
    }
}

namespace {

// Both variants hold the same lists, but differ in the byte order of their values and in which
// override of the NPC they set. Everything is read into local lists and handed over only after the
// overrun check, so a short block leaves the present override alone. False makes the caller refuse
// the packet.
bool readModelOverride(Buffer& packet, Npc& npc, OverrideVariant variant) {
    const bool a = variant == OverrideVariant::A;
    const std::int32_t kind = a ? 0 : 1;
    const std::int32_t flags = a ? packet.readUnsignedByte() : packet.readUnsignedByteNeg();
    // Clearing ends the block: no lists follow this flag, and the other flag bits are not looked
    // at.
    if (flags & 1) {
        npc.clearModelOverride(kind);
        return !packet.hasOverrun();
    }
    std::vector<std::int32_t> modelIds;
    std::vector<std::uint16_t> recolourTo;
    std::vector<std::uint16_t> retextureTo;
    if (flags & 2) {
        const std::int32_t count = packet.readUnsignedByte128Minus();
        // Each id takes two bytes, so a count of 10 needs 20 bytes left. Testing this first keeps
        // a count the packet cannot back from sizing the list.
        if (static_cast<std::uint64_t>(count) * 2 > packet.remaining()) return false;
        modelIds.resize(static_cast<std::size_t>(count));
        for (std::int32_t& id : modelIds) {
            const std::int32_t value =
                a ? packet.readUnsignedShortLE() : packet.readUnsignedShortAdd128();
            id = value == 0xFFFF ? -1 : value;
        }
    }
    if (flags & 4) {
        // No count is sent for colours or textures; their number is that of the NPC's current
        // type. The result therefore depends on which type is set when this runs, and an NPC
        // without a type reads none.
        const std::size_t count = npc.m_type ? npc.m_type->m_recolourTo.size() : 0;
        if (count * 2 > packet.remaining()) return false;
        recolourTo.resize(count);
        for (std::uint16_t& colour : recolourTo) {
            colour = static_cast<std::uint16_t>(a ? packet.readUnsignedShort()
                                                  : packet.readUnsignedShortLEAdd128());
        }
    }
    if (flags & 8) {
        const std::size_t count = npc.m_type ? npc.m_type->m_retextureTo.size() : 0;
        if (count * 2 > packet.remaining()) return false;
        retextureTo.resize(count);
        for (std::uint16_t& texture : retextureTo) {
            texture = static_cast<std::uint16_t>(a ? packet.readUnsignedShortLE()
                                                   : packet.readUnsignedShortAdd128());
        }
    }
    if (packet.hasOverrun()) return false;
    // A list whose flag was not set is passed on empty.
    npc.setModelOverride(kind, std::move(modelIds), std::move(recolourTo), std::move(retextureTo));
    return true;
}

// Sets all fifteen movement sequences at once. A set flag bit takes the sequence from the packet
// and a clear one takes the type's own, or -1 without a type, so overrides from an earlier block
// do not carry over.
void readMovementSequences(Buffer& packet, Npc& npc) {
    const std::int32_t flags = packet.readIntIME();
    const NpcType* type = npc.m_type.get();
    // The read is passed as a callable so that it runs only when its bit is set. Passing a value
    // already read would consume two bytes for every absent sequence.
    const auto pick = [&](std::int32_t bit, std::int32_t fromType, auto read) {
        return (flags & (1 << bit)) != 0 ? read() : (type ? fromType : -1);
    };
    const auto shortA = [&] { return packet.readUnsignedShortAdd128(); };
    const auto shortLEA = [&] { return packet.readUnsignedShortLEAdd128(); };
    const auto shortLE = [&] { return packet.readUnsignedShortLE(); };
    const auto shortBE = [&] { return packet.readUnsignedShort(); };
    // The type's lists are copied, with -1 throughout when there is no type, so the indexing below
    // needs no further null test.
    const std::array<std::int32_t, 2> turn = type ? type->m_turnSequences : std::array{-1, -1};
    const std::array<std::int32_t, 4> walk =
        type ? type->m_walkSequences : std::array{-1, -1, -1, -1};
    const std::array<std::int32_t, 4> run =
        type ? type->m_runSequences : std::array{-1, -1, -1, -1};
    const std::array<std::int32_t, 4> crawl =
        type ? type->m_altSequences : std::array{-1, -1, -1, -1};
    const std::int32_t stand = type ? type->m_standSequence : -1;
    // From here on the order of the statements is the order of the values in the packet, and each
    // has its own byte encoding. Neither can be changed for tidiness.
    npc.m_turnLeftAnim = pick(0, turn[0], shortA);
    npc.m_turnRightAnim = pick(1, turn[1], shortLEA);
    npc.m_walkAnim = pick(2, walk[0], shortLE);
    npc.m_walkBackAnim = pick(3, walk[1], shortBE);
    npc.m_walkLeftAnim = pick(4, walk[2], shortLEA);
    npc.m_walkRightAnim = pick(5, walk[3], shortLEA);
    npc.m_runAnim = pick(6, run[0], shortLE);
    npc.m_runBackAnim = pick(7, run[1], shortA);
    npc.m_runLeftAnim = pick(8, run[2], shortLE);
    npc.m_runRightAnim = pick(9, run[3], shortLE);
    npc.m_crawlAnim = pick(10, crawl[0], shortLE);
    npc.m_crawlBackAnim = pick(11, crawl[1], shortLE);
    npc.m_crawlLeftAnim = pick(12, crawl[2], shortLEA);
    npc.m_crawlRightAnim = pick(13, crawl[3], shortA);
    npc.m_standAnim = pick(14, stand, shortBE);
}

}  // namespace

// The sections follow in the order tested here, which is not the order of the mask bits. Moving
// one breaks the reading of every block that has it together with a section it was moved across.
void Client::readNpcUpdateBlock(Buffer& packet, Npc& npc, std::int32_t mask) {
    const std::int32_t cycle = m_cycleCount;
    if (mask & 0x10) {
        const std::int32_t id = npcSequenceId(packet.readUnsignedShortAdd128());
        const std::int32_t delay = packet.readUnsignedByteNeg();
        if (!packet.hasOverrun()) npc.setSequence(id, delay);
    }
    if (mask & 0x20000) {
        const std::int32_t flags = packet.readUnsignedByte();
        std::array<std::int32_t, NpcHeadIconOverrides::Slots> groups{};
        std::array<std::int32_t, NpcHeadIconOverrides::Slots> indices{};
        for (std::size_t slot = 0; slot < groups.size(); ++slot) {
            // Only slots with their bit set have data. The others become -1, so each block
            // replaces the whole set of icons. An index is sent one higher than its value, which
            // lets 0 stand for -1.
            if (flags & (1 << slot)) {
                groups[slot] = packet.readSmartInt();
                indices[slot] = static_cast<std::int16_t>(packet.readUnsignedSmart() - 1);
            } else {
                groups[slot] = -1;
                indices[slot] = -1;
            }
        }
        if (!packet.hasOverrun()) npc.setHeadIcons(groups, indices);
    }
    if (mask & 0x2000)
        npc.m_optionMask = static_cast<std::uint8_t>(packet.readUnsignedByteAdd128());
    if (mask & 0x4) {
        const std::int32_t low = packet.readUnsignedShortLE();
        const std::int32_t high = packet.readUnsignedByte128Minus();
        // The index has 24 bits, sent as a low short and a high byte: low 5 and high 1 give 65541.
        npc.m_interactingIndex = interactingFromPacket(low + (high << 16));
    }
    if (mask & 0x10000) readMovementSequences(packet, npc);
    if (mask & 0x20) {
        // The id is read in a statement of its own because the order in which call arguments are
        // evaluated is not fixed, and it must leave the packet before the int.
        const std::int32_t id = packet.readUnsignedShortAdd128();
        npc.startSpotAnimation(id, packet.readInt(), cycle);
    }
    if (mask & 0x1) readHitsplatsAndBars(packet, npc, true);
    if (mask & 0x8000) {
        // The packet gives both times as distances from now; adding the cycle makes them points on
        // the client's own counter.
        npc.m_colourOverrideStartCycle = packet.readUnsignedShortAdd128() + cycle;
        npc.m_colourOverrideEndCycle = packet.readUnsignedShort() + cycle;
        npc.m_colourOverrideHue = static_cast<std::uint8_t>(packet.readUnsignedByte());
        npc.m_colourOverrideSaturation = static_cast<std::uint8_t>(packet.readUnsignedByteNeg());
        npc.m_colourOverrideLightness = static_cast<std::uint8_t>(packet.readUnsignedByteNeg());
        npc.m_colourOverrideAmount = static_cast<std::uint8_t>(packet.readUnsignedByte());
    }
    if (mask & 0x200) npc.m_combatLevelOverride = packet.readInt();
    // This variant is read before the type change of mask 0x40 further down, so its colour and
    // texture counts come from the type the NPC had before this block.
    if ((mask & 0x800) &&
        !readModelOverride(packet, npc, OverrideVariant::A)) {
        m_entityPacketRefused = true;
        return;
    }
    if (mask & 0x100) npc.m_nameOverride = packet.readString();
    if (mask & 0x2) {
        npc.m_overheadText = packet.readString();
        // Overhead colours and effects take their age as 150 minus the cycles left, so a text set
        // here starts at age 50.
        npc.m_overheadCycles = NpcSayCycles;
    }
    if (mask & 0x400) {
        // The casts make the offsets signed, so a byte of 0xFE is a step of -2 tiles.
        const auto startDx = static_cast<std::int8_t>(packet.readUnsignedByte128Minus());
        const auto startDy = static_cast<std::int8_t>(packet.readUnsignedByteNeg());
        const auto endDx = static_cast<std::int8_t>(packet.readUnsignedByte());
        const auto endDy = static_cast<std::int8_t>(packet.readUnsignedByte128Minus());
        npc.m_forceMoveStartX = npc.m_pathX[0] + startDx;
        npc.m_forceMoveStartY = npc.m_pathY[0] + startDy;
        npc.m_forceMoveEndX = npc.m_pathX[0] + endDx;
        npc.m_forceMoveEndY = npc.m_pathY[0] + endDy;
        npc.m_forceMoveStartCycle = packet.readUnsignedShortLE() + cycle;
        npc.m_forceMoveEndCycle = packet.readUnsignedShortLE() + cycle;
        npc.m_forceMoveDirection = packet.readUnsignedShortLE();
        // A single path entry remains, the one the four positions above were measured from.
        npc.m_pathLength = 1;
        npc.m_sequenceStepsPending = 0;
        if (!packet.hasOverrun()) runNpcTrigger(EntityServices::TriggerNpcMoved, npc);
    }
    if (mask & 0x40) {
        const std::int32_t typeId = packet.readUnsignedShort();
        if (!packet.hasOverrun()) {
            // The animations are copied again because they belong to the type. From here on the
            // new type is in force, so the second model override below takes its counts from it.
            npc.m_type = getNpcType(typeId);
            npc.copyTypeAnimations();
            npc.clearHeadIconOverride();
        }
    }
    if (mask & 0x80) {
        const std::int32_t x = packet.readUnsignedShortLEAdd128();
        const std::int32_t y = packet.readUnsignedShortLEAdd128();
        npc.m_faceInstantly = packet.readUnsignedByte() != 0;
        // From this build on the tile itself is stored. Before it, the direction is worked out at
        // once from where the NPC stands now.
        if (m_gameBuild >= FaceCoordBuild) {
            npc.m_faceCoord = Coord(0, x, y);
        } else {
            // The coordinates count half tiles of 64 fine units, hence the doubled region base. A
            // value 101 above that base is 101 * 64 = 6464, the centre of local tile 50 (50 * 128
            // + 64).
            const std::int32_t dx = npc.m_fineX - (x - 2 * m_regionBaseX) * 64;
            const std::int32_t dy = npc.m_fineY - (y - 2 * m_regionBaseY) * 64;
            // A target at the NPC's own position has no direction, so the last one is kept. The
            // differences run from the target to the NPC, not the other way round.
            if (dx != 0 || dy != 0) npc.m_faceDirection = directionTo(dx, dy) & 0x7FF;
        }
    }
    if ((mask & 0x4000) &&
        !readModelOverride(packet, npc, OverrideVariant::B)) {
        m_entityPacketRefused = true;
    }
}

}  // namespace mrth::tarnwick
