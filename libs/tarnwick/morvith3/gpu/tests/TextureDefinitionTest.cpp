// Texture definition conversion, both material decoders over the writer's
// records, and the pixel provider.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/MaterialRecordWriter.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "tarnwick/morvith3/gpu/TextureDefinitionProvider.h"
#include "tarnwick/morvith3/gpu/TexturePixelProvider.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using test::MaterialRecord;

// A texture record whose fields fall where the conversion reads colour,
// direction and speed: the first layer's sprite id and the top bytes of its
// colour word.
std::vector<std::uint8_t> SourceRecord(std::uint16_t colour, std::uint8_t direction,
                                       std::uint8_t speed) {
    // The average colour 0x5555 turns up in neither of the converted records written out below, so
    // a conversion that took it in place of the sprite id would fail the byte comparison.
    test::TextureRecord record;
    record.averageColour = 0x5555;
    record.spriteIds = {colour};
    // Direction fills bits 24 to 31 and speed bits 16 to 23: direction 1 and speed 5 give
    // 0x01050000. The casts come before the shifts because a byte promotes to signed int, where a
    // large direction shifted by 24 would not fit.
    record.layerColours = {static_cast<std::uint32_t>(direction) << 24 |
                           static_cast<std::uint32_t>(speed) << 16};
    return test::EncodeTextureRecord(record);
}

// Wraps raw source records in an in-memory archive for the provider to load. A record's position
// in the list becomes its file number, and that is the texture id the tests then ask the provider
// for.
struct TextureArchive {
    explicit TextureArchive(const std::vector<std::vector<std::uint8_t>>& files)
        : memory(Files(files), 9, {}) {}
    static std::vector<test::ConfigFile> Files(
        const std::vector<std::vector<std::uint8_t>>& files) {
        std::vector<test::ConfigFile> out;
        for (std::size_t i = 0; i < files.size(); ++i)
            out.push_back({0, static_cast<std::int32_t>(i), files[i]});
        return out;
    }
    test::InMemoryArchive memory;
};

// Copies from the start of the buffer to its readable end, whatever the read position is. The
// braces pick the vector's iterator-range constructor, because pointers do not convert to byte
// elements.
std::vector<std::uint8_t> RecordBytes(const Buffer& record) {
    return {record.data(), record.data() + record.readableEnd()};
}

// Runs a record through the decoder its first byte names: 0 for the standard one, anything else
// for the extended one. Decoding starts at position 1 because that byte is already used here. The
// record needs at least one byte, as at(0) throws on an empty vector.
bool DecodeBytes(const std::vector<std::uint8_t>& bytes, TextureDefinition& out) {
    Buffer buffer(bytes.size());
    buffer.appendBytes(bytes.data(), bytes.size());
    buffer.setPosition(1);
    return bytes.at(0) == 0 ? TextureDefinition::decode(buffer, out)
                            : TextureDefinition::decodeExtended(buffer, out);
}

