#pragma once
// A bitmap font and the toolkit it draws into, as the shell's overlay font
// (the build-information overlay draws with it).

#include <memory>

#include "platform/TextFont.h"
#include "tarnwick/morvith3/pix/Font.h"

namespace mrth::tarnwick {

class PixToolkit;

class BitmapTextFont final : public mrth::TextFont {
public:
    // The toolkit outlives the adapter.
    BitmapTextFont(std::shared_ptr<const Font> font, PixToolkit& toolkit)
        : m_font(std::move(font)), m_toolkit(toolkit) {}

    std::int32_t LineHeight() const override;
    void DrawLeft(const char* text, std::int32_t x, std::int32_t baselineY, std::uint32_t colour,
                  std::int32_t shadow) override;
    std::int32_t DrawLines(const char* text, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::uint32_t colour, std::int32_t shadow,
                           TextAlignX alignX, TextAlignY alignY, std::int32_t lineHeight) override;

private:
    std::shared_ptr<const Font> m_font;
    PixToolkit& m_toolkit;
};

}  // namespace mrth::tarnwick
