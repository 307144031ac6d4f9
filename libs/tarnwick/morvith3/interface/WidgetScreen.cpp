/*
 * Owns the layers and drives them from a clock. Building creates the layers, lets the subclass
 * fill them and points the root container at layer 0; after that, update advances the time lines
 * and draw starts from the root. The root holds a plain pointer into the layers, so it is cleared
 * before they are freed.
 */
#include "tarnwick/morvith3/interface/WidgetScreen.h"

#include <utility>

#include "platform/FrameClock.h"
#include "tarnwick/morvith3/pix/Font.h"

namespace mrth::tarnwick {

WidgetScreen::WidgetScreen() : WidgetScreen([] { return FrameClock::Process().NowMs(); }) {}

WidgetScreen::WidgetScreen(ClockMs clock) : m_clock(std::move(clock)) {}

// The root first: resetting it would otherwise reach freed layers.
WidgetScreen::~WidgetScreen() {
    m_root.initial() = m_root.current() = {};
}

void WidgetScreen::createLayers() {
    for (std::unique_ptr<WidgetLayer>& layer : m_layers) {
        layer = std::make_unique<WidgetLayer>();
        layer->setOwner(this);
    }
}

void WidgetScreen::build() {
    createLayers();
    fillLayers();
    m_font = loadBuiltinFont();
    m_root.initial() = ContainerProperties{m_layers[0].get(), 0, 0, true};
    // Copies the initial set into the current one and, through the container, resets layer 0.
    m_root.reset();
}

void WidgetScreen::unload() {
    m_root.initial() = m_root.current() = {};
    for (std::unique_ptr<WidgetLayer>& layer : m_layers) layer.reset();
    m_font.reset();
}

void WidgetScreen::update(std::uint32_t progress) {
    const std::uint64_t now = m_clock();
    // A last update of 0 stands for none yet. Readings of 1000 and then 1016 give 16, while a
    // clock that went backwards gives 0 instead of a huge unsigned difference.
    const std::uint64_t delta = m_lastUpdate != 0 && m_lastUpdate < now ? now - m_lastUpdate : 0;
    m_lastUpdate = now;
    for (const std::unique_ptr<WidgetLayer>& layer : m_layers) {
        if (layer) layer->advance(static_cast<std::uint32_t>(delta), progress);
    }
}

void WidgetScreen::draw(PixToolkit& canvas, std::int32_t x, std::int32_t y) {
    // Layer 0 doubles as the check that the screen is built; the container ignores it as holding
    // layer.
    if (m_layers[0]) m_root.draw(canvas, *m_layers[0], x, y);
}

void WidgetScreen::setText(std::string_view text) {
    m_text.assign(text);
}

void WidgetScreen::playLabel(std::string_view name) {
    for (const std::unique_ptr<WidgetLayer>& layer : m_layers) {
        if (layer) layer->playLabel(name);
    }
}

}  // namespace mrth::tarnwick
