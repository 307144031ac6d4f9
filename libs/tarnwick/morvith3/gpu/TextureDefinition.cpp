/*
 * Decodes one material record from a byte buffer into a TextureDefinition, with one function per
 * encoding. Both reset the output and the overrun mark, then read fields strictly in stored order,
 * with flag words deciding which optional blocks are present. No field carries a length or tag, so
 * a skipped or reordered read would misplace everything after it. Both end in Finish, which turns
 * a short record into a logged failure.
 */
#include "tarnwick/morvith3/gpu/TextureDefinition.h"

#include "core/LogManager.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

bool Bit(std::uint32_t word, int bit) {
    return ((word >> bit) & 1u) != 0;
}

// A stored reciprocal; 0 stays 0 rather than becoming infinite.
float Reciprocal(float stored) {
    // The zero test catches -0.0 as well, since it compares equal to 0.
    return stored != 0.0f ? 1.0f / stored : 0.0f;
}

// A stored 100 becomes about 0.00606 texture widths per tick.
float ScrollSpeed(Buffer& buffer) {
    return static_cast<float>(buffer.readShort()) * TextureDefinition::ScrollSpeedUnit;
}

// Shared by both encodings, which announce this block with the same bit, 19. Only the first two
// floats are inverted.
void ReadBlock19(Buffer& buffer, TextureDefinition& out) {
    out.hasBlock19 = true;
    out.block19 = static_cast<std::uint32_t>(buffer.readInt());
    out.block19Floats[0] = Reciprocal(buffer.readFloat());
    out.block19Floats[1] = Reciprocal(buffer.readFloat());
    out.block19Floats[2] = buffer.readFloat();
    out.block19Floats[3] = buffer.readFloat();
}

// The extra byte is present for mode 1 alone; reading it for another mode would take the first
// byte of the next field.
void ReadMode(Buffer& buffer, TextureDefinition& out) {
    out.mode = buffer.readUnsignedByte();
    if (out.mode == 1) out.modeExtra = buffer.readUnsignedByte();
}

// Overrun is sticky, so one check after the whole record is enough: a read
// past the end reads nothing.
bool Finish(Buffer& buffer, TextureDefinition& out, std::uint64_t start, const char* kind) {
    // On failure the mark is cleared so that it does not spoil the next use of the buffer, and the
    // half-filled output is replaced by defaults.
    if (!buffer.hasOverrun()) return true;
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "Material definition (%s) cut short at byte %llu", kind,
                               static_cast<unsigned long long>(start));
    buffer.clearOverrun();
    out = TextureDefinition{};
    return false;
}

}  // namespace

bool TextureDefinition::decode(Buffer& buffer, TextureDefinition& out) {
    out = TextureDefinition{};
    // A mark left by an earlier read would otherwise make Finish reject a complete record.
    buffer.clearOverrun();
    const std::uint64_t start = buffer.position();
    out.encoding = 0;
    out.sizeCode = buffer.readUnsignedByte();
    // Code 1 gives 128 texels. The range test comes before the lookup because the byte may be as
    // large as 255.
    out.size = out.sizeCode >= 0 && static_cast<std::size_t>(out.sizeCode) < SizeTexels.size()
                   ? SizeTexels[static_cast<std::size_t>(out.sizeCode)]
                   : 0;

    out.flagsA = static_cast<std::uint32_t>(buffer.readInt());
    for (int i = 0; i < 5; ++i) out.optionsA[static_cast<std::size_t>(i)] = Bit(out.flagsA, i);
    if (Bit(out.flagsA, 0) || Bit(out.flagsA, 4)) {
        out.hasColour = true;
        out.colour = static_cast<std::uint32_t>(buffer.readInt());
    }
    // Comes down to bit 3 or bit 1: with bit 3 clear, the inequality holds just when bit 1 is set.
    // A flags word of 2 therefore brings this value and also the float read further down.
    if (Bit(out.flagsA, 3) || Bit(out.flagsA, 3) != Bit(out.flagsA, 1)) {
        out.hasSecondValue = true;
        out.secondValue = static_cast<std::uint32_t>(buffer.readInt());
    }

    const int modes = buffer.readUnsignedByte();
    // Two 3-bit fields share the byte: 9 (binary 001001) gives mode 1 on both axes. The top two
    // bits are ignored.
    out.addressModeU = modes & 7;
    out.addressModeV = (modes >> 3) & 7;

    out.flagsB = static_cast<std::uint32_t>(buffer.readInt());
    constexpr std::array<int, 6> BooleanBits{0, 1, 2, 3, 20, 21};
    for (std::size_t i = 0; i < BooleanBits.size(); ++i)
        out.optionsB[i] = Bit(out.flagsB, BooleanBits[i]);
    // The blocks are stored in the order 18, 19, 4 and not by bit number, followed by a float that
    // belongs to flags A.
    if (Bit(out.flagsB, 18)) {
        out.hasBlock18 = true;
        out.block18 = static_cast<std::uint32_t>(buffer.readInt());
    }
    if (Bit(out.flagsB, 19)) ReadBlock19(buffer, out);
    if (Bit(out.flagsB, 4)) {
        out.hasBlock4 = true;
        out.block4Floats[0] = buffer.readFloat();
        out.block4Floats[1] = buffer.readFloat();
    }
    if (Bit(out.flagsA, 1)) {
        out.hasFloatA1 = true;
        out.floatA1 = buffer.readFloat();
    }

    out.enabled = buffer.readUnsignedByte() == 1;
    // A stored 0 becomes -1, the same value as the field's default.
    out.tableIndex = buffer.readUnsignedByte() - 1;
    ReadMode(buffer, out);

    if (Bit(out.flagsB, 11)) {
        out.hasBlock11 = true;
        for (float& value : out.block11Floats) value = buffer.readFloat();
    }

    // Zero, one or two speeds follow, u before v.
    out.scrollAxes = buffer.readUnsignedByte();
    if ((out.scrollAxes & 1) != 0) out.scrollU = ScrollSpeed(buffer);
    if ((out.scrollAxes & 2) != 0) out.scrollV = ScrollSpeed(buffer);

    if (buffer.readUnsignedByte() == 1) {
        out.hasAnimation = true;
        TextureAnimation& animation = out.animation;
        // Going through int8_t restores the sign: a stored 255 becomes -1.
        animation.first = static_cast<std::int8_t>(buffer.readUnsignedByte());
        animation.second = static_cast<std::int8_t>(buffer.readUnsignedByte());
        animation.value = buffer.readUnsignedMedium();
        for (bool& on : animation.switches) on = buffer.readUnsignedByte() == 1;
        for (std::uint8_t& byte : animation.bytes)
            byte = static_cast<std::uint8_t>(buffer.readUnsignedByte());
        animation.last = buffer.readUnsignedShort();
    }
    return Finish(buffer, out, start, "standard");
}

