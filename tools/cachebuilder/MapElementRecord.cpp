/*
 * Serialises one map element as a run of opcodes, each followed by its payload, through a chained
 * record writer. A field goes out when its optional holds a value, so a value of zero is still
 * written and differs from an absent field. The polygon is the one part checked first, as its
 * counts must fit single bytes.
 */
#include "cachebuilder/MapElementRecord.h"

#include <cstdio>
#include <cstdlib>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeMapElement(const MapElementRecord& record) {
    ConfigRecordWriter out;
    if (record.spriteId) out.opcode(1).smartInt(*record.spriteId);
    if (record.altSpriteId) out.opcode(2).smartInt(*record.altSpriteId);
    if (record.name) out.opcode(3).text(*record.name);
    if (record.textColour) out.opcode(4).u24(*record.textColour);
    if (record.altTextColour) out.opcode(5).u24(*record.altTextColour);
    if (record.textSize) out.opcode(6).u8(*record.textSize);
    if (record.flags) out.opcode(7).u8(*record.flags);
    if (record.opcode8Byte) out.opcode(8).u8(*record.opcode8Byte);
    // The slot number picks the opcode, so an empty slot leaves a gap and does not shift later
    // ones: slot 3 is opcode 13 even when slots 0 to 2 are empty.
    for (std::size_t i = 0; i < record.menuActions.size(); ++i) {
        if (record.menuActions[i])
            out.opcode(static_cast<std::uint8_t>(10 + i)).text(*record.menuActions[i]);
    }
    if (record.polygon) {
        const MapElementRecord::Polygon& polygon = *record.polygon;
        // Both counts are stored in one byte. The point bytes have no count of their own and lean
        // on the point count, so a mismatch would shift everything after them; the process is
        // aborted before any of the polygon is written.
        if (polygon.points.size() > 255 || polygon.extras.size() > 255 ||
            polygon.pointBytes.size() != polygon.points.size()) {
            std::fprintf(stderr,
                         "cachebuilder: a polygon holds at most 255 points, one byte each\n");
            std::abort();
        }
        out.opcode(15).u8(static_cast<std::uint32_t>(polygon.points.size()));
        for (const auto& [x, y] : polygon.points)
            out.u16(static_cast<std::uint16_t>(x)).u16(static_cast<std::uint16_t>(y));
        out.i32(polygon.value).u8(static_cast<std::uint32_t>(polygon.extras.size()));
        for (const std::int32_t extra : polygon.extras) out.i32(extra);
        for (const std::uint8_t byte : polygon.pointBytes) out.u8(byte);
    }
    // Inverted: the bare opcode stands for false, and the default of true writes nothing.
    if (!record.opcode16Flag) out.opcode(16);
    if (record.secondaryName) out.opcode(17).text(*record.secondaryName);
    if (record.extraSpriteId) out.opcode(18).smartInt(*record.extraSpriteId);
    if (record.category) out.opcode(19).u16(*record.category);
    if (record.opcode21Value) out.opcode(21).i32(*record.opcode21Value);
    if (record.opcode22Value) out.opcode(22).i32(*record.opcode22Value);
    if (record.opcode23Values) {
        out.opcode(23);
        for (const std::uint8_t value : *record.opcode23Values) out.u8(value);
    }
    if (record.offset) {
        // The cast keeps the bit pattern of a negative offset, so -1 is stored as 0xFFFF.
        out.opcode(24).u16(static_cast<std::uint16_t>(record.offset->first));
        out.u16(static_cast<std::uint16_t>(record.offset->second));
    }
    if (record.fourthSpriteId) out.opcode(25).smartInt(*record.fourthSpriteId);
    if (record.opcode28Value) out.opcode(28).u8(*record.opcode28Value);
    if (record.opcode29Value) out.opcode(29).u8(*record.opcode29Value);
    if (record.opcode30Value) out.opcode(30).u8(*record.opcode30Value);
    return out.finish();
}

}  // namespace mrth::test
