/*
 * Turns the packed bits of one codebook into two structures for finding codewords and, if it has
 * values, a flat table of floats with one row per entry. Read runs the stages in order: header,
 * lengths, codeword assignment, lookup values. The budget adds up across the codebooks that share
 * it. A refusal returns false with the reason in error and can leave members partly filled, so
 * decode only after Read has succeeded.
 */
#include "tarnwick/morvith3/sound/VorbisCodebook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>


namespace mrth::tarnwick {
namespace {

constexpr int MaxCodewordBits = 32;

// Swaps neighbouring bits, then pairs, nibbles and bytes, so 1 becomes 0x80000000. It converts
// between the reader's order (first bit lowest) and left-aligned codewords (first bit highest).
std::uint32_t Reverse32(std::uint32_t v) {
    v = (v >> 1 & 0x55555555u) | (v & 0x55555555u) << 1;
    v = (v >> 2 & 0x33333333u) | (v & 0x33333333u) << 2;
    v = (v >> 4 & 0x0F0F0F0Fu) | (v & 0x0F0F0F0Fu) << 4;
    return __builtin_bswap32(v);
}

}  // namespace

// The format must take its integers as %lld; text past 159 characters is cut.
std::string VorbisMessage(const char* format, long long a, long long b) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

std::uint32_t VorbisCodebook::Lookup1Values(std::uint32_t entries, std::uint32_t dimensions) {
    if (dimensions == 0 || entries == 0) return 0;
    // r^dimensions, or entries + 1 once it passes entries.
    const auto power = [&](std::uint64_t r) {
        std::uint64_t result = 1;
        // Stopping once the product passes entries keeps it within 64 bits, even for thousands of
        // dimensions.
        for (std::uint32_t i = 0; i < dimensions && result <= entries; ++i) result *= r;
        return result;
    };
    // The floating-point root is only an estimate and may land one off; the two loops below settle
    // it in integers. For 81 entries of 4 dimensions the answer is 3, as 3^4 = 81 and 4^4 = 256.
    auto r = static_cast<std::uint64_t>(
        std::floor(std::exp(std::log(static_cast<double>(entries)) / dimensions)));
    while (r > 1 && power(r) > entries) --r;
    while (power(r + 1) <= entries) ++r;
    return static_cast<std::uint32_t>(r);
}

// Bits 0-20 are the mantissa, 21-30 the exponent and 31 the sign. The mantissa has no implied
// leading one: 0x62800003 has exponent 788 and mantissa 3, giving 3 × 2^0 = 3.0.
float VorbisCodebook::Float32Unpack(std::uint32_t bits) {
    const auto mantissa = static_cast<float>(bits & 0x1FFFFF);
    const auto exponent = static_cast<int>((bits & 0x7FE00000) >> 21);
    const float value = (bits & 0x80000000u) != 0 ? -mantissa : mantissa;
    return std::ldexp(value, exponent - 788);
}

bool VorbisCodebook::Read(VorbisBitReader& reader, VorbisSetupBudget& budget,
                          std::string& error) {
    reader.Consume(24);  // the sync pattern, not compared
    const std::uint32_t dimensions = reader.ReadBits(16);
    const std::uint32_t entries = reader.ReadBits(24);
    // One check covers all the reads above, because the end-of-packet condition stays set.
    if (reader.EndOfPacket()) {
        error = "the setup ends inside a codebook";
        return false;
    }
    if (dimensions == 0 || entries == 0) {
        error = VorbisMessage("a codebook of %lld dimensions and %lld entries", dimensions, entries);
        return false;
    }
    // Charged before the lengths are allocated, so a huge entry count is refused before it costs
    // memory.
    budget.entries += entries;
    if (budget.entries > MaxSetupEntries) {
        error = VorbisMessage("the codebooks hold more than %lld entries", static_cast<long long>(MaxSetupEntries));
        return false;
    }
    m_dimensions = static_cast<std::int32_t>(dimensions);
    m_entries = static_cast<std::int32_t>(entries);
    std::vector<std::uint8_t> lengths;
    return ReadLengths(reader, lengths, error) && AssignCodewords(lengths, error) &&
           ReadLookup(reader, budget, error);
}

bool VorbisCodebook::ReadLengths(VorbisBitReader& reader, std::vector<std::uint8_t>& lengths,
                                 std::string& error) {
    const auto entries = static_cast<std::uint32_t>(m_entries);
    const bool ordered = reader.ReadBit() != 0;
    if (!ordered) {
        // At least one bit an entry: a count the bytes cannot hold is a cut setup.
        if (entries > reader.BitsLeft()) {
            error = "the setup ends inside a codebook's lengths";
            return false;
        }
        lengths.assign(entries, 0);
        const bool sparse = reader.ReadBit() != 0;
        for (std::uint32_t i = 0; i < entries; ++i) {
            if (sparse && reader.ReadBit() == 0) continue;  // unused entry
            // Five bits plus one give 1 to 32, which leaves 0 to mark an unused entry.
            lengths[i] = static_cast<std::uint8_t>(reader.ReadBits(5) + 1);
        }
    } else {
        lengths.assign(entries, 0);
        std::uint32_t current = 0;
        std::uint32_t length = reader.ReadBits(5) + 1;
        while (current < entries && !reader.EndOfPacket()) {
            // The count's width shrinks with the entries left: 6 left take 3 bits, 3 left take 2.
            // A count of 0 just moves on to the next length.
            const std::uint32_t count = reader.ReadBits(VorbisILog(entries - current));
            if (count > entries - current || (count > 0 && length > MaxCodewordBits)) {
                error = "a codebook's ordered lengths run past its entries or 32 bits";
                return false;
            }
            std::fill_n(lengths.begin() + current, count, static_cast<std::uint8_t>(length));
            current += count;
            ++length;
        }
    }
    if (reader.EndOfPacket()) {
        error = "the setup ends inside a codebook's lengths";
        return false;
    }
    return true;
}

bool VorbisCodebook::AssignCodewords(const std::vector<std::uint8_t>& lengths,
                                     std::string& error) {
    // available[l]: the lowest free node at depth l whose whole subtree is
    // free (left-aligned), 0 for none. Each entry takes the deepest free
    // node no deeper than its length, which is the lowest free codeword of
    // that length; the right siblings along its path become free nodes.
    std::array<std::uint32_t, MaxCodewordBits + 1> available{};
    std::vector<LongCode> codes;
    bool first = true;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int length = lengths[i];
        if (length == 0) continue;
        std::uint32_t code = 0;
        int depth = length;
        // The first codeword starts at the root, whose code is 0. As 0 also means "none" in
        // available, the root cannot be stored there and needs this flag.
        if (first) {
            first = false;
            depth = 0;
        } else {
            while (depth > 0 && available[static_cast<std::size_t>(depth)] == 0) --depth;
            // No free node lies at or above the wanted depth, so the codeword has no room.
            if (depth == 0) {
                error = "a codebook's lengths overfill its codeword tree";
                return false;
            }
            code = available[static_cast<std::size_t>(depth)];
            available[static_cast<std::size_t>(depth)] = 0;
        }
        // Lengths 2, 1, 2 trace as follows: the first takes 00 and frees 1 and 01, the second
        // takes 1, the third takes 01. Nothing stays free, so the tree is complete.
        for (int d = depth + 1; d <= length; ++d)
            available[static_cast<std::size_t>(d)] = code + (1u << (MaxCodewordBits - d));
        codes.push_back({code, static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(length)});
    }
    if (codes.empty()) {
        error = "a codebook without a used entry";
        return false;
    }
    // Vorbis I allows an incomplete tree only for a single used entry.
    if (codes.size() > 1 &&
        std::any_of(available.begin(), available.end(), [](std::uint32_t n) { return n != 0; })) {
        error = "a codebook's lengths leave its codeword tree incomplete";
        return false;
    }

