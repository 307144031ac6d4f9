#pragma once
// A song or jingle as the synthesiser plays it: the cache's song record
// (event values grouped by kind into sections) converted once into a
// standard MIDI file, and the table of notes each patch needs, which the
// instrument loader fills.
//
// decode checks every section read and every output write: a record whose
// sections run past its end, that holds an opcode the format does not use,
// or that would write past the computed size is refused.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Song {
    // Only decode makes songs.
    struct Key {
        explicit Key() = default;
    };

public:
    // One flag per note number: whether the song starts that note.
    using NoteFlags = std::array<std::uint8_t, 128>;

    // The message a refused record leaves in the caller's status (code 1).
    static constexpr const char* MalformedRecord = "Song.decode - malformed song record";

    // Null, with the status failed, when the record is malformed.
    [[nodiscard]] static std::unique_ptr<Song> decode(std::span<const std::uint8_t> record,
                                                      ErrorStatus& status);
    Song(Key, Buffer midi) : m_midi(std::move(midi)) {}

    // The whole MIDI file, at the size computed from the record's counts
    // (bytes past the last track stay 0 when the record's delta times were
    // not in their shortest form).
    std::span<const std::uint8_t> midiFile() const {
        return {m_midi.data(), static_cast<std::size_t>(m_midi.capacity())};
    }

    // Fills the used-notes table once (while it is empty) by walking the
    // MIDI file's events in time order: every channel starts at bank and
    // patch 0, channel 9 at 128; note-ons of velocity 0 are not uses. False,
    // with the parser's message, when the file does not parse.
    [[nodiscard]] bool collectUsedNotes(ErrorStatus& status);
    void clearUsedNotes() { m_usedNotes.clear(); }

    // Patch number to the notes it plays; empty after decoding.
    std::unordered_map<std::int32_t, NoteFlags>& usedNotes() { return m_usedNotes; }
    const std::unordered_map<std::int32_t, NoteFlags>& usedNotes() const { return m_usedNotes; }

private:
    Buffer m_midi;
    std::unordered_map<std::int32_t, NoteFlags> m_usedNotes;
};

}  // namespace mrth::tarnwick
