/*
 * Encodes material records in two layouts, chosen by the record's first byte, and supplies sample
 * records that exercise them. Flag words are written ahead of the blocks they announce, so a
 * reader knows from the bits already read which blocks follow. The small helpers are shared by
 * both layouts, while the order of the blocks belongs to each layout and must not be changed in
 * one to suit the other. The converted form is written field by field without going through a
 * record.
 */
#include "cachebuilder/MaterialRecordWriter.h"

#include <bit>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

bool On(std::uint32_t word, int bit) {
    return ((word >> bit) & 1u) != 0;
}

// Stores the IEEE bit pattern unchanged, so 1.0 goes out as the word 0x3F800000.
void Float(ByteWriter& out, float value) {
    out.u32(std::bit_cast<std::uint32_t>(value));
}

// The first two floats are stored as reciprocals, so 2.0 is written as 0.5 and 0.25 as 4.0. They
// must be non-zero whenever bit 19 is set, since a zero would be stored as infinity.
void Block19(ByteWriter& out, const MaterialRecord& record) {
    out.u32(record.block19);
    Float(out, 1.0f / record.block19Floats[0]);
    Float(out, 1.0f / record.block19Floats[1]);
    Float(out, record.block19Floats[2]);
    Float(out, record.block19Floats[3]);
}

// The extra byte exists for mode 1 alone; for other modes modeExtra is ignored.
void Mode(ByteWriter& out, const MaterialRecord& record) {
    out.u8(record.mode);
    if (record.mode == 1) out.u8(record.modeExtra);
}

void Standard(ByteWriter& out, const MaterialRecord& record) {
    out.u8(record.sizeCode);
    const std::uint32_t a = record.flagsA;
    out.u32(a);
    // Either bit brings the colour, and it is written once when both are set.
    if (On(a, 0) || On(a, 4)) out.u32(record.colour);
    // This comes down to bit 3 or bit 1 being set: the second half adds the case of bit 1 without
    // bit 3.
    if (On(a, 3) || On(a, 3) != On(a, 1)) out.u32(record.secondValue);
    out.u8(record.addressModes);
    const std::uint32_t b = record.flags;
    out.u32(b);
    if (On(b, 18)) out.u32(record.block18);
    if (On(b, 19)) Block19(out, record);
    if (On(b, 4)) {
        Float(out, record.block4Floats[0]);
        Float(out, record.block4Floats[1]);
    }
    // Announced by the first flag word, yet placed after the blocks of the second one.
    if (On(a, 1)) Float(out, record.floatA1);
    out.u8(record.enabled);
    out.u8(record.tableIndex);
    Mode(out, record);
    if (On(b, 11))
        for (const float value : record.block11Floats) Float(out, value);
    out.u8(record.scrollAxes);
    // Bit 0 brings the U speed and bit 1 the V speed, so a value of 3 writes both, U first.
    if ((record.scrollAxes & 1) != 0) out.u16(static_cast<std::uint16_t>(record.scrollU));
    if ((record.scrollAxes & 2) != 0) out.u16(static_cast<std::uint16_t>(record.scrollV));
    out.u8(record.animated ? 1 : 0);
    if (record.animated) {
        const MaterialAnimation& animation = record.animation;
        out.u8(static_cast<std::uint8_t>(animation.first));
        out.u8(static_cast<std::uint8_t>(animation.second));
        // The 24-bit value is split into its top byte and its low 16 bits: 0x123456 goes out as
        // 0x12 and then 0x3456.
        out.u8(animation.value >> 16);
        out.u16(animation.value);
        for (const std::uint8_t byte : animation.bytes) out.u8(byte);
        out.u16(animation.last);
    }
}

void Extended(ByteWriter& out, const MaterialRecord& record) {
    const std::uint32_t f = record.flags;
    out.u32(f);
    // Bits 5, 6 and 7 each bring a mode byte and a value together; an unset bit skips its pair and
    // leaves the other indexes as they are.
    for (int i = 0; i < 3; ++i) {
        if (!On(f, 5 + i)) continue;
        out.u8(record.extendedModes[static_cast<std::size_t>(i)]);
        out.u32(record.extendedValues[static_cast<std::size_t>(i)]);
    }
    // In this layout the flag word decides on the scroll speeds, and scrollAxes and animated are
    // not consulted.
    if (On(f, 8)) out.u16(static_cast<std::uint16_t>(record.scrollU));
    if (On(f, 9)) out.u16(static_cast<std::uint16_t>(record.scrollV));
    if (On(f, 11))
        for (const float value : record.block11Floats) Float(out, value);
    for (std::size_t i = 0; i < 3; ++i)
        if (On(f, 12 + static_cast<int>(i))) Float(out, record.extendedFloats[i]);
    if (On(f, 15)) out.u32(record.extendedValue15);
    // The last two floats belong to bits 16 and 17, hence 13 + i for i of 3 and 4. The loop is
    // split so that the value of bit 15 lands between them and the first three, which keeps the
    // blocks in bit order.
    for (std::size_t i = 3; i < 5; ++i)
        if (On(f, 13 + static_cast<int>(i))) Float(out, record.extendedFloats[i]);
    if (On(f, 18)) out.u32(record.block18);
    if (On(f, 19)) Block19(out, record);
    out.u8(record.addressModes);
    out.u8(record.tableIndex);
    out.u8(record.secondTableIndex);
    Mode(out, record);
    out.u16(record.trailer);
    out.u8(0);
}

}  // namespace

