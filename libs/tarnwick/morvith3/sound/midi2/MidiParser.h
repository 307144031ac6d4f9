#pragma once
// Reads a standard MIDI file (format 0 or 1) held in a copy of its own and
// hands out its events track by track in time order; it plays nothing. The
// synthesiser asks which track is next, reads that track's event and turns
// ticks into time values (microseconds x division).
//
// Calling order for one event of track t: GotoTrack(t), ReadMessage(t), then
// ReadTrackDelta(t) and MarkTrackPosition(t); after an end of track
// SetTrackDone() and MarkTrackPosition(t) instead; ReadEvent(t) does all of
// it. Reset(0) (or, once, that delta read for every track) starts a file.
//
// Every read stays inside the track being read: an event or a length that
// runs past the track's end reads as its end of track (ReadMessage answers
// EndOfTrack, and ReadTrackDelta marks the track done).
//
// Used by one thread at a time.

#include <cstdint>
#include <span>
#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick::midi2 {

class MidiParser {
public:
    // Microseconds per quarter note until a tempo event.
    static constexpr std::int32_t DefaultTempo = 500000;

    // ReadMessage's answers besides a channel message (status | data1 << 8 |
    // data2 << 16).
    static constexpr std::int32_t SkippedMessage = 0;  // system exclusive, or no status yet
    static constexpr std::int32_t EndOfTrack = 1;
    static constexpr std::int32_t TempoChange = 2;
    static constexpr std::int32_t OtherMeta = 3;

    // Copies the file and reads its header and track table. On failure the
    // status holds the reason (code 1) and the parser has no tracks.
    [[nodiscard]] bool SetMidi(std::span<const std::uint8_t> bytes, ErrorStatus& status);
    // No file and no tracks.
    void Clear();

    std::int32_t GetTrackCount() const { return static_cast<std::int32_t>(m_tracks.size()); }
    std::int32_t GetDivision() const { return m_division; }
    std::int32_t GetTempo() const { return m_tempo; }
    // The absolute tick of the track's next event.
    std::int32_t GetTrackTick(std::int32_t track) const;

    // The read position becomes the track's current position.
    void GotoTrack(std::int32_t track);
    // The track's current position becomes GetPosition() (-1: it has ended).
    void MarkTrackPosition(std::int32_t track);
    // The next MarkTrackPosition stores -1.
    void SetTrackDone();
    // Adds the variable-length delta at the read position to the track's tick.
    void ReadTrackDelta(std::int32_t track);
    // One event at the read position: a message value (see above).
    std::int32_t ReadMessage(std::int32_t track);
    // The whole calling order for the track's next event: its message, the
    // track left at the event after it (or ended after an end of track).
    std::int32_t ReadEvent(std::int32_t track);

    // The track with the smallest next tick among those not ended, the
    // lowest-numbered on ties; -1 when all have ended.
    std::int32_t GetNextTrack() const;
    bool IsDone() const;
    // Rewinds every track to its first event, time going on from startTime.
    void Reset(std::int64_t startTime);
    // tempo x tick + the offset that keeps time continuous across tempo
    // changes, in microseconds x division.
    std::int64_t TimeOfTick(std::int32_t tick) const;

    // -1 after SetTrackDone (or SetPosition(-1), which puts the read
    // position on the file's last byte).
    std::int32_t GetPosition() const;
    void SetPosition(std::int32_t position);

private:
    struct Track {
        std::int32_t start = 0;
        std::int32_t end = 0;
        std::int32_t position = 0;  // of the next event; -1 once ended
        std::int32_t tick = 0;
        std::uint8_t runningStatus = 0;
    };

    bool validTrack(std::int32_t track) const { return track >= 0 && track < GetTrackCount(); }
    // Limits reads to the track; false when the read position is not in it.
    bool beginTrackRead(const Track& track);
    bool readVariableLength(std::uint32_t& value);
    bool skip(std::uint32_t count);
    std::int32_t readMeta(const Track& track);
    std::int32_t readChannelMessage(std::uint8_t status);
    void changeTempo(const Track& track, std::int32_t tempo);

    Buffer m_file;
    std::int32_t m_fileLength = 0;
    std::int32_t m_division = 0;
    std::int32_t m_tempo = DefaultTempo;
    std::int64_t m_timeOffset = 0;
    std::vector<Track> m_tracks;
    bool m_positionDone = false;
};

}  // namespace mrth::tarnwick::midi2
