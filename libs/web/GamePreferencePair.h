#pragma once
// The process-wide record of two integers that the game preferences create
// and read. The mouse adapter makes sure it exists (zeroed) when its spare
// list fires; whoever creates it first decides its values. Any thread.

#include <atomic>
#include <cstdint>

namespace mrth::tarnwick {

class GamePreferencePair {
public:
    // Null until the record has been created.
    static GamePreferencePair* find();
    // The record, created zeroed when absent; an existing one is left alone.
    static GamePreferencePair& ensure();

    std::atomic<std::int32_t> first{0};
    std::atomic<std::int32_t> second{0};
};

}  // namespace mrth::tarnwick