// Any non-zero encoding takes the extended layout, and the byte itself is stored as given.
std::vector<std::uint8_t> EncodeMaterialRecord(const MaterialRecord& record) {
    ByteWriter out;
    out.u8(record.encoding);
    if (record.encoding == 0)
        Standard(out, record);
    else
        Extended(out, record);
    return out.take();
}

std::vector<std::uint8_t> EncodeConvertedMaterial(std::uint16_t colour, std::uint8_t direction,
                                                  std::uint8_t speed) {
    ByteWriter out;
    out.u8(0);
    out.u8(1);
    out.u8(0);
    // The word tells whether a colour follows; for 0xFFFF the four colour bytes are left out
    // altogether.
    out.u32(colour != 0xFFFF ? 1 : 0);
    if (colour != 0xFFFF) out.u32(colour);
    out.u8(9);
    out.u32(12);
    out.u8(0);
    out.u8(1);
    out.u8(0);
    // Directions 1 and 3 give 2, directions 2 and 4 give 1. Directions 1 and 2 also negate the
    // speed, so direction 1 at speed 5 writes 2 and then 0xFFFB.
    out.u8(direction == 1 || direction == 3 ? 2 : direction == 2 || direction == 4 ? 1 : 0);
    const int signedSpeed = direction == 1 || direction == 2 ? -speed : speed;
    out.u16(static_cast<std::uint16_t>(signedSpeed));
    out.u8(0);
    return out.take();
}

std::vector<MaterialRecord> SampleMaterialRecords() {
    MaterialRecord plain;

    MaterialRecord standard;
    standard.sizeCode = 3;
    standard.flagsA = 0x1F;  // every option: colour, second value and the A1 float
    standard.colour = 0x80FF4020;
    standard.secondValue = 0x01020304;
    standard.addressModes = 2 | 5 << 3;
    // Bits 4, 11, 18 and 19 bring blocks; the remaining bits set here add no bytes.
    standard.flags = 0x0F | 1u << 4 | 1u << 11 | 1u << 18 | 1u << 19 | 1u << 20 | 1u << 21;
    standard.block18 = 0xDEADBEEF;
    standard.block19 = 77;
    standard.block19Floats = {2.0f, 0.25f, -1.5f, 8.0f};
    standard.block4Floats = {0.5f, 3.0f};
    standard.floatA1 = 0.75f;
    standard.tableIndex = 6;
    standard.mode = 1;
    standard.modeExtra = 42;
    standard.block11Floats = {1.0f, 2.0f, 4.0f};
    standard.scrollAxes = 3;
    standard.scrollU = 1000;
    standard.scrollV = -2000;
    standard.animated = true;
    standard.animation = {-3, 5, 0x123456, {1, 0, 1, 200, 7}, 0xBEEF};

    MaterialRecord secondOnly = plain;  // bit 1 without bit 3 brings the second value
    secondOnly.flagsA = 1u << 1;
    secondOnly.secondValue = 99;
    secondOnly.floatA1 = -2.0f;
    secondOnly.sizeCode = 7;

    MaterialRecord extended;
    extended.encoding = 1;
    // 0x3F800 covers bits 11 to 17, so together with the others this sets each bit that brings a
    // block in the extended layout.
    extended.flags = 0xE0 | 1u << 8 | 1u << 9 | 0x3F800 | 1u << 18 | 1u << 19;
    extended.extendedModes = {1, 2, 3};
    extended.extendedValues = {10, 20, 30};
    extended.scrollU = -500;
    extended.scrollV = 250;
    extended.block11Floats = {0.5f, 0.25f, 0.125f};
    extended.extendedFloats = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
    extended.extendedValue15 = 0xCAFEF00D;
    extended.block18 = 18;
    extended.block19 = 19;
    extended.block19Floats = {4.0f, 0.5f, 6.0f, 7.0f};
    extended.addressModes = 7 | 7 << 3;
    extended.tableIndex = 0;
    extended.secondTableIndex = 9;
    extended.mode = 1;
    extended.modeExtra = 3;
    extended.trailer = 0x4321;

    // With no flags set, only the fixed fields remain, 12 bytes in all. Encoding 2 shows that the
    // extended branch is not tied to the value 1.
    MaterialRecord extendedPlain;
    extendedPlain.encoding = 2;
    return {plain, standard, secondOnly, extended, extendedPlain};
}

}  // namespace mrth::test
