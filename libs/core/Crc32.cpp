#include "core/Crc32.h"

#include <zlib.h>

namespace mrth {

// zlib's braided CRC runs well ahead of a table loop (bench/checksums) and
// gives the same value.
std::uint32_t Crc32(const void* bytes, std::size_t length) {
    if (length == 0) return 0;
    return static_cast<std::uint32_t>(crc32_z(0, static_cast<const Bytef*>(bytes), length));
}

}  // namespace mrth
