#pragma once
// The cache's song record written from event lists: the inverse of the
// client's song decoder. Each event's values become deltas against the
// running values the decoder keeps (carried from track to track), grouped
// by kind into the record's sections, with the track count and division in
// its 3-byte footer. Delta times are written in their shortest form.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/sound/SongRecordLayout.h"

namespace mrth::test {

// The channel kinds are the record's opcode kinds.
enum class SongEventKind : std::uint8_t {
    NoteOn = tarnwick::songrecord::NoteOn,
    NoteOff = tarnwick::songrecord::NoteOff,
    Controller = tarnwick::songrecord::Controller,
    PitchBend = tarnwick::songrecord::PitchBend,
    ChannelPressure = tarnwick::songrecord::ChannelPressure,
    KeyPressure = tarnwick::songrecord::KeyPressure,
    ProgramChange = tarnwick::songrecord::ProgramChange,
    Tempo,
};

struct SongEvent {
    std::uint32_t delta = 0;  // ticks after the track's previous event
    SongEventKind kind = SongEventKind::NoteOn;
    std::uint8_t channel = 0;  // 0..15, channel events only
    // Note, controller number, pressure or program (0..127).
    std::uint8_t first = 0;
    // Velocity, controller value or key pressure (0..127).
    std::uint8_t second = 0;
    // Pitch bend 0..16383 (8192 centre), or a tempo in microseconds per
    // quarter note (below 2^24).
    std::uint32_t value = 0;

    static SongEvent noteOn(std::uint32_t delta, std::uint8_t channel, std::uint8_t note,
                            std::uint8_t velocity) {
        return {delta, SongEventKind::NoteOn, channel, note, velocity, 0};
    }
    static SongEvent noteOff(std::uint32_t delta, std::uint8_t channel, std::uint8_t note,
                             std::uint8_t velocity = 64) {
        return {delta, SongEventKind::NoteOff, channel, note, velocity, 0};
    }
    static SongEvent controller(std::uint32_t delta, std::uint8_t channel, std::uint8_t number,
                                std::uint8_t value) {
        return {delta, SongEventKind::Controller, channel, number, value, 0};
    }
    static SongEvent pitchBend(std::uint32_t delta, std::uint8_t channel, std::uint32_t bend) {
        return {delta, SongEventKind::PitchBend, channel, 0, 0, bend};
    }
    static SongEvent channelPressure(std::uint32_t delta, std::uint8_t channel,
                                     std::uint8_t pressure) {
        return {delta, SongEventKind::ChannelPressure, channel, pressure, 0, 0};
    }
    static SongEvent keyPressure(std::uint32_t delta, std::uint8_t channel, std::uint8_t note,
                                 std::uint8_t pressure) {
        return {delta, SongEventKind::KeyPressure, channel, note, pressure, 0};
    }
    static SongEvent programChange(std::uint32_t delta, std::uint8_t channel,
                                   std::uint8_t program) {
        return {delta, SongEventKind::ProgramChange, channel, program, 0, 0};
    }
    static SongEvent tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
        return {delta, SongEventKind::Tempo, 0, 0, 0, microsecondsPerQuarter};
    }
};

struct SongTrack {
    std::vector<SongEvent> events;
    std::uint32_t endDelta = 0;  // ticks from the last event to the track's end
};

struct SongRecord {
    std::uint16_t division = 480;   // ticks per quarter note
    std::vector<SongTrack> tracks;  // at most 255
};

// The whole record.
[[nodiscard]] std::vector<std::uint8_t> EncodeSongRecord(const SongRecord& song);

// The song's length in microseconds: the last track end, through the tempo
// changes of every track (500000 until the first).
[[nodiscard]] std::uint64_t SongLengthMicroseconds(const SongRecord& song);

}  // namespace mrth::test