// Loads ten records, two colours by five directions, so id / 5 gives the colour and id % 5 the
// direction. Id 6, for example, is colour 0x1234 with direction 1. The loop below relies on this
// order to work out what each id should hold.
TEST(TextureDefinitionProviderTest, ConvertsEveryDirectionOfBothColourForms) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const std::uint16_t colour : {std::uint16_t{0xFFFF}, std::uint16_t{0x1234}})
        for (std::uint8_t direction = 0; direction <= 4; ++direction)
            files.push_back(SourceRecord(colour, direction, 5));
    TextureArchive archive(files);
    TextureDefinitionProvider provider;
    provider.loadAll(archive.memory.archive());
    ASSERT_TRUE(provider.isReady());
    ASSERT_EQ(provider.count(), 10);

    // Indexed by direction, for a source speed of 5. Directions 1 and 3 share axes value 2 and
    // differ in sign, as do 2 and 4 with axes value 1. Direction 0 has no axis, yet its speed is
    // still stored as 5.
    constexpr std::int32_t Axes[] = {0, 2, 1, 2, 1};
    constexpr std::int32_t Speeds[] = {5, -5, -5, 5, 5};
    for (std::int32_t id = 0; id < 10; ++id) {
        SCOPED_TRACE(id);
        const auto colour = static_cast<std::uint16_t>(id < 5 ? 0xFFFF : 0x1234);
        const auto direction = static_cast<std::uint8_t>(id % 5);
        ASSERT_NE(provider.record(id), nullptr);
        EXPECT_EQ(RecordBytes(*provider.record(id)),
                  test::EncodeConvertedMaterial(colour, direction, 5));
        // The scroll axes byte and the signed speed sit after the fixed fields.
        const std::vector<std::uint8_t> bytes = RecordBytes(*provider.record(id));
        // Colour 0xFFFF is the form without a colour. Any other colour adds four bytes, here 0, 0,
        // 0x12, 0x34 at offsets 7 to 10, which moves the axes byte from 15 to 19.
        const std::size_t axes = colour == 0xFFFF ? 15 : 19;
        EXPECT_EQ(bytes[axes], Axes[direction]);
        // The speed is big-endian, and the cast restores its sign: 0xFF, 0xFB joins to 65531,
        // which becomes -5 as a 16-bit value.
        EXPECT_EQ(static_cast<std::int16_t>(bytes[axes + 1] << 8 | bytes[axes + 2]),
                  Speeds[direction]);
    }
    // The exact bytes of one record with a colour, written out.
    EXPECT_EQ(RecordBytes(*provider.record(6)),
              (std::vector<std::uint8_t>{0, 1, 0, 0,  0, 0, 1, 0, 0,    0x12, 0x34, 9,
                                         0, 0, 0, 12, 0, 1, 0, 2, 0xFF, 0xFB, 0}));
    // The form without a colour: offset 6 holds 0 where the record above holds 1, the four colour
    // bytes are left out, and the record is 19 bytes long instead of 23.
    EXPECT_EQ(
        RecordBytes(*provider.record(0)),
        (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0, 12, 0, 1, 0, 0, 0, 5, 0}));
}

TEST(TextureDefinitionProviderTest, PendingLeavesItNotReadyUntilTheNextCall) {
    TextureArchive archive({SourceRecord(0x1234, 1, 5), SourceRecord(0xFFFF, 0, 0)});
    // While the hold lasts, loadAll returns without finishing, and the provider refuses even id 0,
    // which exists in the archive. After the release the same call has to be made again to
    // complete the load.
    archive.memory.hold(0);
    TextureDefinitionProvider provider;
    TextureDefinition definition;
    provider.loadAll(archive.memory.archive());
    EXPECT_FALSE(provider.isReady());
    EXPECT_FALSE(provider.decode(definition, 0));
    archive.memory.release(0);
    provider.loadAll(archive.memory.archive());
    EXPECT_TRUE(provider.isReady());
    EXPECT_EQ(provider.count(), 2);
    EXPECT_TRUE(provider.decode(definition, 1));
    // Valid ids run from 0 to count - 1. With two records, 2 is the first id past the end, and a
    // negative id is refused in the same way.
    EXPECT_FALSE(provider.decode(definition, 2));
    EXPECT_FALSE(provider.decode(definition, -1));
}

// A source record too short to convert costs only its own definition. The provider still becomes
// ready, id 0 answers null, and id 1 keeps its place instead of moving down.
TEST(TextureDefinitionProviderTest, ShortSourceRecordGetsNoDefinition) {
    TextureArchive archive({{1, 2, 3}, SourceRecord(0x1234, 0, 0)});
    TextureDefinitionProvider provider;
    provider.loadAll(archive.memory.archive());
    EXPECT_TRUE(provider.isReady());
    EXPECT_EQ(provider.record(0), nullptr);
    EXPECT_NE(provider.record(1), nullptr);
}

TEST(TextureDefinitionTest, SizeCodes) {
    for (std::uint8_t code = 0; code <= 6; ++code) {
        MaterialRecord record;
        record.sizeCode = code;
        TextureDefinition definition;
        ASSERT_TRUE(DecodeBytes(test::EncodeMaterialRecord(record), definition));
        // Codes 0 to 4 give 64, 128, 256, 512 and 1024. Codes 5 and 6 give size 0, but the decode
        // still succeeds, so a true result does not promise a usable size. The int in the message
        // makes the code print as a number, not as a character.
        EXPECT_EQ(definition.size, code <= 4 ? 64 << code : 0) << int{code};
    }
}

