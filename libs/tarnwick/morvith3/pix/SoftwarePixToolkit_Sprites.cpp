// The sprite slots. Sprite drawing is not built yet: until it is, these
// draw nothing, and nothing in the client calls them.
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace mrth::tarnwick {

void SoftwarePixToolkit::BlitSprite(const Sprite&, std::int32_t, std::int32_t) {}

void SoftwarePixToolkit::DrawIndexedSprite(const IndexedSprite&, std::int32_t, std::int32_t) {}

void SoftwarePixToolkit::DrawSprite(const Sprite&, std::int32_t, std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteRegion(const Sprite&, std::int32_t, std::int32_t, std::int32_t,
                                          std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                          std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteAdditive(const Sprite&, std::int32_t, std::int32_t,
                                            std::int32_t) {}

void SoftwarePixToolkit::DrawIndexedSpriteScaled(const IndexedSprite&, std::int32_t, std::int32_t,
                                                 std::int32_t, std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteScaled(const Sprite&, std::int32_t, std::int32_t, std::int32_t,
                                          std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteTinted(const Sprite&, std::int32_t, std::int32_t, std::int32_t,
                                          std::uint32_t) {}

void SoftwarePixToolkit::DrawSpriteAlpha(const Sprite&, std::int32_t, std::int32_t, std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteScaledAlpha(const Sprite&, std::int32_t, std::int32_t,
                                               std::int32_t, std::int32_t, std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteMasked(const Sprite&, std::int32_t, std::int32_t, std::int32_t,
                                          std::int32_t, std::int32_t, std::int32_t,
                                          std::span<const std::int32_t>,
                                          std::span<const std::int32_t>) {}

void SoftwarePixToolkit::DrawSpriteRotatedMasked(const Sprite&, std::int32_t, std::int32_t,
                                                 std::int32_t, std::int32_t, std::int32_t,
                                                 std::int32_t, std::int32_t, std::int32_t,
                                                 std::span<const std::int32_t>,
                                                 std::span<const std::int32_t>) {}

void SoftwarePixToolkit::DrawSpriteRotated(const Sprite&, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, std::int32_t, double,
                                           std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteRecoloured(const Sprite&, std::int32_t, std::int32_t,
                                              std::uint32_t) {}

void SoftwarePixToolkit::DrawSpriteRotatedScaled(const Sprite&, std::int32_t, std::int32_t,
                                                 std::int32_t, std::int32_t, std::int32_t,
                                                 std::int32_t) {}

void SoftwarePixToolkit::DrawSpriteDownscaled(const Sprite&, std::int32_t, std::int32_t,
                                              std::int32_t, std::int32_t) {}

}  // namespace mrth::tarnwick
