/*
 * Moves view values such as sky colour and fog smoothly between targets, as a pure function of the
 * caller's clock: nothing ticks, each read works out the value for the given time. A retarget
 * starts from the value reached so far, so a change in mid-transition does not jump. The sky and
 * fog classes build on this and push their current values to a render context when one is set. A
 * loader for single head icons sits beside them.
 */
#include "tarnwick/morvith3/world/GameViewState.h"

#include <cmath>

#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"

namespace mrth::tarnwick {
namespace {

// The share of the way from start to end at now, 0 before, 1 at or after
// the end.
double TransitionShare(std::uint64_t start, std::uint64_t end, std::uint64_t now) {
    // Checked before the subtraction, which is unsigned and would wrap for an earlier now.
    if (now < start) return 0.0;
    // Also covers start equal to end, so the division below never has a zero divisor.
    if (now >= end) return 1.0;
    // For a start of 1000 and an end of 1600, a now of 1150 gives 150 / 600 = 0.25.
    return static_cast<double>(now - start) / static_cast<double>(end - start);
}

// From the transition's value now to the new one over duration (0: at once).
template <typename Transition, typename Value>
void Retarget(Transition& t, std::uint64_t now, const Value& value, std::uint64_t duration) {
    if (duration == 0) {
        t.to = value;
        // With an end of 0, each now from start onwards has share 1 and reads the new value; from
        // no longer matters.
        t.end = 0;
        return;
    }
    // Must come before the other fields change, since valueAt reads them.
    t.from = t.valueAt(now);
    t.start = now;
    t.to = value;
    t.end = now + duration;
}

}  // namespace

float ScalarTransition::valueAt(std::uint64_t now) const {
    const double share = TransitionShare(start, end, now);
    return static_cast<float>(from + (static_cast<double>(to) - from) * share);
}

void ScalarTransition::retarget(std::uint64_t now, float value, std::uint64_t duration) {
    Retarget(*this, now, value, duration);
}

std::array<float, 4> ColourTransition::valueAt(std::uint64_t now) const {
    const double share = TransitionShare(start, end, now);
    std::array<float, 4> value{};
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<float>(from[i] + (static_cast<double>(to[i]) - from[i]) * share);
    return value;
}

void ColourTransition::retarget(std::uint64_t now, const std::array<float, 4>& value,
                                std::uint64_t duration) {
    Retarget(*this, now, value, duration);
}

bool SkyColourTransition::differsFromCurrent(std::uint64_t now,
                                             const std::array<float, 4>& target) const {
    const std::array<float, 4> current = m_colour.valueAt(now);
    // Alpha is left out, so a target that differs only in alpha counts as equal.
    return current[0] != target[0] || current[1] != target[1] || current[2] != target[2];
}

void SkyColourTransition::apply(std::uint64_t now) const {
    if (!m_context) return;
    const std::array<float, 4> colour = m_colour.valueAt(now);
    m_context->SetSkyColour(colour[0], colour[1], colour[2], colour[3]);
}

void FogTransition::setIntensityForDrawDistance(std::uint64_t now, std::int32_t drawDistance) {
    // The start distance as it is at now, even in mid-transition; a later setStartDistance does
    // not work the intensity out again.
    const double start = m_startDistance.valueAt(now);
    // A start of 0 would make the exponent infinite: no fog then.
    const double intensity =
        start > 0.0 ? -std::log(std::pow(0.95, 1.0 / start)) / (drawDistance + DistanceOffset)
                    : 0.0;
    // The logarithm comes to about 0.0513 / start: a start of 7 and a draw distance of 30 give
    // 0.00733 / 40, about 0.00018.
    m_intensity.retarget(now, static_cast<float>(intensity), DurationMs);
}

std::shared_ptr<const Sprite> loadNpcHeadIcon(Archive* sprites, std::int32_t group,
                                              std::int32_t index) {
    if (sprites == nullptr || group < 0 || index < 0) return nullptr;
    const SpriteArray set = loadSpriteArray(*sprites, group, 0);
    return static_cast<std::size_t>(index) < set.size() ? set[static_cast<std::size_t>(index)]
                                                        : nullptr;
}

void FogTransition::apply(std::uint64_t now) const {
    if (!m_context) return;
    m_context->SetFog(m_intensity.valueAt(now), m_startDistance.valueAt(now));
}

}  // namespace mrth::tarnwick