// Bit 0 or bit 4 brings the colour, and bit 1 or bit 3 the second value. The case with bits 1 and
// 3 both set shows that the value is still read just once, because a second read would spoil the
// scroll speed checked at the end. Bit 2 alone brings neither.
TEST(TextureDefinitionTest, FlagsABringColourAndSecondValue) {
    struct Case {
        std::uint32_t flags;
        bool colour;
        bool second;
    };
    const Case cases[] = {{0, false, false},       {1u << 0, true, false},
                          {1u << 4, true, false},  {1u << 3, false, true},
                          {1u << 1, false, true},  {(1u << 1) | (1u << 3), false, true},
                          {1u << 2, false, false}, {0x1F, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        MaterialRecord record;
        record.flagsA = c.flags;
        // These fields are filled in for every case, also where the flags leave them out. The
        // zeros expected below therefore show that an absent field stays at its default.
        record.colour = 0x11223344;
        record.secondValue = 0x55667788;
        record.floatA1 = 2.5f;
        record.scrollAxes = 1;
        record.scrollU = 7;
        TextureDefinition definition;
        ASSERT_TRUE(DecodeBytes(test::EncodeMaterialRecord(record), definition));
        EXPECT_EQ(definition.hasColour, c.colour);
        EXPECT_EQ(definition.colour, c.colour ? 0x11223344u : 0u);
        EXPECT_EQ(definition.hasSecondValue, c.second);
        EXPECT_EQ(definition.secondValue, c.second ? 0x55667788u : 0u);
        // The float depends on bit 1 alone. Flags value 8 brings the second value without it, so
        // the two cannot be read as one block.
        EXPECT_EQ(definition.floatA1, (c.flags & 2) != 0 ? 2.5f : 0.0f);
        for (int bit = 0; bit < 5; ++bit)
            EXPECT_EQ(definition.optionsA[static_cast<std::size_t>(bit)],
                      ((c.flags >> bit) & 1) != 0);
        // Whatever came before, the reads stay in step up to the scroll speed.
        EXPECT_FLOAT_EQ(definition.scrollU, 7 * TextureDefinition::ScrollSpeedUnit);
    }
}

TEST(TextureDefinitionTest, StandardRecordWithEveryBlock) {
    // The samples are picked by position, 1 here and 3 in the extended test, so a sample added in
    // front of them would change which record these checks see.
    const MaterialRecord record = test::SampleMaterialRecords()[1];
    TextureDefinition d;
    ASSERT_TRUE(DecodeBytes(test::EncodeMaterialRecord(record), d));
    // Size code 3: 64 << 3 is 512.
    EXPECT_EQ(d.size, 512);
    EXPECT_EQ(d.addressModeU, 2);
    EXPECT_EQ(d.addressModeV, 5);
    EXPECT_EQ(d.optionsB, (std::array<bool, 6>{true, true, true, true, true, true}));
    EXPECT_TRUE(d.hasBlock18);
    EXPECT_EQ(d.block18, 0xDEADBEEFu);
    EXPECT_TRUE(d.hasBlock19);
    EXPECT_EQ(d.block19, 77u);
    EXPECT_EQ(d.block19Floats, (std::array<float, 4>{2.0f, 0.25f, -1.5f, 8.0f}));
    EXPECT_TRUE(d.hasBlock4);
    EXPECT_EQ(d.block4Floats, (std::array<float, 2>{0.5f, 3.0f}));
    EXPECT_EQ(d.floatA1, 0.75f);
    EXPECT_TRUE(d.enabled);
    EXPECT_EQ(d.tableIndex, 5);
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.modeExtra, 42);
    EXPECT_TRUE(d.hasBlock11);
    EXPECT_EQ(d.block11Floats, (std::array<float, 3>{1.0f, 2.0f, 4.0f}));
    EXPECT_EQ(d.scrollAxes, 3);
    // The unit is written out as a number here, while the other tests use ScrollSpeedUnit. A
    // changed constant would pass those and fail here.
    EXPECT_FLOAT_EQ(d.scrollU, 1000 * 6.0560167e-5f);
    EXPECT_FLOAT_EQ(d.scrollV, -2000 * 6.0560167e-5f);
    ASSERT_TRUE(d.hasAnimation);
    EXPECT_EQ(d.animation.first, -3);
    EXPECT_EQ(d.animation.second, 5);
    EXPECT_EQ(d.animation.value, 0x123456);
    EXPECT_EQ(d.animation.switches, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(d.animation.bytes, (std::array<std::uint8_t, 2>{200, 7}));
    EXPECT_EQ(d.animation.last, 0xBEEF);
}

TEST(TextureDefinitionTest, FlagsBBlocksAlone) {
    // Each block alone, followed by a scroll speed that shows the reads kept step.
    for (const std::uint32_t bit : {4u, 11u, 18u, 19u}) {
        SCOPED_TRACE(bit);
        MaterialRecord record;
        record.flags = 1u << bit;
        record.block18 = 5;
        record.block19Floats = {4.0f, 8.0f, 1.0f, 1.0f};
        // Axes value 2 goes with scrollV as value 1 goes with scrollU in the flags A test. The
        // full samples use 3 and carry both speeds.
        record.scrollAxes = 2;
        record.scrollV = -3;
        TextureDefinition d;
        ASSERT_TRUE(DecodeBytes(test::EncodeMaterialRecord(record), d));
        EXPECT_EQ(d.hasBlock4, bit == 4);
        EXPECT_EQ(d.hasBlock11, bit == 11);
        EXPECT_EQ(d.hasBlock18, bit == 18);
        EXPECT_EQ(d.hasBlock19, bit == 19);
        if (bit == 19) {
            EXPECT_EQ(d.block19Floats[1], 8.0f);
        }
        EXPECT_FLOAT_EQ(d.scrollV, -3 * TextureDefinition::ScrollSpeedUnit);
    }
}

TEST(TextureDefinitionTest, ExtendedRecordWithEveryBlock) {
    const MaterialRecord record = test::SampleMaterialRecords()[3];
    TextureDefinition d;
    ASSERT_TRUE(DecodeBytes(test::EncodeMaterialRecord(record), d));
    // The entries differ within each array, so values read in the wrong order would fail the
    // comparison.
    EXPECT_EQ(d.extendedModes, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(d.extendedValues, (std::array<std::uint32_t, 3>{10, 20, 30}));
    EXPECT_EQ(d.scrollAxes, 3);
    EXPECT_FLOAT_EQ(d.scrollU, -500 * TextureDefinition::ScrollSpeedUnit);
    EXPECT_FLOAT_EQ(d.scrollV, 250 * TextureDefinition::ScrollSpeedUnit);
    EXPECT_EQ(d.block11Floats, (std::array<float, 3>{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(d.extendedFloats, (std::array<float, 5>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f}));
    EXPECT_EQ(d.extendedValue15, 0xCAFEF00Du);
    EXPECT_EQ(d.block18, 18u);
    EXPECT_EQ(d.block19Floats, (std::array<float, 4>{4.0f, 0.5f, 6.0f, 7.0f}));
    EXPECT_EQ(d.addressModeU, 7);
    EXPECT_EQ(d.addressModeV, 7);
    EXPECT_EQ(d.tableIndex, -1);
    EXPECT_EQ(d.secondTableIndex, 9);
    EXPECT_EQ(d.modeExtra, 3);
    EXPECT_EQ(d.trailer, 0x4321);
}

// Cuts each sample at every length from one byte to one short of whole. A refusal at the longest
// cut means the decoders need the record's last byte, so a field added to the writer has to be
// read by the decoder too.
TEST(TextureDefinitionTest, EveryTruncationIsRefused) {
    std::vector<std::vector<std::uint8_t>> records;
    for (const MaterialRecord& record : test::SampleMaterialRecords())
        records.push_back(test::EncodeMaterialRecord(record));
    for (const std::vector<std::uint8_t>& whole : records) {
        TextureDefinition d;
        ASSERT_TRUE(DecodeBytes(whole, d));
        // Starts at 1 because DecodeBytes reads the first byte to choose the decoder.
        for (std::size_t length = 1; length < whole.size(); ++length) {
            // An exact-size heap copy, so ASan sees any read past the end.
            std::vector<std::uint8_t> cut(whole.begin(),
                                          whole.begin() + static_cast<std::ptrdiff_t>(length));
            // The definition is reused between rounds. Setting 99 first shows that a failed decode
            // clears the size itself, since a size left alone would still read 99.
            d.size = 99;
            EXPECT_FALSE(DecodeBytes(cut, d)) << length << " of " << whole.size();
            EXPECT_EQ(d.size, 0);
        }
    }
}

TEST(TextureDefinitionProviderTest, DecodeHandsTheRecordToItsDecoder) {
    TextureArchive archive({SourceRecord(0xFFFF, 2, 9)});
    TextureDefinitionProvider provider;
    provider.loadAll(archive.memory.archive());
    // The conversion's layout is not the standard decoder's (a zero byte
    // and the colour flag sit where flags A is read); the provider decodes
    // it all the same, as the standard decoder reads those bytes.
    TextureDefinition viaProvider;
    TextureDefinition direct;
    const std::vector<std::uint8_t> bytes = RecordBytes(*provider.record(0));
    // Asks that both routes give the same answer, not that the decode succeeds.
    ASSERT_EQ(provider.decode(viaProvider, 0), DecodeBytes(bytes, direct));
    EXPECT_EQ(viaProvider.encoding, 0);
    // Size code 1: 64 << 1 is 128.
    EXPECT_EQ(viaProvider.size, 128);
    EXPECT_EQ(viaProvider.flagsB, direct.flagsB);
}

// --- Pixels ---------------------------------------------------------------

TEST(TexturePixelProviderTest, PadsASquareSpriteWithClampedEdges) {
    // A 64 x 64 sprite comes back as a 128 x 128 block with a border of 32 pixels on each side, so
    // the image itself covers 32 to 95 in both directions.
    TexturePixelProvider provider;
    provider.store(7, test::EncodeSpriteArchive(
                          test::TextureSpriteLayout(64, 64, {0xFF0000, 0x00FF00}, false)));
    TexturePixelBlock block;
    // Results are compared by address, because the provider answers with a reference to one of the
    // shared CacheResult objects.
    ASSERT_EQ(&provider.getPixels(block, 7), &CacheResult::Ready);
    EXPECT_TRUE(block.valid);
    EXPECT_EQ(block.width, 128u);
    EXPECT_EQ(block.height, 128u);
    // An assertion, because the lambda below indexes the block on the strength of this size. The
    // last pixel ends at byte (127 * 128 + 127) * 4 + 3 = 65535, the last of 65536.
    ASSERT_EQ(block.byteCount, 128u * 128u * 4u);
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = block.pixels.get() + (static_cast<std::size_t>(y) * 128 + x) * 4;
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    // The corners of the border repeat the image's corners; the rows and
    // columns beside the image repeat its edge.
    EXPECT_EQ(pixel(0, 0), pixel(32, 32));
    EXPECT_EQ(pixel(127, 127), pixel(95, 95));
    EXPECT_EQ(pixel(0, 127), pixel(32, 95));
    // Row 3 lies in the top border and repeats row 32, the image's first row. Column 120 lies in
    // the right border and repeats column 95, its last.
    for (std::uint32_t x = 32; x < 96; x += 5) EXPECT_EQ(pixel(x, 3), pixel(x, 32)) << x;
    for (std::uint32_t y = 32; y < 96; y += 5) EXPECT_EQ(pixel(120, y), pixel(95, y)) << y;
    EXPECT_EQ(pixel(32, 32)[0], 0xFF);  // first square is palette entry 1
    // Eight pixels into the image the second palette colour begins. 0x00FF00 shows up in byte 1 as
    // 0xFF0000 did in byte 0, which fixes the byte order of a pixel.
    EXPECT_EQ(pixel(40, 32)[1], 0xFF);
}

TEST(TexturePixelProviderTest, Answers) {
    TexturePixelProvider provider;
    provider.store(1, test::EncodeSpriteArchive(
                          test::TextureSpriteLayout(64, 32, {0xFF0000, 0x00FF00}, false)));
    // An entry stored without bytes differs from an id that was never stored: it answers NotFound
    // once and is then dropped.
    provider.store(2, {});
    provider.store(3, {1, 2, 3});
    // This sprite is square, so the refusal below comes from the id and not from the image.
    provider.store(TexturePixelProvider::NoTexture,
                   test::EncodeSpriteArchive(test::TextureSpriteLayout(64, 64, {1, 2}, false)));
    TexturePixelBlock block;
    EXPECT_EQ(&provider.getPixels(block, 1), &CacheResult::NotFound);  // not square
    EXPECT_EQ(&provider.getPixels(block, TexturePixelProvider::NoTexture), &CacheResult::NotFound);
    // Nothing was stored under 99, so the answer is Pending, not NotFound.
    EXPECT_EQ(&provider.getPixels(block, 99), &CacheResult::Pending);
    EXPECT_EQ(&provider.getPixels(block, 3), &CacheResult::NotFound);
    // All four stored entries are still there: being refused for its shape, its bytes or its id
    // does not remove an entry.
    EXPECT_EQ(provider.entries(), 4u);
    EXPECT_EQ(&provider.getPixels(block, 2), &CacheResult::NotFound);
    EXPECT_EQ(provider.entries(), 3u);  // the entry without bytes is gone
    EXPECT_EQ(&provider.getPixels(block, 2), &CacheResult::Pending);
}

}  // namespace
}  // namespace mrth::tarnwick
