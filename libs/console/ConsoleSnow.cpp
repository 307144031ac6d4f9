/*
 * Simulates and draws falling snow, one frame for each Run. Flakes fall and sway in Update until
 * they meet the pile of their column, where they are removed and Settle adds a grain; Spawn then
 * adds new ones at the top, and Draw shows flakes and piles. The pile heights, one per pixel
 * column, are shared by these steps, so ResizePiles has to come first. Update and Spawn keep
 * separate clocks, and each must be given times from the same source.
 */
#include "console/ConsoleSnow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/LcgRandom.h"

namespace mrth {
namespace {

constexpr double TwoTo26 = 67'108'864.0;
constexpr double TwoTo28 = 268'435'456.0;
constexpr double TwoTo29 = 536'870'912.0;
constexpr double TwoTo31 = 2'147'483'648.0;

constexpr double SpawnPerMs = 0.1;
constexpr double GustPixelsPerMs = 0.12;
constexpr double GustFallFactor = 1.5;
constexpr std::int32_t GustWidthDivisor = 10;
constexpr float SwayPerPixel = 0.05f;
constexpr float SwayPixels = 20.0f;

double RandomState() {
    return static_cast<double>(LcgNextState());
}

// A draw scaled to 0..n - 1: ((r >> 15) x n) >> 15.
std::int32_t Below(std::int32_t n) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(LcgNextState() >> 15) * n) >> 15);
}

