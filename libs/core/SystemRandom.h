#pragma once
// Random 32-bit numbers for the login and sign-in code: a per-thread ISAAC
// generator, seeded on the thread's first draw from the system source
// (getrandom), word by word falling back to std::random_device. No lock on
// the drawing path: each thread has its own generator.

#include <cstdint>
#include <memory>
#include <random>

#include "core/IsaacRandom.h"

namespace mrth {

// Where seed words come from; the system one reads getrandom(2).
class RandomWordSource {
public:
    virtual ~RandomWordSource() = default;
    // False when the source failed; the caller then falls back.
    [[nodiscard]] virtual bool NextWord(std::uint32_t& word) = 0;
};

std::unique_ptr<RandomWordSource> CreateSystemRandomWordSource();

class SystemRandom {
public:
    // The calling thread's random state: the fallback distribution over the
    // whole 32-bit signed range, and the generator, absent until the first
    // draw.
    struct ThreadState {
        std::uniform_int_distribution<std::int32_t> fallback{INT32_MIN, INT32_MAX};
        std::unique_ptr<IsaacRandom> generator;
    };

    virtual ~SystemRandom() = default;

    // Makes the process-wide instance over source (the system source when
    // null), destroying the one it replaces.
    static void Create(std::unique_ptr<RandomWordSource> source = nullptr);

    static ThreadState& GetFallbackDistribution();

    // The next word of the thread's generator, seeding it first on the
    // thread's first draw (making the process-wide instance if there is
    // none). A batch of 256 is handed out from its last word to its first.
    static std::uint32_t NextInt(ThreadState& state);
    static std::uint32_t NextInt() { return NextInt(GetFallbackDistribution()); }

private:
    explicit SystemRandom(std::unique_ptr<RandomWordSource> source) : m_source(std::move(source)) {}

    static void Seed(ThreadState& state);

    std::unique_ptr<RandomWordSource> m_source;
};

}  // namespace mrth
