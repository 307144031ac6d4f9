#include "tarnwick/morvith3/net/HuffmanCodec.h"

#include <algorithm>

#include "core/Cp1252.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ProtocolText.h"

namespace mrth::tarnwick {
namespace {

constexpr std::size_t OneByteCountLimit = 128;
constexpr std::uint32_t TwoByteCountBias = 0x8000;

}  // namespace

HuffmanCodec::HuffmanCodec(Buffer& lengthsFile) {
    build(lengthsFile);
}

HuffmanCodec::HuffmanCodec(std::unique_ptr<CacheFileSource> source) : m_source(std::move(source)) {}

bool HuffmanCodec::refuse(const char* reason) {
    if (!m_refused) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "HuffmanCodec::build, %s", reason);
    }
    m_refused = true;
    m_codes.fill(0);
    m_lengths.fill(0);
    m_steps.clear();
    return false;
}

bool HuffmanCodec::build(Buffer& lengthsFile) {
    const std::uint64_t available = lengthsFile.remaining();
    if (available > MaxSymbols) return refuse("the lengths file has more than 256 entries");
    return build(std::span<const std::uint8_t>(lengthsFile.data() + lengthsFile.position(),
                                               static_cast<std::size_t>(available)));
}

bool HuffmanCodec::build(std::span<const std::uint8_t> lengths) {
    m_steps.clear();
    if (lengths.size() > MaxSymbols) return refuse("the lengths file has more than 256 entries");
    std::array<std::uint32_t, MaxSymbols> codes{};
    std::vector<std::int32_t> tree(std::max<std::size_t>(lengths.size(), 1), 0);
    // next[n]: the code the next symbol of length n gets.
    std::array<std::uint32_t, MaxCodeBits + 1> next{};
    std::size_t nextFree = 0;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) continue;
        if (length > MaxCodeBits) return refuse("a code length is above 32");
        const std::uint32_t code = next[length];
        codes[symbol] = code;
        const std::uint32_t bit = std::uint32_t{1} << (MaxCodeBits - length);
        std::uint32_t following = 0;
        if ((code & bit) != 0) {
            following = next[length - 1];
        } else {
            following = code | bit;
            for (unsigned j = length - 1; j >= 1; --j) {
                const std::uint32_t value = next[j];
                if (value != code) break;
                const std::uint32_t jBit = std::uint32_t{1} << (MaxCodeBits - j);
                if ((value & jBit) != 0) {
                    next[j] = next[j - 1];
                    break;
                }
                next[j] = value | jBit;
            }
        }
        next[length] = following;
        for (unsigned j = length + 1; j <= MaxCodeBits; ++j) {
            if (next[j] == code) next[j] = following;
        }

        // Each internal node's 0-child is the next slot; its 1-child is
        // taken from the free end when first needed. A code that runs
        // through a leaf, needs a 1-child below a node made for itself, or
        // ends on an existing node does not belong to a prefix code.
        std::size_t node = 0;
        for (unsigned i = 0; i < length; ++i) {
            if (tree[node] < 0) return refuse("the lengths are not a prefix code");
            if ((code & (0x80000000u >> i)) != 0) {
                if (tree[node] == 0) {
                    if (node >= nextFree) return refuse("the lengths are not a prefix code");
                    tree[node] = static_cast<std::int32_t>(nextFree);
                }
                node = static_cast<std::size_t>(tree[node]);
            } else {
                ++node;
            }
            if (node >= tree.size()) tree.resize(tree.size() * 2, 0);
        }
        if (node < nextFree) return refuse("the lengths are not a prefix code");
        tree[node] = ~static_cast<std::int32_t>(symbol);
        nextFree = node + 1;
    }
    if (nextFree == 0) return refuse("the lengths file has no code");

    // From a node, a 0 bit goes to the next slot and a 1 bit to the node's
    // entry (none when 0); a node past the last, or none, leaves the tree.
    const std::size_t size = nextFree;
    auto stepTo = [&tree, size](std::size_t child) {
        if (child == 0 || child >= size) return NoStep;
        return tree[child] < 0 ? tree[child] : static_cast<std::int32_t>(child);
    };
    std::vector<std::int32_t> steps(2 * size, NoStep);
    for (std::size_t node = 0; node < size; ++node) {
        if (tree[node] < 0) continue;  // a leaf: the walk never stops on one
        steps[2 * node] = stepTo(node + 1);
        steps[2 * node + 1] = stepTo(static_cast<std::size_t>(tree[node]));
    }
    m_codes = codes;
    m_lengths.fill(0);
    std::copy(lengths.begin(), lengths.end(), m_lengths.begin());
    m_steps = std::move(steps);
    return true;
}

