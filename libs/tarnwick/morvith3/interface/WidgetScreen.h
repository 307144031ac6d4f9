#pragma once
// The retained-mode loading screen: four time-line layers under a root
// container that shows layer 0, a built-in font and the one text every text
// widget shows. A subclass gives the content; the screen is updated and
// drawn once per frame on the logic thread, its time taken from the
// application's frame clock.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/interface/Widget.h"
#include "tarnwick/morvith3/interface/WidgetLayer.h"

namespace mrth::tarnwick {

class Font;
class PixToolkit;

class WidgetScreen {
public:
    static constexpr std::size_t LayerCount = 4;
    using ClockMs = std::function<std::uint64_t()>;

    // Reads the process frame clock.
    WidgetScreen();
    explicit WidgetScreen(ClockMs clock);
    virtual ~WidgetScreen();
    WidgetScreen(const WidgetScreen&) = delete;
    WidgetScreen& operator=(const WidgetScreen&) = delete;

    // Creates the layers, fills them, loads the font and shows layer 0 at
    // (0, 0) in the root, reset to its initial state.
    virtual void build();
    // Frees the layers and the font; the root shows nothing.
    virtual void unload();
    // Advances every layer (hidden ones too) by the frame clock's time since
    // the last update; the first update and a still clock advance by 0.
    virtual void update(std::uint32_t progress);
    virtual void draw(PixToolkit& canvas, std::int32_t x, std::int32_t y);
    virtual void setText(std::string_view text);
    // On layers 0 to 3 in order; a layer without the label ignores it.
    virtual void playLabel(std::string_view name);

    // Null before build and after unload.
    [[nodiscard]] WidgetLayer* layer(std::size_t index) const {
        return index < LayerCount ? m_layers[index].get() : nullptr;
    }
    [[nodiscard]] const Font* font() const { return m_font.get(); }
    [[nodiscard]] const std::string& text() const { return m_text; }
    [[nodiscard]] const ContainerWidget& root() const { return m_root; }

protected:
    // The screen's content, given the empty layers with their owners set.
    virtual void fillLayers() {}
    // The font text widgets use; null leaves them undrawn.
    virtual std::shared_ptr<Font> loadBuiltinFont() { return nullptr; }

private:
    void createLayers();

    ClockMs m_clock;
    ContainerWidget m_root;
    std::uint64_t m_lastUpdate = 0;
    std::shared_ptr<Font> m_font;
    std::string m_text;
    std::array<std::unique_ptr<WidgetLayer>, LayerCount> m_layers;
};

}  // namespace mrth::tarnwick