    m_fast.assign(std::size_t{1} << FastBits, 0);
    m_long.clear();
    for (const LongCode& c : codes) {
        if (c.length > FastBits) {
            m_long.push_back(c);
            continue;
        }
        // The table is indexed by bits as read: the codeword's first bit lowest.
        const std::uint32_t asRead = Reverse32(c.code);
        // Fills every index whose low bits are this codeword: one of 3 bits takes 128 of the 1024
        // slots. Since the length is at least 1, a filled slot is never 0, even for entry 0.
        for (std::uint32_t index = asRead; index < m_fast.size(); index += 1u << c.length)
            m_fast[index] = c.entry << LengthBits | c.length;
    }
    // Codewords were assigned in entry order, which need not be numeric order, and DecodeLong's
    // binary search needs them sorted.
    std::sort(m_long.begin(), m_long.end(),
              [](const LongCode& a, const LongCode& b) { return a.code < b.code; });
    return true;
}

std::int32_t VorbisCodebook::DecodeLong(VorbisBitReader& reader) const {
    // Near the end of the packet the peeked bits are padded with zeros, so a match may rest on
    // bits that are not there; Consume then fails and the result is -1.
    const std::uint32_t next = Reverse32(reader.PeekBits(MaxCodewordBits));
    // The codeword that prefixes the next bits is the largest one not above them.
    auto it = std::upper_bound(m_long.begin(), m_long.end(), next,
                               [](std::uint32_t value, const LongCode& c) { return value < c.code; });
    if (it != m_long.begin()) {
        --it;
        const std::uint32_t differing = next ^ it->code;
        // Only the codeword's own bits must agree: for length 12 the shift by 20 drops the 20 bits
        // after it.
        if (differing >> (MaxCodewordBits - it->length) == 0)
            return reader.Consume(it->length) ? static_cast<std::int32_t>(it->entry) : -1;
    }
    // Reached only with a single used entry, since a complete tree has a codeword for every bit
    // pattern.
    reader.EndPacket();
    return -1;
}

