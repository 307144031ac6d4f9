/*
 * Checks GraphicsDefaults::decode against small records written byte by byte. The object is filled
 * with known values before decoding, so a test sees both what a good record changes and that a
 * refused one changes nothing. A second test passes a reporter, or an empty one, to see how
 * unknown opcodes are handled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::array<std::int32_t, GraphicsDefaults::SpriteCount>;

constexpr Ids Previous{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Opcode 2 with the given big ids written as their bytes.
Bytes SpriteOpcode(const std::vector<Bytes>& ids) {
    // There is no count before the ids and no end code after them; a caller that wants a complete
    // record appends the 0 itself.
    Bytes out{2};
    for (const Bytes& id : ids) out.insert(out.end(), id.begin(), id.end());
    return out;
}

TEST(GraphicsDefaultsTest, DecodesOpcodesAndRefusesCutFiles) {
    std::vector<Bytes> elevenIds(11, Bytes{0x00, 0x05});
    // The first byte picks the form of a big id. 0x7F 0xFF is -1, other values below 0x80 start a
    // two-byte id (00 05 is 5), and a set top bit starts a four-byte id whose top bit is dropped,
    // so 80 00 01 00 is 256.
    elevenIds[0] = {0x7F, 0xFF};
    elevenIds[1] = {0x80, 0x00, 0x01, 0x00};
    Bytes withIds = SpriteOpcode(elevenIds);
    withIds.push_back(0);
    const Bytes allIds = SpriteOpcode(elevenIds);
    // Leaves the last id with one of its two bytes.
    const Bytes cutIds(allIds.begin(), allIds.end() - 1);

    struct Case {
        const char* name;
        Bytes file;
        bool accepted;
        std::int32_t value;
        Ids ids;
    };
    const Case cases[] = {
        {"24-bit value, ids unchanged", {0x01, 0x12, 0x34, 0x56, 0x00}, true, 0x123456, Previous},
        {"big ids", withIds, true, 77, {-1, 256, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {"empty record", {0x00}, true, 77, Previous},
        {"no end code", {0x01, 0x12, 0x34, 0x56}, false, 77, Previous},
        {"value cut short", {0x01, 0x12}, false, 77, Previous},
        {"ids cut short", cutIds, false, 77, Previous},
        {"empty file", {}, false, 77, Previous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsDefaults defaults;
        // In the case without an end code the value was read in full, yet 77 must remain, so
        // results may be stored only once the whole record has been accepted.
        defaults.m_value = 77;
        defaults.m_spriteIds = Previous;
        auto file = test::MakeBuffer(c.file);
        EXPECT_EQ(defaults.decode(*file, nullptr), c.accepted);
        EXPECT_EQ(defaults.m_value, c.value);
        EXPECT_EQ(defaults.m_spriteIds, c.ids);
    }
}

TEST(GraphicsDefaultsTest, UnknownOpcodeIsReportedOnlyWhileReportingIsOn) {
    // Opcode 9 is unknown and takes no operand bytes; then opcode 1 reads 00 00 07 as 7, and 0
    // ends the record.
    const Bytes file{0x09, 0x01, 0x00, 0x00, 0x07, 0x00};
    std::vector<std::string> reports;
    const GraphicsDefaults::Reporter reporter = [&](const std::string& text) {
        reports.push_back(text);
    };
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "reporting on" : "reporting off");
        reports.clear();
        GraphicsDefaults defaults;
        auto buffer = test::MakeBuffer(file);
        EXPECT_TRUE(defaults.decode(*buffer, enabled ? reporter : GraphicsDefaults::Reporter()));
        EXPECT_EQ(defaults.m_value, 7);  // decoding went on after the unknown code
        EXPECT_EQ(reports, enabled ? std::vector<std::string>{"Unknown graphics defaults code: 9"}
                                   : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace mrth::tarnwick
