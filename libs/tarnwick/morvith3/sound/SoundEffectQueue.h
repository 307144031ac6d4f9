#pragma once
// The game's queue of sound effects waiting to play: up to 50 entries in
// arrival order, each a sound id, a loop count, a delay in ticks, a
// position word (0 for effects that are not positional) and the effect
// once it has loaded. Once a tick the entries count down; an entry loads
// its effect, and when due plays it into the sound-effect mixer at a
// volume by the listener's distance, then leaves on the next tick. An
// entry whose effect never becomes available leaves when its delay falls
// below -10. Logic thread only.
//
// A tick makes effects itself only up to EffectSynthesis::TickWorkUnits;
// the rest go to a worker (an effect no tick could afford as soon as it
// loads, so its delay hides the work) and play on the tick that finds them
// made. A due entry waiting for its worker does not age.

#include <array>
#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/sound/EffectSynthesis.h"

namespace mrth {
class TPSingleton;
}

namespace mrth::tarnwick {

class RawSound;

class Archive;
class PcmStreamMixer;
class RawPcmStream;
class Resampler;
class SoundEffect;

// A frame's sound: id, loop count and range in tiles in one word.
struct SoundWord {
    static constexpr std::int32_t id(std::int32_t word) { return word >> 8; }
    static constexpr std::int32_t loops(std::int32_t word) { return (word >> 4) & 7; }
    static constexpr std::int32_t range(std::int32_t word) { return word & 15; }
};

class SoundEffectQueue {
public:
    static constexpr std::int32_t Capacity = 50;
    static constexpr std::int32_t FineTile = 128;
    // An entry leaves once its delay falls below this.
    static constexpr std::int32_t LastDelay = -10;
    // The delay of an entry that has played: it leaves on the next tick.
    static constexpr std::int32_t PlayedDelay = -100;

    // What a tick plays through: the effect archive, the listener's fine
    // position, the two volumes (0..127), where voices go and the pool that
    // makes costly effects (null: the program's). Without the archive
    // nothing loads; without a mixer or resampler due effects are dropped
    // unheard.
    struct Playback {
        Archive* effects = nullptr;
        std::int32_t listenerX = 0;
        std::int32_t listenerY = 0;
        std::int32_t effectVolume = 0;
        std::int32_t areaVolume = 0;
        PcmStreamMixer* mixer = nullptr;
        const Resampler* resampler = nullptr;
        TPSingleton* pool = nullptr;

        TPSingleton& Pool() const;
        bool CanPlay() const { return mixer != nullptr && resampler != nullptr; }
    };

    // Tile x << 16 | tile y << 8 | range in tiles, from a fine position.
    static std::int32_t PositionWord(std::int32_t fineX, std::int32_t fineY, std::int32_t range);
    // The volume of a positional entry for a listener: (range - distance)
    // × area volume / range, 0 beyond the range. A range of 0 plays at the
    // full area volume at a distance of 0 or less.
    static std::int32_t PositionalVolume(std::int32_t position, std::int32_t listenerX,
                                         std::int32_t listenerY, std::int32_t areaVolume);

    // An effect's sound, resampled to the player's rate, as a voice at
    // volume (0..255) with the loop count (negative: endless), added to the
    // playback's mixer; null without a mixer, or for a sound of no samples.
    static std::shared_ptr<RawPcmStream> StartVoice(std::shared_ptr<RawSound> sound,
                                                    std::int32_t volume, std::int32_t loopCount,
                                                    const Playback& playback);

    std::int32_t count() const { return m_count; }
    bool isFull() const { return m_count >= Capacity; }
    // Appends unless full; answers whether it did.
    bool append(std::int32_t id, std::int32_t loops, std::int32_t delay, std::int32_t position);
    // Count 0: a new region's positions mean nothing.
    void clear();
    // One tick of every entry.
    void update(const Playback& playback);

    std::int32_t id(std::int32_t i) const { return m_ids[Index(i)]; }
    std::int32_t loops(std::int32_t i) const { return m_loops[Index(i)]; }
    std::int32_t delay(std::int32_t i) const { return m_delays[Index(i)]; }
    std::int32_t position(std::int32_t i) const { return m_positions[Index(i)]; }
    // The loaded effect until its sound is being made.
    const std::shared_ptr<SoundEffect>& effect(std::int32_t i) const {
        return m_effects[Index(i)];
    }
    // A worker makes the entry's sound.
    bool isSynthesising(std::int32_t i) const {
        return m_making[Index(i)].Current() == EffectSynthesis::State::Working;
    }

private:
    static std::size_t Index(std::int32_t i) { return static_cast<std::size_t>(i); }
    void remove(std::int32_t i);
    std::int32_t volumeOf(std::int32_t i, const Playback& playback) const;
    // The due entry's sound, made or begun; played once made.
    void play(std::int32_t i, const Playback& playback, std::int64_t& allowance);

    std::int32_t m_count = 0;
    std::array<std::int32_t, Capacity> m_ids{};
    std::array<std::int32_t, Capacity> m_loops{};
    std::array<std::int32_t, Capacity> m_delays{};
    std::array<std::int32_t, Capacity> m_positions{};
    std::array<std::shared_ptr<SoundEffect>, Capacity> m_effects;
    std::array<EffectSynthesis, Capacity> m_making;
};

}  // namespace mrth::tarnwick
