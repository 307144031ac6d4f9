#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

void SeedSet::Add(std::uint8_t selector, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> seed{selector};
    seed.insert(seed.end(), body.begin(), body.end());
    m_seeds.push_back(std::move(seed));
}

void SeedSet::Add(std::uint8_t selector, std::string_view text) {
    Add(selector, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace mrth::test
