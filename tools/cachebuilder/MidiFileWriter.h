#pragma once
// Standard MIDI files written chunk by chunk, for the parser's fixtures and
// fuzz seeds: a header chunk with any format, track count and division,
// then chunks of any id (tracks are "MTrk") with their bodies as given.
// Track bodies are events with their delta times, each event's bytes
// written as they stand (running status is up to the caller).

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct MidiTrackEvent {
    std::uint32_t delta = 0;
    std::vector<std::uint8_t> bytes;  // status (unless omitted) and data
};

struct MidiChunk {
    std::string id = "MTrk";  // four characters
    std::vector<std::uint8_t> body;
};

struct MidiFileRecord {
    std::uint16_t format = 1;
    std::uint16_t trackCount = 0;
    std::uint16_t division = 480;
    std::vector<MidiChunk> chunks;
};

// The MIDI variable-length form, shortest.
void AppendMidiVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value);

[[nodiscard]] std::vector<std::uint8_t> EncodeMidiTrack(const std::vector<MidiTrackEvent>& events);

// A file of one "MTrk" chunk per track, format 0 for one track, else 1.
[[nodiscard]] MidiFileRecord MidiFileOfTracks(
    const std::vector<std::vector<MidiTrackEvent>>& tracks, std::uint16_t division);

[[nodiscard]] std::vector<std::uint8_t> EncodeMidiFile(const MidiFileRecord& file);

}  // namespace mrth::test