// Truncated towards zero and kept within 32 bits (a flake blown far off
// the area still compares sensibly).
std::int32_t Trunc(double value) {
    // The negated comparison also catches NaN, which gives the minimum instead of an undefined
    // conversion.
    if (!(value > -2'147'483'648.0)) return std::numeric_limits<std::int32_t>::min();
    if (!(value < 2'147'483'647.0)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

ConsoleSnow::ConsoleSnow(std::uint64_t nowMs)
    : m_nextGustMs(
          nowMs + static_cast<std::uint64_t>(Below(static_cast<std::int32_t>(FirstGustWithinMs)))) {
    // AddFlake never exceeds this size, so the flakes are not reallocated while the snow runs.
    m_flakes.reserve(MaxFlakes);
}

void ConsoleSnow::Run(std::uint64_t nowMs, std::int32_t w, std::int32_t h,
                      ConsoleSnowCanvas& canvas) {
    ResizePiles(w);
    Update(nowMs, w, h);
    Spawn(nowMs, w);
    Draw(canvas, h);
}

void ConsoleSnow::ResizePiles(std::int32_t w) {
    // A wider area gains empty columns on the right and a narrower one loses those on the right;
    // the other heights stay.
    const auto columns = static_cast<std::size_t>(std::max(w, 0));
    if (m_piles.size() != columns) m_piles.resize(columns, 0);
}

bool ConsoleSnow::AddFlake(float x, float y, float drift) {
    if (m_flakes.size() >= MaxFlakes) return false;
    Flake& flake = m_flakes.emplace_back();
    flake.x = x;
    flake.baseX = x;
    flake.y = y;
    // A generator state of 2^29 gives phase 45 here and a fall speed of 50 + 5 = 55 pixels a
    // second below.
    flake.phase = static_cast<float>(RandomState() * 45.0 / TwoTo29);
    flake.fallSpeed = static_cast<float>(50.0 + RandomState() * 5.0 / TwoTo29);
    flake.alpha = Below(120);
    flake.drift = drift;
    return true;
}

void ConsoleSnow::RemoveFlake(std::size_t index) {
    m_flakes[index] = m_flakes.back();
    m_flakes.pop_back();
}

void ConsoleSnow::Update(std::uint64_t nowMs, std::int32_t w, std::int32_t h) {
    if (!m_updated) {
        m_updated = true;
        m_lastUpdateMs = nowMs;
        return;
    }
    const float dt =
        nowMs > m_lastUpdateMs ? static_cast<float>(nowMs - m_lastUpdateMs) * 0.001f : 0.0f;
    const auto columns =
        static_cast<std::int32_t>(std::min<std::size_t>(m_piles.size(), std::max(w, 0)));
    // The index advances only when the flake stays: RemoveFlake puts the last flake in this place,
    // and that one has yet to be moved.
    for (std::size_t i = 0; i < m_flakes.size();) {
        Flake& flake = m_flakes[i];
        flake.y += dt * flake.fallSpeed;
        if (flake.drift > 0.0f) flake.baseX += dt * flake.drift;
        // The sway depends on the height fallen, not on time, and reaches 20 pixels to either side
        // of baseX.
        flake.x = std::sin((flake.y + flake.phase) * SwayPerPixel) * SwayPixels + flake.baseX;
        const std::int32_t column = Trunc(flake.x);
        const std::int32_t row = Trunc(flake.y);
        if (column < 0 || column >= columns) {
            // A flake beside the area lives on until it is below the bottom, since sway or drift
            // may still bring it in. Gust flakes can start out there on the left.
            if (row > h) {
                RemoveFlake(i);
                continue;
            }
        } else if (static_cast<std::int64_t>(m_piles[static_cast<std::size_t>(column)]) >=
                   std::int64_t{h} - row) {
            // The row is measured against the pile top: with h 300 and a pile of 5, a flake lands
            // from row 295 on. From here the flake reference names another flake, so only the
            // local column is used.
            RemoveFlake(i);
            Settle(column);
            continue;
        }
        ++i;
    }
    m_lastUpdateMs = nowMs;
}

// Heights 0, 1, 1 with a grain at column 1 become 0, 2, 1; the left neighbour is two lower, so the
// grain slides and leaves 1, 1, 1. Each slide ends on a lower height than before, so the loop
// ends.
void ConsoleSnow::Settle(std::int32_t column) {
    const auto w = static_cast<std::int32_t>(m_piles.size());
    if (column < 0 || column >= w) return;
    auto at = static_cast<std::size_t>(column);
    for (;;) {
        // Saturates: a console left open for days keeps its drifts.
        if (m_piles[at] < std::numeric_limits<std::uint16_t>::max()) ++m_piles[at];
        const std::int32_t here = m_piles[at];
        if (at > 0 && m_piles[at - 1] < here - 1) {
            --m_piles[at];
            --at;
        } else if (at + 1 < m_piles.size() && m_piles[at + 1] < here - 1) {
            --m_piles[at];
            ++at;
        } else {
            return;
        }
    }
}

void ConsoleSnow::Spawn(std::uint64_t nowMs, std::int32_t w) {
    const bool spawnedBefore = m_spawned;
    const std::uint64_t elapsed =
        spawnedBefore && nowMs > m_lastSpawnMs ? nowMs - m_lastSpawnMs : 0;
    // The first call has no elapsed time and counts as one whole flake. Later, 25 ms add 2.5 to
    // the credit: two flakes now, and 0.5 kept for the next frame.
    const double amount = spawnedBefore ? static_cast<double>(elapsed) * SpawnPerMs : 1.0;
    m_spawnCredit += amount;

    if (m_nextGustMs < nowMs) {
        m_gustActive = true;
        // The gust starts half a width left of the area, so its flakes enter from outside.
        m_gustPosition = -(w / 2);
        m_nextGustMs =
            nowMs + GustGapMs + static_cast<std::uint64_t>(RandomState() * 1875.0 / TwoTo26);
    } else if (m_gustActive) {
        // At least one pixel a frame, so that a gust moves on even when no time has passed; 20 ms
        // give 2.4, cut to 2.
        const double step =
            std::max(1.0, std::trunc(static_cast<double>(elapsed) * GustPixelsPerMs));
        m_gustPosition = Trunc(
            std::min(static_cast<double>(m_gustPosition) + step, static_cast<double>(w) + 1.0));
        if (m_gustPosition > w) {
            m_gustPosition = -1;
            m_gustActive = false;
        } else {
            // With 20 ms elapsed the amount is 2, and a state of 2^29 gives 2 x 1.25 = 2.5, so two
            // flakes.
            const double count = std::trunc(amount * RandomState() * 5.0 / TwoTo31);
            for (double k = 0; k < count && m_flakes.size() < MaxFlakes; ++k) {
                const auto x = static_cast<float>(m_gustPosition + Below(w / GustWidthDivisor));
                const auto drift = static_cast<float>(200.0 + RandomState() * 25.0 / TwoTo28);
                (void)AddFlake(x, 0.0f, drift);
                // The loop condition has checked for room, so AddFlake succeeded and the last
                // flake is the new one.
                m_flakes.back().fallSpeed *= static_cast<float>(GustFallFactor);
            }
        }
    }

    if (m_spawnCredit >= 1.0) {
        // A full pool leaves the credit unspent, and it carries over to later frames.
        while (m_flakes.size() < MaxFlakes) {
            (void)AddFlake(static_cast<float>(Below(w - 1)), 0.0f, 0.0f);
            m_spawnCredit -= 1.0;
            if (m_spawnCredit < 1.0) break;
        }
    }
    m_lastSpawnMs = nowMs;
    m_spawned = true;
}

void ConsoleSnow::Draw(ConsoleSnowCanvas& canvas, std::int32_t h) const {
    for (const Flake& flake : m_flakes) {
        canvas.FillRectAlpha(Trunc(flake.x + 0.5), Trunc(flake.y + 0.5), FlakeSide, FlakeSide,
                             FlakeRgb, flake.alpha);
    }
    for (std::size_t i = 0; i < m_piles.size(); ++i) {
        // The line includes both end points, so an empty column would still draw a pixel at h.
        if (m_piles[i] == 0) continue;
        const auto x = static_cast<std::int32_t>(i);
        canvas.DrawLineAlpha(x, h, x, h - m_piles[i], FlakeRgb, PileAlpha);
    }
}

}  // namespace mrth