// Fields that this encoding does not store, such as size, enabled and flagsA, keep their defaults.
bool TextureDefinition::decodeExtended(Buffer& buffer, TextureDefinition& out) {
    out = TextureDefinition{};
    buffer.clearOverrun();
    const std::uint64_t start = buffer.position();
    out.encoding = 1;
    out.flagsB = static_cast<std::uint32_t>(buffer.readInt());
    const std::uint32_t flags = out.flagsB;

    // The optional blocks in the order of their bits.
    for (int i = 0; i < 3; ++i) {
        if (!Bit(flags, 5 + i)) continue;
        out.extendedModes[static_cast<std::size_t>(i)] = buffer.readUnsignedByte();
        out.extendedValues[static_cast<std::size_t>(i)] =
            static_cast<std::uint32_t>(buffer.readInt());
    }
    if (Bit(flags, 8)) {
        // Sets the axis bits that the standard encoding stores directly, so scrollAxes reads the
        // same way for both.
        out.scrollAxes |= 1;
        out.scrollU = ScrollSpeed(buffer);
    }
    if (Bit(flags, 9)) {
        out.scrollAxes |= 2;
        out.scrollV = ScrollSpeed(buffer);
    }
    if (Bit(flags, 11)) {
        out.hasBlock11 = true;
        for (float& value : out.block11Floats) value = buffer.readFloat();
    }
    // Entries 0..2 belong to bits 12..14. Bit 15 is a 32-bit value stored between the floats, so
    // entries 3 and 4 resume at bits 16 and 17.
    for (std::size_t i = 0; i < 3; ++i)
        if (Bit(flags, 12 + static_cast<int>(i))) out.extendedFloats[i] = buffer.readFloat();
    if (Bit(flags, 15)) out.extendedValue15 = static_cast<std::uint32_t>(buffer.readInt());
    for (std::size_t i = 3; i < 5; ++i)
        if (Bit(flags, 13 + static_cast<int>(i))) out.extendedFloats[i] = buffer.readFloat();
    if (Bit(flags, 18)) {
        out.hasBlock18 = true;
        out.block18 = static_cast<std::uint32_t>(buffer.readInt());
    }
    if (Bit(flags, 19)) ReadBlock19(buffer, out);

    const int modes = buffer.readUnsignedByte();
    out.addressModeU = modes & 7;
    out.addressModeV = (modes >> 3) & 7;
    out.tableIndex = buffer.readUnsignedByte() - 1;
    // Kept as stored, unlike tableIndex just above, which is lowered by one.
    out.secondTableIndex = buffer.readUnsignedByte();
    ReadMode(buffer, out);
    out.trailer = buffer.readUnsignedShort();
    // The value is dropped, but the byte still has to be consumed: it moves the position to the
    // record's end and lets a record lacking it count as short.
    static_cast<void>(buffer.readUnsignedByte());
    return Finish(buffer, out, start, "extended");
}

}  // namespace mrth::tarnwick
