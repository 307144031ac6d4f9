/*
 * Turns drawing calls into log lines and a few painted pixels instead of a rendered picture.
 * Model, text and sprite draws paint into the sprite bound last, through one bounds-checked pixel
 * write, while outline and shadow paint straight into the sprite passed to them. The target is
 * held as a plain pointer, so it must outlive the draws made into it.
 */
#include "pixrecorder/RecordingIconRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::test {
namespace {

// Must equal the length of the two table arrays in the header, since the constructor writes this
// many entries.
constexpr std::size_t TableSteps = 2048;
constexpr std::int32_t ModelMarkX = 16;
constexpr std::int32_t ModelMarkY = 16;
constexpr std::int32_t ShadowMarkX = 35;
constexpr std::int32_t TextMarkY = 31;

// The width is a minimum: short values get leading zeros, but a value that needs eight digits
// keeps all eight even when six are asked for.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string Numbers(std::initializer_list<std::int32_t> values) {
    std::string text;
    for (const std::int32_t value : values) {
        if (!text.empty()) text += ' ';
        text += std::to_string(value);
    }
    return text;
}

}  // namespace

RecordingIconRenderer::RecordingIconRenderer(const RecordingModelOperations* models)
    : m_models(models) {
    for (std::size_t i = 0; i < TableSteps; ++i) {
        // Step i is i/2048 of a full turn: step 256 is 45 degrees and gives a sine of 46341, step
        // 512 gives 65536.
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / TableSteps;
        m_sine[i] = static_cast<std::int32_t>(std::lround(65536 * std::sin(angle)));
        m_cosine[i] = static_cast<std::int32_t>(std::lround(65536 * std::cos(angle)));
    }
}

std::size_t RecordingIconRenderer::count(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(
        m_log.begin(), m_log.end(), [&](const auto& line) { return line.rfind(prefix, 0) == 0; }));
}

std::string RecordingIconRenderer::nameOf(const void* record) const {
    const auto found = m_names.find(record);
    // Names held here win over the model recorder's.
    if (found != m_names.end()) return found->second;
    return m_models != nullptr ? m_models->nameOf(record) : "?";
}

void RecordingIconRenderer::mark(std::int32_t x, std::int32_t y, std::uint32_t colour) {
    // With no target bound, or a point outside it, nothing is painted, though the caller has
    // already logged its line.
    if (m_target == nullptr || x < 0 || y < 0 || x >= m_target->m_width || y >= m_target->m_height)
        return;
    m_target->m_pixels[static_cast<std::size_t>(y * m_target->m_width + x)] = colour;
}

void RecordingIconRenderer::bindTarget(tarnwick::Sprite& target) {
    // Only a sprite without a name takes a new number, so binding it again, or naming it
    // beforehand, uses none up.
    if (m_names.find(&target) == m_names.end())
        m_names[&target] = "i" + std::to_string(++m_targetCount);
    m_target = &target;
    m_log.push_back("bind " + nameOf(&target));
}

void RecordingIconRenderer::setProjectionCentre(std::int32_t x, std::int32_t y) {
    m_log.push_back("centre " + Numbers({x, y}));
}

void RecordingIconRenderer::drawModel(const tarnwick::Model& model,
                                      const tarnwick::ModelOrientation& angles, std::int32_t x,
                                      std::int32_t y, std::int32_t z) {
    m_log.push_back("model " + nameOf(&model) + " " +
                    Numbers({angles.pitch, angles.yaw, angles.roll, angles.cameraPitch}) + " " +
                    Numbers({x, y, z}));
    mark(ModelMarkX, ModelMarkY, ModelMarker);
}

void RecordingIconRenderer::drawSprite(const tarnwick::Sprite& sprite, std::int32_t x,
                                       std::int32_t y) {
    m_log.push_back("sprite " + nameOf(&sprite) + " " + Numbers({x, y}));
    for (std::int32_t row = 0; row < sprite.m_height; ++row) {
        for (std::int32_t column = 0; column < sprite.m_width; ++column) {
            const std::uint32_t pixel =
                sprite.m_pixels[static_cast<std::size_t>(row * sprite.m_width + column)];
            // Clipping is per pixel: drawn at x = -1, column 0 is dropped and column 1 lands at 0.
            if (pixel != 0) mark(x + column, y + row, pixel);
        }
    }
}

void RecordingIconRenderer::outline(tarnwick::Sprite& sprite, std::uint32_t colour) {
    m_log.push_back("outline " + nameOf(&sprite) + " " + Hex(colour, 8));
    if (!sprite.m_pixels.empty()) sprite.m_pixels[0] = colour;
}

void RecordingIconRenderer::shadow(tarnwick::Sprite& sprite, std::uint32_t colour) {
    m_log.push_back("shadow " + nameOf(&sprite) + " " + Hex(colour, 8));
    // The mark is a plain index into the first row, so the width must be at least 36; at 35, index
    // 35 would be the start of the second row.
    if (sprite.m_width > ShadowMarkX && sprite.m_height > 0)
        sprite.m_pixels[static_cast<std::size_t>(ShadowMarkX)] = colour;
}

void RecordingIconRenderer::drawLines(const tarnwick::Font& font, std::string_view text,
                                      const tarnwick::TextBox& box) {
    // The text colour is in hex, the shadow colour in decimal.
    m_log.push_back("text " + nameOf(&font) + " \"" + std::string(text) + "\" " +
                    Numbers({box.x, box.y, box.width, box.height}) + " " +
                    Hex(static_cast<std::uint32_t>(box.colour), 6) + " " +
                    std::to_string(box.shadowColour) + " " +
                    Numbers({box.horizontalAlignment, box.verticalAlignment, box.lineHeight}));
    // Targets under 32 rows high get no text mark.
    mark(0, TextMarkY, TextMarker);
}

}  // namespace mrth::test
