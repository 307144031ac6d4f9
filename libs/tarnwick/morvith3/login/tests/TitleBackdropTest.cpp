// The title's backdrop copied from its composed canvas gives the pixels
// drawing it anew gives, whatever the frame held before; a new place or
// new images compose it again, and the opening's clip draws it directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/login/TitleBackdrop.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t Width = 200;
constexpr std::int32_t Height = 120;

std::shared_ptr<Sprite> Pattern(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    auto sprite = std::make_shared<Sprite>(width, height);
    for (std::size_t i = 0; i < sprite->m_pixels.size(); ++i) {
        // Some transparent pixels, so that what lies under them shows.
        const auto value = static_cast<std::uint32_t>(i * 2654435761u + seed);
        sprite->m_pixels[i] = (value & 7) == 0 ? 0 : (value | 0xff000000u);
    }
    return sprite;
}

std::shared_ptr<IndexedSprite> Logo() {
    auto logo = std::make_shared<IndexedSprite>();
    logo->m_width = logo->m_fullWidth = 40;
    logo->m_height = logo->m_fullHeight = 20;
    logo->m_palette = SharedArray<std::uint32_t>::Make(4);
    for (std::size_t i = 0; i < 4; ++i)
        logo->m_palette[i] = 0x102030u * static_cast<std::uint32_t>(i);
    logo->m_indices.resize(40 * 20);
    for (std::size_t i = 0; i < logo->m_indices.size(); ++i)
        logo->m_indices[i] = static_cast<std::uint8_t>(i % 4);
    return logo;
}

struct Canvas {
    Canvas()
        : pixels(SharedArray<std::uint32_t>::Make(Width * Height)),
          toolkit(pixels, Width, Height) {}
    std::vector<std::uint32_t> picture() const {
        return std::vector<std::uint32_t>(pixels.data(), pixels.data() + pixels.size());
    }
    SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
};

// What the screen drew before the backdrop was kept: cleared, then the layers.
std::vector<std::uint32_t> DrawnAnew(const std::shared_ptr<Sprite>& background,
                                     const std::shared_ptr<Sprite>& mirrored,
                                     const std::shared_ptr<IndexedSprite>& logo, std::int32_t left,
                                     std::int32_t clipLeft = 0, std::int32_t clipRight = Width) {
    Canvas canvas;
    canvas.toolkit.Clear();
    canvas.toolkit.SetClip(clipLeft, 0, clipRight, Height);
    canvas.toolkit.DrawSprite(*background, left + 383 - background->m_fullWidth, 0);
    canvas.toolkit.DrawSprite(*mirrored, left + 382, 0);
    canvas.toolkit.DrawIndexedSprite(*logo, left + 382 - logo->m_fullWidth / 2 - logo->m_yOffset,
                                     89 - logo->m_fullHeight / 2);
    return canvas.picture();
}

TEST(TitleBackdropTest, CopiedBackdropEqualsTheBackdropDrawnAnew) {
    const auto background = Pattern(300, 100, 1);
    const auto mirrored = Pattern(300, 100, 2);
    const auto logo = Logo();
    TitleBackdrop backdrop;
    Canvas canvas;
    struct Step {
        std::int32_t left;
        bool otherImage;
        std::uint64_t compositions;
    };
    const Step steps[] = {{-280, false, 1}, {-280, false, 1}, {-300, false, 2}, {-300, true, 3}};
    auto other = Pattern(300, 100, 3);
    for (const Step& step : steps) {
        // Whatever the last frame left there.
        canvas.toolkit.FillRect(0, 0, Width, Height, 0x00ff00);
        const auto& shown = step.otherImage ? other : background;
        backdrop.draw(canvas.toolkit, shown, mirrored, logo, step.left);
        EXPECT_EQ(canvas.picture(), DrawnAnew(shown, mirrored, logo, step.left)) << step.left;
        EXPECT_EQ(backdrop.compositions(), step.compositions);
    }
    // Under the opening's clip it is drawn there, not copied.
    canvas.toolkit.SetClip(50, 0, 150, Height);
    backdrop.draw(canvas.toolkit, other, mirrored, logo, -300);
    EXPECT_EQ(backdrop.compositions(), 3u);
    canvas.toolkit.ResetClip();
    EXPECT_EQ(canvas.picture(), DrawnAnew(other, mirrored, logo, -300, 50, 150))
        << "the whole canvas cleared, the layers under the clip";
}

}  // namespace
}  // namespace mrth::tarnwick
