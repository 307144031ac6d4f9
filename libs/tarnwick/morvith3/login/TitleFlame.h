#pragma once
// The fire beside the title screen: a 128 x 256 grid of heat that rises one
// row a cycle, is cooled by a scrolling noise map into which a mask image's
// shape is cut now and then, is fed from below by seeds and sparks, softened
// by a box blur, and blended into the raster through a palette that fades
// now and then from red to green or blue.
//
// Every random number comes from the game's shared generator, in a fixed
// order, so a seed gives one fire. All grids are allocated with the object;
// nothing is allocated while it runs. Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {

class IndexedSprite;
class PixToolkit;

class TitleFlame {
public:
    static constexpr std::int32_t Columns = 128;
    static constexpr std::int32_t Rows = 256;
    static constexpr std::int32_t Cells = Columns * Rows;
    static constexpr std::int32_t MaskCount = 12;
    static constexpr std::int32_t FadeStart = 1024;

    using Palette = std::array<std::uint32_t, 256>;

    // masks: the images of the mask archive; the first 12 shape the fire.
    explicit TitleFlame(std::vector<std::shared_ptr<IndexedSprite>> masks);

    // Palettes built, sway and heat cleared, a first cooling map made.
    void init();
    // Only the cooling scroll and the pending sparks.
    void reset();
    // Advances when clock moved by 1..255 since the last draw, then blits
    // at x. The first draw only records the clock.
    void draw(std::int32_t x, std::int32_t clock, PixToolkit& toolkit);

    void advance(std::int32_t cycles, std::int32_t clock);
    void drawFrame(std::int32_t x, PixToolkit& toolkit);
    void composePalette(std::int32_t timer, const Palette& palette);
    // Heat rows 0..253 into raster rows 9..262 from column x, swayed; rows
    // and columns outside the raster are skipped.
    void blit(PixToolkit& toolkit, std::int32_t x);
    // mask null: noise only.
    void generateCoolingMap(const IndexedSprite* mask);

    // Per channel (a * (256 - w) + b * w) >> 8; the top byte 0.
    static std::uint32_t blendColour(std::uint32_t a, std::uint32_t b, std::int32_t weight);

    const std::vector<std::int32_t>& heat() const { return m_heat; }
    const std::vector<std::int32_t>& coolingMap() const { return m_coolingMap; }
    const Palette& basePalette() const { return m_basePalette; }
    const Palette& greenPalette() const { return m_greenPalette; }
    const Palette& bluePalette() const { return m_bluePalette; }
    const Palette& currentPalette() const { return m_currentPalette; }
    std::int32_t coolingOffset() const { return m_coolingOffset; }
    std::int32_t greenFade() const { return m_greenFade; }
    std::int32_t blueFade() const { return m_blueFade; }
    void setGreenFade(std::int32_t timer) { m_greenFade = timer; }
    const std::array<std::int32_t, Rows>& rowSway() const { return m_rowSway; }
    void setRowSway(std::int32_t row, std::int32_t value) {
        m_rowSway[static_cast<std::size_t>(row)] = value;
    }

private:
    void blurHeat(std::int32_t radius);

    std::vector<std::shared_ptr<IndexedSprite>> m_masks;
    std::array<std::int32_t, Rows> m_rowSway{};
    std::int32_t m_swayTime = 0;
    Palette m_currentPalette{};
    Palette m_basePalette{};
    Palette m_greenPalette{};
    Palette m_bluePalette{};
    std::int32_t m_greenFade = 0;
    std::int32_t m_blueFade = 0;
    std::vector<std::int32_t> m_heat;
    std::vector<std::int32_t> m_heatScratch;
    std::vector<std::int32_t> m_coolingMap;
    std::vector<std::int32_t> m_coolingScratch;
    std::int32_t m_coolingOffset = 0;
    std::int32_t m_pendingSparkCycles = 0;
    std::int32_t m_lastCycle = 0;
};

}  // namespace mrth::tarnwick
