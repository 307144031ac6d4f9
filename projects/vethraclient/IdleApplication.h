#pragma once
// The application object until the game's own one exists: it keeps the
// frame loop running at 60 frames per second and does nothing else, so the
// program runs quietly until it is asked to quit.

#include <cstdint>

#include "platform/Application.h"

namespace mrth {

class IdleApplication final : public Application {
public:
    static constexpr std::uint64_t FramesPerSecond = 60;

    void OnFrame() override;

private:
    std::uint64_t m_pacedNs = 0;
};

}  // namespace mrth
