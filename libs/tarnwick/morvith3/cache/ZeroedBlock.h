#pragma once
// A block of zeroed bytes with a count beside it: max(2, setting / 10) for
// the integer setting its maker passes (none: 0, the count's minimum). The
// cache worker task's work block is one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class ZeroedBlock {
public:
    static constexpr std::int32_t MinCount = 2;
    static constexpr std::int32_t SettingPerCount = 10;

    explicit ZeroedBlock(std::size_t size, std::int32_t setting = 0);

    std::uint8_t* data() { return m_bytes.data(); }
    const std::uint8_t* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    std::int32_t count() const { return m_count; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::int32_t m_count;
};

}  // namespace mrth::tarnwick
