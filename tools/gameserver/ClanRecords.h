#pragma once
// The clan records a game server sends after the slot byte of packets 62,
// 3, 44 and 63: a full clan channel, a channel delta, full clan settings
// and a settings delta. Encoded whole, in field order, for the counts and
// versions the formats carry; tests cut or alter the bytes for the
// malformed cases. Texts are UTF-8 here and CP1252 on the wire.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mrth::test {

struct ClanChannelRecord {
    struct Member {
        std::int64_t userHash = 0;  // written when hashes are carried
        std::string name;
        std::int8_t rank = 0;
        std::uint16_t world = 0;
        std::uint8_t flag = 0;  // written from version 3
    };
    bool hashesBit = false;  // flags bit 0
    bool namesBit = true;    // flags bit 1 (names are read either way)
    // Flags bit 2 and the version byte; none reads as version 2.
    std::optional<std::uint8_t> version = 3;
    std::int64_t clanHash = 0;
    std::int64_t updateNumber = 0;
    std::string name;
    std::uint8_t option = 0;
    std::int8_t rankLimit1 = 0;
    std::int8_t rankLimit2 = 0;
    std::vector<Member> members;  // at most 65535
};

// One entry of a channel delta; each type writes the fields its body has.
struct ClanChannelEntry {
    int type = 1;                      // 1..5
    std::optional<std::int64_t> hash;  // 1 and 3; none is the byte 0xFF
    std::string name;                  // 1, 2, 4, 5
    std::uint16_t index = 0;           // 2, 3, 5
    std::int8_t rank = 0;              // 1, 2, 5
    std::uint16_t world = 0;           // 1, 2, 5
    std::int64_t extraValue = 0;       // 1, 2, 5
    std::uint8_t option = 0;           // 4, after a name that is not empty
    std::int8_t rankLimit1 = 0;        // 4, likewise
    std::int8_t rankLimit2 = 0;        // 4, likewise
    std::uint8_t flag = 0;             // 5
    std::uint8_t spare = 0;            // the unused bytes of 3 and 5
};

struct ClanChannelDeltaRecord {
    std::int64_t clanHash = 0;
    std::int64_t updateNumber = 0;
    std::vector<ClanChannelEntry> entries;
};

struct ClanSettingsRecord {
    struct Member {
        std::int64_t userHash = 0;  // written when hashes are carried
        std::string name;           // written when names are carried
        std::int8_t rank = 0;
        std::int32_t bits = 0;        // from version 2
        std::uint16_t joinValue = 0;  // from version 5
        std::uint8_t flag = 0;        // from version 6
    };
    struct Banned {
        std::int64_t userHash = 0;
        std::string name;
    };
    struct Variable {
        std::uint8_t type = 0;  // 0 int, 1 long, 2 string, 3 no value
        std::int32_t key = 0;   // 0..0x3FFFFFFF
        std::int64_t value = 0;
        std::string text;
    };
    std::uint8_t version = 6;
    bool userHashes = false;  // flags bit 0
    bool names = true;        // flags bit 1
    std::int32_t updateNumber = 0;
    std::int32_t headerValue1 = 0;  // as written
    std::string name;
    std::int32_t headerValue2 = 0;  // from version 4
    std::uint8_t baseFlag = 0;
    std::array<std::int8_t, 4> baseOptions{};
    std::vector<Member> members;      // at most 65535
    std::vector<Banned> banned;       // at most 255
    std::vector<Variable> variables;  // from version 3, at most 65535
};

// One entry of a settings delta; each type writes the fields its body has.
struct ClanSettingsEntry {
    int type = 1;                          // 1..15
    std::optional<std::int64_t> hash;      // 1, 3, 13; none is the byte 0xFF
    std::string text;                      // 1, 3, 13 (name), 10 (value), 12 (name)
    std::uint16_t index = 0;               // 2, 5, 6, 7, 14, 15
    std::int8_t rank = 0;                  // 2
    std::uint8_t flag = 0;                 // 4, 14
    std::array<std::int8_t, 4> options{};  // 4
    std::int32_t key = 0;                  // 8..11, the whole int
    std::int64_t value = 0;                // 7, 8, 11, 12 (int32), 9 (int64)
    std::uint8_t startBit = 0;             // 7, 11
    std::uint8_t endBit = 0;               // 7, 11
    std::uint16_t joinValue = 0;           // 13
};

struct ClanSettingsDeltaRecord {
    std::int64_t clanHash = 0;
    std::int32_t updateNumber = 0;
    std::vector<ClanSettingsEntry> entries;
};

// Empty when the record cannot be written: a list longer than its count
// field, a type outside the format, a variable key above 30 bits, or an
// entry hash whose first byte is 0xFF (it would read as no hash).
std::vector<std::uint8_t> EncodeClanChannel(const ClanChannelRecord& record);
std::vector<std::uint8_t> EncodeClanChannelDelta(const ClanChannelDeltaRecord& record);
std::vector<std::uint8_t> EncodeClanSettings(const ClanSettingsRecord& record);
std::vector<std::uint8_t> EncodeClanSettingsDelta(const ClanSettingsDeltaRecord& record);

}  // namespace mrth::test
