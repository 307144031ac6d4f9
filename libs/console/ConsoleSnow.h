#pragma once
// The console's snow in the winter months: up to 1000 white flakes drift
// down with a sideways sway, gusts now and then blow flakes across from the
// left, and flakes that land pile up in drifts that slide sideways like
// sand. Decoration only; made at the first snow draw after an open and gone
// when the console closes.
//
// Random numbers come from the game's shared generator (LcgNextState).
// Times are frame-clock milliseconds. Logic thread only.

#include <cstdint>
#include <utility>
#include <vector>

namespace mrth {

// What the snow draws with; alphas 0..255.
class ConsoleSnowCanvas {
public:
    virtual ~ConsoleSnowCanvas() = default;
    virtual void FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               std::uint32_t rgb, std::int32_t alpha) = 0;
    // Both end points included.
    virtual void DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::uint32_t rgb, std::int32_t alpha) = 0;
};

class ConsoleSnow {
public:
    static constexpr std::size_t MaxFlakes = 1000;
    static constexpr std::uint32_t FlakeRgb = 0xFFFFFF;
    static constexpr std::int32_t FlakeSide = 2;
    static constexpr std::int32_t PileAlpha = 40;
    static constexpr std::uint64_t FirstGustWithinMs = 10'000;
    static constexpr std::uint64_t GustGapMs = 15'000;

    struct Flake {
        float x = 0.0f;
        float y = 0.0f;
        float baseX = 0.0f;
        float fallSpeed = 0.0f;  // pixels a second
        float phase = 0.0f;
        float drift = 0.0f;  // pixels a second to the right; 0 for ordinary flakes
        std::int32_t alpha = 0;
    };

    // The first gust comes within 10 s of now. The pool is allocated here,
    // once.
    explicit ConsoleSnow(std::uint64_t nowMs);

    // One drawn frame over an area of w x h pixels from the canvas origin:
    // the piles follow the width, then update, spawn and draw.
    void Run(std::uint64_t nowMs, std::int32_t w, std::int32_t h, ConsoleSnowCanvas& canvas);

    // The steps of Run.
    void ResizePiles(std::int32_t w);
    // Moves every flake; those that land settle. The first call only
    // records the time.
    void Update(std::uint64_t nowMs, std::int32_t w, std::int32_t h);
    // Ordinary flakes at 100 a second while the pool has room, and the gusts.
    void Spawn(std::uint64_t nowMs, std::int32_t w);
    void Draw(ConsoleSnowCanvas& canvas, std::int32_t h) const;

    // A grain at column i slides onto a neighbour two or more lower (the
    // left one first) until it rests.
    void Settle(std::int32_t column);
    // A new flake at (x, y) with the drift; false when the pool is full.
    bool AddFlake(float x, float y, float drift);

    const std::vector<Flake>& Flakes() const { return m_flakes; }
    const std::vector<std::uint16_t>& Piles() const { return m_piles; }
    // For tests: drifts as they stand.
    void SetPiles(std::vector<std::uint16_t> piles) { m_piles = std::move(piles); }
    bool GustActive() const { return m_gustActive; }
    std::int32_t GustPosition() const { return m_gustPosition; }
    std::uint64_t NextGustMs() const { return m_nextGustMs; }
    // False until the first update.
    bool Updated() const { return m_updated; }

private:
    void RemoveFlake(std::size_t index);

    // The active flakes; one is removed by moving the last into its place.
    std::vector<Flake> m_flakes;
    std::vector<std::uint16_t> m_piles;
    bool m_updated = false;
    std::uint64_t m_lastUpdateMs = 0;
    std::uint64_t m_nextGustMs = 0;
    double m_spawnCredit = 0.0;
    bool m_gustActive = false;
    std::int32_t m_gustPosition = -1;
    bool m_spawned = false;
    std::uint64_t m_lastSpawnMs = 0;
};

}  // namespace mrth
