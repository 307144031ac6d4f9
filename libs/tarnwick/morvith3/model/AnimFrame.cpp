/*
 * Decodes one frame file against its skeleton into parallel arrays of transform indices and three
 * values each. The flag bytes and the packed values are read side by side through two positions,
 * entries gather in a shared scratch list, and the frame's own arrays are filled only once the
 * whole file has been read. A failure therefore leaves the frame marked empty.
 */
#include "tarnwick/morvith3/model/AnimFrame.h"

#include <array>

#include "tarnwick/morvith3/model/Skeleton.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t TypeOrigin = 0;
constexpr std::int32_t TypeScale = 3;
constexpr std::int32_t TypeAlpha = 5;
constexpr std::int32_t UnitScale = 128;
constexpr std::size_t MaxFrameEntries = 500;

// The entry list while a frame decodes: logic thread only, reused so a
// decode allocates only the frame's own arrays.
struct FrameEntries {
    std::array<std::int32_t, MaxFrameEntries> transform;
    std::array<std::int32_t, MaxFrameEntries> dx;
    std::array<std::int32_t, MaxFrameEntries> dy;
    std::array<std::int32_t, MaxFrameEntries> dz;
    std::size_t count = 0;
    // There is no bounds check: the flag count is one byte and decode adds each transform at most
    // once, so at most 255 of the 500 places are used.
    void add(std::int32_t t, std::int32_t x, std::int32_t y, std::int32_t z) {
        transform[count] = t;
        dx[count] = x;
        dy[count] = y;
        dz[count] = z;
        ++count;
    }
};

FrameEntries& frameEntries() {
    static FrameEntries entries;
    return entries;
}

// One byte v < 128 is v - 64; else two bytes, big-endian, less 49152.
bool readSignedSmart(std::span<const std::uint8_t> file, std::size_t& at, std::int32_t& value) {
    if (at >= file.size()) return false;
    // A byte of 64 gives 0 and 127 gives 63. The two-byte form starts at 128, so it spans -16384
    // to 16383.
    if (file[at] < 128) {
        value = file[at++] - 64;
        return true;
    }
    if (file.size() - at < 2) return false;
    value = (file[at] << 8 | file[at + 1]) - 49152;
    at += 2;
    return true;
}

}  // namespace

bool AnimFrame::decode(std::span<const std::uint8_t> file, std::shared_ptr<const Skeleton> skeleton,
                       std::string& error) {
    // Marked empty before anything can fail; the count is set again as the last step. The skeleton
    // must not be null, as it is read below.
    m_transformCount = -1;
    m_skeleton = std::move(skeleton);
    if (file.size() < 3) {
        error = "frame shorter than its header";
        return false;
    }
    const std::size_t flagCount = file[2];
    if (flagCount > static_cast<std::size_t>(m_skeleton->m_transformCount)) {
        error = "frame names " + std::to_string(flagCount) + " transforms, its skeleton has " +
                std::to_string(m_skeleton->m_transformCount);
        return false;
    }
    if (file.size() - 3 < flagCount) {
        error = "frame truncated in its flags";
        return false;
    }
    const std::vector<std::int32_t>& types = m_skeleton->m_types;
    FrameEntries& entries = frameEntries();
    entries.count = 0;
    bool hasAlpha = false;
    // Values start right after the flags: with four flags, those fill bytes 3 to 6 and the first
    // value is at 7.
    std::size_t values = 3 + flagCount;
    std::int32_t last = -1;
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(flagCount); ++j) {
        const std::uint8_t flags = file[3 + static_cast<std::size_t>(j)];
        if (flags == 0) continue;
        const std::int32_t type = types[static_cast<std::size_t>(j)];
        if (type != TypeOrigin) {
            // The nearest skipped origin goes in before the transform using it.
            for (std::int32_t k = j - 1; k > last; --k) {
                // The search stops at the last transform written, so an origin already in the list
                // is not added twice.
                if (types[static_cast<std::size_t>(k)] == TypeOrigin) {
                    entries.add(k, 0, 0, 0);
                    break;
                }
            }
        }
        // Axes without a flag bit take the neutral value, 128 for scaling and 0 otherwise. Flags
        // of 5 read the first and third axis only.
        const std::int32_t fallback = type == TypeScale ? UnitScale : 0;
        std::int32_t v[3] = {fallback, fallback, fallback};
        for (int axis = 0; axis < 3; ++axis) {
            if ((flags & (1 << axis)) != 0 && !readSignedSmart(file, values, v[axis])) {
                error = "frame truncated in its values";
                return false;
            }
        }
        entries.add(j, v[0], v[1], v[2]);
        if (type == TypeAlpha) hasAlpha = true;
        last = j;
    }
    const auto count = static_cast<std::ptrdiff_t>(entries.count);
    m_transforms.assign(entries.transform.begin(), entries.transform.begin() + count);
    m_dx.assign(entries.dx.begin(), entries.dx.begin() + count);
    m_dy.assign(entries.dy.begin(), entries.dy.begin() + count);
    m_dz.assign(entries.dz.begin(), entries.dz.begin() + count);
    m_hasAlpha = hasAlpha;
    m_transformCount = static_cast<std::int32_t>(count);
    return true;
}

}  // namespace mrth::tarnwick
