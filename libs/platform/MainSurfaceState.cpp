/*
 * Exchanges the window's size between threads as one atomic 64-bit value, so no lock is needed.
 */
#include "platform/MainSurfaceState.h"

namespace mrth {

void MainSurfaceState::PublishDrawableSize(std::int32_t width, std::int32_t height) {
    // Going through uint32_t stops a negative height from sign-extending over the width; 2 by 3
    // packs to 0x0000000200000003.
    const std::uint64_t packed =
        std::uint64_t{static_cast<std::uint32_t>(width)} << 32 | static_cast<std::uint32_t>(height);
    m_drawableSize.store(packed, std::memory_order_release);
}

bool MainSurfaceState::DrawableSize(std::int32_t& width, std::int32_t& height) const {
    const std::uint64_t packed = m_drawableSize.load(std::memory_order_acquire);
    if (packed == ~std::uint64_t{0}) return false;
    width = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32));
    height = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed));
    return true;
}

}  // namespace mrth
