/*
 * Turns a big integer's magnitude into big-endian bytes; a failed export gives the same empty
 * result as null or zero, so callers cannot tell them apart.
 */
#include "core/BigIntBytes.h"

namespace mrth {

std::vector<std::uint8_t> BigIntToBytes(const mp_int* value) {
    if (value == nullptr || mp_iszero(value)) return {};
    const int bits = mp_count_bits(value);
    // Rounds up to whole bytes: 9 bits need 2.
    const std::size_t bytes = (static_cast<std::size_t>(bits) + 7) / 8;
    std::vector<std::uint8_t> out(mp_ubin_size(value));
    std::size_t written = 0;
    if (mp_to_ubin(value, out.data(), out.size(), &written) != MP_OKAY) return {};
    out.resize(written);
    // mp_ubin_size is already minimal; the bit count confirms it.
    if (out.size() > bytes) out.erase(out.begin(), out.begin() + (out.size() - bytes));
    return out;
}

}  // namespace mrth
