// MIDI files: the input as a whole file, then every event of every track in
// time order as the synthesiser reads them, and once more after a rewind.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"

namespace {

using mrth::tarnwick::midi2::MidiParser;

void ReadAll(MidiParser& parser) {
    for (std::int32_t t = parser.GetNextTrack(); t != -1; t = parser.GetNextTrack()) {
        static_cast<void>(parser.TimeOfTick(parser.GetTrackTick(t)));
        static_cast<void>(parser.ReadEvent(t));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mrth::ErrorStatus status;
    MidiParser parser;
    if (!parser.SetMidi(std::span<const std::uint8_t>(data, size), status)) return 0;
    parser.Reset(0);
    ReadAll(parser);
    parser.Reset(parser.TimeOfTick(0));
    ReadAll(parser);
    return 0;
}
