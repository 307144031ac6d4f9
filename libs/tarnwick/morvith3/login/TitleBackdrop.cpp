/*
 * Puts the title's backdrop on a canvas, by copying a stored raster where possible and by drawing
 * the sprites where not. Each copying draw compares a key of images, place and canvas size with
 * the stored one and recomposes on a change. Both ways go through drawLayers, so they give the
 * same picture. The key compares image pointers, so pixels changed inside the same sprite show
 * only after reset.
 */
#include "tarnwick/morvith3/login/TitleBackdrop.h"

#include <algorithm>

#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

TitleBackdrop::TitleBackdrop() = default;
TitleBackdrop::~TitleBackdrop() = default;

void TitleBackdrop::reset() {
    m_composed = false;
    m_key = Key{};
    m_toolkit.reset();
    m_pixels = SharedArray<std::uint32_t>();
}

void TitleBackdrop::drawLayers(PixToolkit& toolkit, const Sprite& background,
                               const Sprite* mirrored, const IndexedSprite* logo,
                               std::int32_t left) {
    // Placed by its full width to end at left + 383, while the mirrored half starts at left + 382:
    // they share one column, where the later half lands on top.
    toolkit.DrawSprite(background, left + 383 - background.m_fullWidth, 0);
    if (mirrored != nullptr) toolkit.DrawSprite(*mirrored, left + 382, 0);
    if (logo != nullptr) {
        toolkit.DrawIndexedSprite(*logo, left + 382 - logo->m_fullWidth / 2 - logo->m_yOffset,
                                  89 - logo->m_fullHeight / 2);
    }
}

void TitleBackdrop::draw(PixToolkit& toolkit, const std::shared_ptr<Sprite>& background,
                         const std::shared_ptr<Sprite>& mirrored,
                         const std::shared_ptr<IndexedSprite>& logo, std::int32_t left) {
    if (!background) return;
    const std::int32_t width = toolkit.Width();
    const std::int32_t height = toolkit.Height();
    const auto count = static_cast<std::size_t>(std::max(width, 0)) *
                       static_cast<std::size_t>(std::max(height, 0));
    // The copy at the end writes the whole raster and heeds no clip, so it needs a clip that
    // covers the canvas.
    const bool wholeClip = toolkit.ClipLeft() == 0 && toolkit.ClipTop() == 0 &&
                           toolkit.ClipRight() == width && toolkit.ClipBottom() == height;
    // Only a software canvas is its raster: any other toolkit (a recording
    // one) is drawn into. So is the opening's clip, or a raster of another
    // size than its canvas.
    if (dynamic_cast<SoftwarePixToolkit*>(&toolkit) == nullptr || !wholeClip || count == 0 ||
        toolkit.Raster().size() != count) {
        toolkit.Clear();
        drawLayers(toolkit, *background, mirrored.get(), logo.get(), left);
        return;
    }
    const Key key{background, mirrored, logo, left, width, height};
    if (!m_composed || !(key == m_key)) {
        if (m_pixels.size() != count) {
            m_pixels = SharedArray<std::uint32_t>::Make(count);
            m_toolkit.reset();
        }
        // A buffer of equal count is kept even if the shape changed, say 200 x 300 to 300 x 200,
        // so the toolkit must be given the new sides.
        if (m_toolkit) {
            m_toolkit->Init(m_pixels, width, height);
        } else {
            m_toolkit = std::make_unique<SoftwarePixToolkit>(m_pixels, width, height);
        }
        m_toolkit->Clear();
        drawLayers(*m_toolkit, *background, mirrored.get(), logo.get(), left);
        m_key = key;
        m_composed = true;
        ++m_compositions;
    }
    std::copy_n(m_pixels.data(), count, toolkit.RasterPixels());
}

}  // namespace mrth::tarnwick
