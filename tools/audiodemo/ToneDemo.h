#pragma once
// A sine tone through the master bus of a running audio output, fed the
// way the PCM player feeds it: 256-frame float blocks added at the centre
// pan while the bus holds less than half its ring.

#include <functional>

namespace mrth::tarnwick {
class AudioOutput;
}

namespace mrth::test {

struct ToneSettings {
    double frequency = 1000.0;
    double seconds = 2.0;
    float amplitude = 0.5f;
};

// Feeds the whole tone, calling pace between top-ups, and returns once the
// last frame has left the bus and the endpoint's buffer has had the time
// to play it. False when the output has no running device (then or later).
[[nodiscard]] bool PlayTone(tarnwick::AudioOutput& output, const ToneSettings& settings,
                            const std::function<void()>& pace);

// Returns once the master bus is empty and the endpoint's buffer has had
// the time to play what it held, calling pace meanwhile; false when the
// output has no running device.
[[nodiscard]] bool WaitForOutputToDrain(tarnwick::AudioOutput& output,
                                        const std::function<void()>& pace);

// A millisecond of the process clock: the pace of the PCM player's task.
void PaceOneMillisecond();

}  // namespace mrth::test
