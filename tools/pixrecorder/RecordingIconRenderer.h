#pragma once
// An icon renderer that logs each call as one line and paints marker
// pixels, so a test sees both the call order and which drawing reached
// which sprite. Targets are named i1, i2, ... in the order they are first
// bound; models by the model recorder's names; other records by name().
//
// Lines:
//   bind <target>                     centre <x> <y>
//   model <m> <pitch yaw roll cameraPitch> <x y z>
//   sprite <source> <x> <y>           (onto the bound target)
//   outline <sprite> <ARGB>           shadow <sprite> <ARGB>     (8 hex digits)
//   text <font> "<text>" <x y width height> <RGB> <shadow> <ha va lineHeight>
//
// Markers on the bound target: a model puts ModelMarker at (16, 16); an
// outline its colour at (0, 0); a shadow its colour at (35, 0); text
// TextMarker at (0, 31). A sprite draw copies the source's non-zero pixels.
// The tables hold 65536 × sin and cos of 2048 steps per turn, rounded.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "modelrecorder/RecordingModelOperations.h"
#include "tarnwick/morvith3/config/IconRenderer.h"

namespace mrth::test {

class RecordingIconRenderer final : public tarnwick::IconRenderer {
public:
    static constexpr std::uint32_t ModelMarker = 0x80FFFFFFu;
    static constexpr std::uint32_t TextMarker = 0xFF00FF00u;

    // models names the models drawn (may be null: they show as "?").
    explicit RecordingIconRenderer(const RecordingModelOperations* models = nullptr);

    const std::vector<std::string>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    std::size_t count(const std::string& prefix) const;
    void name(const void* record, std::string text) { m_names[record] = std::move(text); }
    std::string nameOf(const void* record) const;

    void bindTarget(tarnwick::Sprite& target) override;
    void setProjectionCentre(std::int32_t x, std::int32_t y) override;
    tarnwick::TrigTable sineTable() const override { return m_sine; }
    tarnwick::TrigTable cosineTable() const override { return m_cosine; }
    void drawModel(const tarnwick::Model& model, const tarnwick::ModelOrientation& angles,
                   std::int32_t x, std::int32_t y, std::int32_t z) override;
    void drawSprite(const tarnwick::Sprite& sprite, std::int32_t x, std::int32_t y) override;
    void outline(tarnwick::Sprite& sprite, std::uint32_t colour) override;
    void shadow(tarnwick::Sprite& sprite, std::uint32_t colour) override;
    void drawLines(const tarnwick::Font& font, std::string_view text,
                   const tarnwick::TextBox& box) override;

private:
    void mark(std::int32_t x, std::int32_t y, std::uint32_t colour);

    const RecordingModelOperations* m_models;
    std::array<std::int32_t, 2048> m_sine{};
    std::array<std::int32_t, 2048> m_cosine{};
    tarnwick::Sprite* m_target = nullptr;
    std::uint32_t m_targetCount = 0;
    std::vector<std::string> m_log;
    std::unordered_map<const void*, std::string> m_names;
};

// Installs the renderer for the life of the scope.
class ScopedIconRenderer {
public:
    explicit ScopedIconRenderer(tarnwick::IconRenderer& renderer) {
        tarnwick::installIconRenderer(&renderer);
    }
    ~ScopedIconRenderer() { tarnwick::installIconRenderer(nullptr); }
    ScopedIconRenderer(const ScopedIconRenderer&) = delete;
    ScopedIconRenderer& operator=(const ScopedIconRenderer&) = delete;
};

}  // namespace mrth::test
