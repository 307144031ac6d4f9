#include <gtest/gtest.h>

#include <vector>

#include "tarnwick/morvith3/cache/ArchiveNameHash.h"

namespace mrth::tarnwick {
namespace {

std::uint32_t Fold(const std::vector<std::uint8_t>& lowered) {
    std::uint32_t hash = 0;
    for (const std::uint8_t byte : lowered) hash = hash * 31u + byte;
    return hash;
}

TEST(ArchiveNameHash, LowerCasedCodePage1252Bytes) {
    struct Case {
        const char* name;                   // UTF-8
        std::vector<std::uint8_t> lowered;  // the code page 1252 bytes after the case table
    };
    const Case cases[] = {
        {"", {}},
        {"abc", {'a', 'b', 'c'}},
        {"ABC", {'a', 'b', 'c'}},
        {"Logo_2", {'l', 'o', 'g', 'o', '_', '2'}},
        {"\xC3\x89lan", {0xE9, 'l', 'a', 'n'}},            // É → é
        {"\xC5\xA0", {0x9A}},                              // Š → š
        {"\xC5\x92\xC5\xBD", {0x9C, 0x9E}},                // Œ Ž → œ ž
        {"\xC5\xB8", {0xFF}},                              // Ÿ → ÿ
        {"\xC3\x97\xC3\x9E\xC3\x9F", {0xD7, 0xFE, 0xDF}},  // × stays, Þ → þ, ß stays
        {"\xE2\x82\xAC", {0x80}},                          // € has no case
        {"\xC4\x80", {'?'}},                               // Ā is not in code page 1252
        {"a\xF0\x9F\x98\x80!", {'a', '?', '!'}},           // U+1F600 is one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archiveNameHash(c.name), Fold(c.lowered));
    }
    EXPECT_EQ(archiveNameHash("a"), 97u);
}

}  // namespace
}  // namespace mrth::tarnwick
