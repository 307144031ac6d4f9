/*
 * Builds seeds as flat byte vectors, a selector or an eight-byte header in front of the body, and
 * stores them in the order they are added.
 */
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

void SeedSet::Add(std::uint8_t selector, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> seed{selector};
    seed.insert(seed.end(), body.begin(), body.end());
    m_seeds.push_back(std::move(seed));
}

void SeedSet::AddBehind(const std::array<std::uint8_t, 8>& header,
                        std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> seed(header.begin(), header.end());
    seed.insert(seed.end(), body.begin(), body.end());
    m_seeds.push_back(std::move(seed));
}

// Takes the text's bytes without a terminating zero.
void SeedSet::Add(std::uint8_t selector, std::string_view text) {
    Add(selector, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Writes the packet number in one byte, the body length in two, high byte first (300 becomes 0x01
// 0x2C), then the body, which must not exceed 65535 bytes.
void AppendPacketRecord(std::vector<std::uint8_t>& out,
                        const std::pair<int, std::vector<std::uint8_t>>& packet) {
    const std::vector<std::uint8_t>& body = packet.second;
    out.push_back(static_cast<std::uint8_t>(packet.first));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace mrth::test