bool HuffmanCodec::ensureLoaded() {
    if (isLoaded()) return true;
    if (m_source == nullptr || m_refused) return false;
    std::shared_ptr<Buffer> file;
    if (!m_source->fetch(file) || file == nullptr) return false;
    return build(*file);
}

std::uint64_t HuffmanCodec::encode(Buffer& buffer, std::string_view text) {
    if (!ensureLoaded()) return 0;
    // The CP1252 bytes that have a code, and their bits.
    m_scratch.resize(text.size());
    char* next = m_scratch.data();
    std::uint64_t bits = 0;
    ForEachCp1252Byte(text, [this, &next, &bits](std::uint8_t byte) {
        const unsigned length = m_lengths[byte];
        *next = static_cast<char>(byte);
        next += length != 0;
        bits += length;
    });
    const auto count = static_cast<std::size_t>(next - m_scratch.data());
    m_scratch.resize(count);
    if (count > MaxTextBytes) return 0;
    const std::uint64_t prefix = count < OneByteCountLimit ? 1 : 2;
    const std::uint64_t total = prefix + (bits + 7) / 8;
    std::uint8_t* out = buffer.claimBytes(total);
    if (out == nullptr) return 0;
    if (prefix == 1) {
        *out++ = static_cast<std::uint8_t>(count);
    } else {
        const auto biased = static_cast<std::uint32_t>(count) + TwoByteCountBias;
        *out++ = static_cast<std::uint8_t>(biased >> 8);
        *out++ = static_cast<std::uint8_t>(biased);
    }
    // Bits wait in the low end of pending until a whole byte is there; bits
    // above those already written fall off the top.
    std::uint64_t pending = 0;
    unsigned pendingBits = 0;
    for (const char c : m_scratch) {
        const auto byte = static_cast<std::uint8_t>(c);
        const unsigned length = m_lengths[byte];
        pending = pending << length | m_codes[byte] >> (MaxCodeBits - length);
        pendingBits += length;
        while (pendingBits >= 8) {
            pendingBits -= 8;
            *out++ = static_cast<std::uint8_t>(pending >> pendingBits);
        }
    }
    if (pendingBits != 0) *out = static_cast<std::uint8_t>(pending << (8 - pendingBits));
    return total;
}

bool HuffmanCodec::decode(Buffer& buffer, std::string& text) {
    text.clear();
    if (!ensureLoaded()) return false;
    const std::uint8_t* bytes = buffer.data() + buffer.position();
    const std::uint8_t* const end = bytes + buffer.remaining();
    if (bytes == end) return false;
    std::size_t count = *bytes++;
    if (count >= OneByteCountLimit) {
        if (bytes == end) return false;
        count = (count << 8 | *bytes++) - TwoByteCountBias;
    }
    m_scratch.resize(count);
    char* const out = m_scratch.data();
    std::size_t produced = 0;
    const std::int32_t* const steps = m_steps.data();
    std::uint32_t node = 0;
    // One array step per bit; a leaf puts its symbol out and the walk starts
    // again at the root. A byte puts out at most eight symbols, so while
    // eight or more are due no symbol is tested for the end.
    auto step = [&](std::uint32_t byte, int bit) {
        const std::int32_t entry = steps[2 * node + (byte >> bit & 1u)];
        if (entry < -static_cast<std::int32_t>(MaxSymbols)) return false;  // NoStep
        const bool leaf = entry < 0;
        out[produced] = static_cast<char>(~entry);
        produced += leaf;
        node = leaf ? 0 : static_cast<std::uint32_t>(entry);
        return true;
    };
    while (count - produced >= 8) {
        if (bytes == end) return false;
        const std::uint32_t byte = *bytes++;
        for (int bit = 7; bit >= 0; --bit) {
            if (!step(byte, bit)) return false;
        }
    }
    while (produced < count) {
        if (bytes == end) return false;
        const std::uint32_t byte = *bytes++;
        for (int bit = 7; bit >= 0 && produced < count; --bit) {
            if (!step(byte, bit)) return false;
        }
    }
    buffer.setPosition(static_cast<std::uint64_t>(bytes - buffer.data()));
    // Plain ASCII (the common case) is the same in UTF-8.
    std::uint8_t high = 0;
    bool zero = false;
    for (std::size_t i = 0; i < count; ++i) {
        high |= static_cast<std::uint8_t>(out[i]);
        zero |= out[i] == 0;
    }
    if (high < 0x80 && !zero) {
        text.assign(out, count);
    } else {
        Cp1252ToUtf8(out, count, text);
    }
    return true;
}

}  // namespace mrth::tarnwick
