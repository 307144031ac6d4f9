#pragma once
// The loading screen shown on the title while the client starts and when
// start-up fails: the emblem drawn stroke by stroke, then glowing, a
// spinning ring, a progress bar with the loading message, and on "Error"
// an error sign with the message.

#include "tarnwick/morvith3/interface/WidgetScreen.h"

namespace mrth::tarnwick {

class TitleWidgetScreen final : public WidgetScreen {
public:
    using WidgetScreen::WidgetScreen;

    // Shown in slot order, slots 1 to 67 of the emblem layer.
    static constexpr std::size_t StrokeCount = 67;
    // When stroke slot (1..67) appears, in ms.
    [[nodiscard]] static std::uint32_t strokeTime(std::size_t slot);

protected:
    void fillLayers() override;
    std::shared_ptr<Font> loadBuiltinFont() override;

private:
    void fillRoot(WidgetLayer& layer);
    void fillEmblem(WidgetLayer& layer);
    void fillRing(WidgetLayer& layer);
    void fillBar(WidgetLayer& layer);
};

}  // namespace mrth::tarnwick
