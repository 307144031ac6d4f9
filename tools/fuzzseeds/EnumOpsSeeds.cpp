// Seeds of fuzz_enum_ops: enum records of the builder's encoder (integers
// to integers, integers to texts with a default, both entry kinds in one
// record, a repeated key, no entries) and calls of the three lookups on
// each, with keys found and not, the types matching and not, and an enum
// without a file.
#include "cachebuilder/ConfigRecords.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {
namespace {

constexpr std::uint8_t IntType = 'i';
constexpr std::uint8_t TextType = 's';

class Calls {
public:
    // Appends the low count bytes of value, highest first, so a count of 4 writes the whole
    // number. The key -7, cast to 0xFFFFFFF9 by the callers, becomes FF FF FF F9. Returning the
    // object lets calls be chained.
    Calls& Bytes(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) m_out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Calls& Text(std::uint8_t id, std::int32_t key) {
        return Bytes(0, 1).Bytes(id, 1).Bytes(static_cast<std::uint32_t>(key), 4);
    }
    // Writes eight bytes: the operation byte 1, the two types, the enum id and the four key bytes.
    // The id takes a single byte, so it can't go above 255.
    Calls& Typed(std::uint8_t keyType, std::uint8_t valueType, std::uint8_t id, std::int32_t key) {
        return Bytes(1, 1).Bytes(keyType, 1).Bytes(valueType, 1).Bytes(id, 1).Bytes(
            static_cast<std::uint32_t>(key), 4);
    }
    Calls& Count(std::uint8_t id) { return Bytes(2, 1).Bytes(id, 1); }
    std::vector<std::uint8_t> m_out;
};

// Lays out one seed: a count byte, each encoded enum behind its two-byte length, then the calls up
// to the end with no length of their own.
std::vector<std::uint8_t> Seed(const std::vector<EnumRecord>& enums, const Calls& calls) {
    // The count is stored less one, so two enums give 1. The list must not be empty, as a size of
    // 0 would wrap to 255.
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(enums.size() - 1)};
    for (const EnumRecord& record : enums) {
        const std::vector<std::uint8_t> bytes = EncodeEnum(record);
        // High byte first: a record of 300 bytes gets 1 and 44. Bits above the sixteenth are
        // dropped, so a record has to stay below 65536 bytes.
        seed.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
        seed.push_back(static_cast<std::uint8_t>(bytes.size()));
        seed.insert(seed.end(), bytes.begin(), bytes.end());
    }
    seed.insert(seed.end(), calls.m_out.begin(), calls.m_out.end());
    return seed;
}

}  // namespace

SeedSet EnumOpsSeeds() {
    EnumRecord numbers;
    numbers.keyType = IntType;
    numbers.valueType = IntType;
    numbers.defaultInt = -1;
    // Key 2 stands twice with different values, 20 and 99, and one key is negative.
    numbers.intEntries = {{{1, 10}, {2, 20}, {2, 99}, {-7, 70}}};
    EnumRecord names;
    names.keyType = IntType;
    names.valueType = TextType;
    names.defaultString = "none";
    names.textEntries = {{{5, "five"}, {6, "six"}, {0, ""}}};
    // Copies the text entries and adds an integer entry under key 5, so that key has both "five"
    // and 50 in one record.
    EnumRecord both = names;
    both.intEntries = {{{5, 50}}};
    const EnumRecord empty;
    SeedSet seeds;
    // An enum's id in the calls is its place in this list: 0 is numbers, 1 is names, and 7 has no
    // enum. Key 3 of numbers and key 9 of names are the misses.
    seeds.AddRaw(Seed({numbers, names},
                      Calls()
                          .Typed(IntType, IntType, 0, 2)
                          .Typed(IntType, IntType, 0, 3)
                          .Typed(IntType, TextType, 0, 1)
                          .Typed(IntType, TextType, 1, 6)
                          .Typed(TextType, TextType, 1, 6)
                          .Text(1, 5)
                          .Text(1, 9)
                          .Text(0, 1)
                          .Count(0)
                          .Count(1)
                          .Count(7)));
    // Here numbers has moved to place 2 and the enum with no entries is at 1, so the ids in the
    // calls differ from those above. Id 200 is past the list.
    seeds.AddRaw(Seed({both, empty, numbers},
                      Calls()
                          .Text(0, 5)
                          .Typed(IntType, TextType, 0, 5)
                          .Typed(IntType, IntType, 0, 5)
                          .Count(0)
                          .Count(1)
                          .Text(1, 0)
                          .Typed(IntType, IntType, 2, -7)
                          .Text(200, 1)));
    return seeds;
}

}  // namespace mrth::test