bool VorbisCodebook::ReadLookup(VorbisBitReader& reader, VorbisSetupBudget& budget,
                                std::string& error) {
    const std::uint32_t type = reader.ReadBits(4);
    if (type == 0) {
        // A type read past the end is also 0, so the end must be ruled out before accepting a
        // codebook without values.
        if (!reader.EndOfPacket()) return true;
        error = "the setup ends inside a codebook";
        return false;
    }
    const float minimum = Float32Unpack(reader.ReadBits(32));
    const float delta = Float32Unpack(reader.ReadBits(32));
    const int valueBits = static_cast<int>(reader.ReadBits(4)) + 1;
    const bool sequence = reader.ReadBit() != 0;
    const auto entries = static_cast<std::uint64_t>(m_entries);
    const auto dimensions = static_cast<std::uint64_t>(m_dimensions);
    // Type 1 builds its vectors from lookup1 values; every other type as type 2.
    const std::uint64_t lookupValues =
        type == 1 ? Lookup1Values(static_cast<std::uint32_t>(entries),
                                  static_cast<std::uint32_t>(dimensions))
                  : entries * dimensions;
    // Counts the expanded floats, not the stored multiplicands: 81 entries of 4 dimensions in type
    // 1 store 3 multiplicands but make 324 floats.
    budget.values += entries * dimensions;
    if (budget.values > MaxSetupValues) {
        error = VorbisMessage("the codebooks' vectors hold more than %lld values", static_cast<long long>(MaxSetupValues));
        return false;
    }
    // Checked before allocating, so the multiplicand vector is never larger than the remaining
    // bits can fill.
    if (reader.EndOfPacket() || lookupValues * static_cast<std::uint64_t>(valueBits) >
                                     reader.BitsLeft()) {
        error = "the setup ends inside a codebook's multiplicands";
        return false;
    }
    std::vector<float> multiplicands(lookupValues);
    for (float& m : multiplicands) m = static_cast<float>(reader.ReadBits(valueBits));

    m_values.resize(entries * dimensions);
    float* out = m_values.data();
    for (std::uint64_t entry = 0; entry < entries; ++entry) {
        float last = 0;
        std::uint64_t divisor = 1;
        for (std::uint64_t i = 0; i < dimensions; ++i) {
            // Type 1 reads the entry number as digits in base lookupValues, lowest first: with 3
            // values, entry 5 picks multiplicands 2, 1, 0, 0. The divisor never passes entries,
            // because lookupValues^dimensions does not.
            const std::uint64_t offset =
                type == 1 ? entry / divisor % lookupValues : entry * dimensions + i;
            const float value = multiplicands[offset] * delta + minimum + last;
            // In a sequence each value builds on the one before it, restarting at 0 for every
            // entry. With minimum -1 and delta 0.5, multiplicands 1, 2 give -0.5, -0.5; without
            // the flag they give -0.5, 0.
            if (sequence) last = value;
            *out++ = value;
            if (type == 1) divisor *= lookupValues;
        }
    }
    return true;
}

}  // namespace mrth::tarnwick
