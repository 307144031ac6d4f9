#pragma once
// Reads a parsed MIDI file the way the synthesiser does: every track
// prepared, then event by event from the track that is due next.

#include <cstdint>
#include <tuple>
#include <vector>

#include "tarnwick/morvith3/sound/midi2/MidiParser.h"

namespace mrth::test {

// (tick, track, message value) of one event.
using TimedMessage = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

inline std::vector<TimedMessage> ReadAllMessages(tarnwick::midi2::MidiParser& parser) {
    std::vector<TimedMessage> messages;
    parser.Reset(0);
    for (std::int32_t t = parser.GetNextTrack(); t != -1; t = parser.GetNextTrack()) {
        const std::int32_t tick = parser.GetTrackTick(t);
        parser.GotoTrack(t);
        const std::int32_t message = parser.ReadMessage(t);
        messages.emplace_back(tick, t, message);
        if (message == tarnwick::midi2::MidiParser::EndOfTrack) {
            parser.SetTrackDone();
        } else {
            parser.ReadTrackDelta(t);
        }
        parser.MarkTrackPosition(t);
    }
    return messages;
}

}  // namespace mrth::test
