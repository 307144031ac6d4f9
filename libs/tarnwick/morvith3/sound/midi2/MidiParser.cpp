/*
 * Parses a MIDI file from one shared buffer by moving a single read position between tracks.
 * SetMidi validates the header and records the byte range of each track; ReadTrackDelta and
 * ReadMessage then alternate on a track, since a delta precedes each event. The place in a track
 * survives only if MarkTrackPosition stores it before another track is visited. Ending a track
 * travels through m_positionDone: SetTrackDone raises it, GetPosition then answers -1, and the
 * mark writes that into the track. Tempo is shared by all the tracks, so events have to be taken
 * in GetNextTrack's order for TimeOfTick to hold.
 */
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"

#include <algorithm>
#include <limits>

#include "core/ErrorStatus.h"

namespace mrth::tarnwick::midi2 {
namespace {

constexpr const char* SetMidiName = "mrth::tarnwick::midi2::MidiParser::SetMidi";
constexpr std::int32_t HeaderChunkId = 0x4D546864;  // "MThd"
constexpr std::int32_t TrackChunkId = 0x4D54726B;   // "MTrk"
constexpr std::int32_t HeaderLength = 6;
constexpr std::uint64_t ChunkHeaderBytes = 8;
// Top bit of the 16-bit division: when set, the field counts timecode frames instead of ticks per
// quarter note, which SetMidi refuses.
constexpr int TimeCodeDivision = 0x8000;

constexpr std::uint8_t SystemExclusive = 0xF0;
constexpr std::uint8_t SystemExclusiveEscape = 0xF7;
constexpr std::uint8_t MetaEvent = 0xFF;
constexpr std::uint8_t EndOfTrackMeta = 0x2F;
constexpr std::uint8_t TempoMeta = 0x51;
constexpr std::uint32_t TempoBytes = 3;

// Data bytes after a status byte (the MIDI standard's lengths); a status of
// 0 (none seen yet in the track) reads none.
int DataBytes(std::uint8_t status) {
    // Only 0 gets here from ReadMessage, which leaves the message value 0, the same as
    // SkippedMessage.
    if (status < 0x80) return 0;
    if (status < 0xC0) return 2;
    if (status < 0xE0) return 1;
    if (status < 0xF0) return 2;
    if (status == 0xF1 || status == 0xF3) return 1;
    return status == 0xF2 ? 2 : 0;
}

// A status byte that an escape (0xF7) may carry into the track.
bool IsEscapedStatus(std::uint8_t byte) {
    // 0xF4, 0xF5, 0xF9 and 0xFD are undefined in the MIDI standard and 0xF7 closes a system
    // exclusive. An escape whose payload starts with one of these, or with a byte below 0xF1, is
    // skipped whole.
    return byte >= 0xF1 && byte <= 0xFE && byte != 0xF4 && byte != 0xF5 && byte != 0xF7 &&
           byte != 0xF9 && byte != 0xFD;
}

// Time values wrap instead of overflowing on hostile files.
std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace

bool MidiParser::SetMidi(std::span<const std::uint8_t> bytes, ErrorStatus& status) {
    Clear();
    // Both failure paths clear again because the buffer, length and division may already be filled
    // in by then.
    const auto unexpected = [&] {
        Clear();
        status.Fail("%s, Unexpected data", SetMidiName);
        return false;
    };
    const auto fail = [&](const char* format, int value) {
        Clear();
        status.Fail(format, SetMidiName, value);
        return false;
    };
    // Positions and track bounds are kept as 32-bit signed values, so a larger file could not be
    // addressed.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return unexpected();
    }
    m_file = Buffer(bytes.size());
    if (!bytes.empty()) m_file.appendBytes(bytes.data(), bytes.size());
    m_file.setPosition(0);
    m_fileLength = static_cast<std::int32_t>(bytes.size());

    const std::int32_t headerId = m_file.readInt();
    const std::int32_t headerLength = m_file.readInt();
    const int format = m_file.readUnsignedShort();
    const int trackCount = m_file.readUnsignedShort();
    const int division = m_file.readUnsignedShort();
    // The overrun test covers files shorter than the 14 header bytes, so the reads above need no
    // checks of their own.
    if (m_file.hasOverrun() || headerId != HeaderChunkId || headerLength != HeaderLength ||
        format > 1 || trackCount == 0 || (format == 0 && trackCount != 1)) {
        return unexpected();
    }
    m_tempo = DefaultTempo;
    // A division of 0 would make every tick take no time.
    if ((division & TimeCodeDivision) != 0 || division == 0) {
        return fail("%s, Invalid division: %i", division);
    }
    m_division = division;

    std::vector<Track> tracks(static_cast<std::size_t>(trackCount));
    std::uint64_t position = m_file.position();
    const auto length = static_cast<std::uint64_t>(m_fileLength);
    // Only track chunks advance found, but each pass moves position by at least 8, so the loop
    // ends by finding all the tracks or by running out of file.
    for (std::size_t found = 0; found < tracks.size();) {
        if (position + ChunkHeaderBytes > length) {
            return fail("%s, Midi pos is out of range: %i", static_cast<int>(position));
        }
        m_file.setPosition(position);
        const std::int32_t id = m_file.readInt();
        const auto chunkLength = static_cast<std::uint32_t>(m_file.readInt());
        position += ChunkHeaderBytes;
        // The length is unsigned and the sum 64-bit, so a huge chunk length fails here instead of
        // wrapping. Passing also proves that the track's end fits in 32 bits.
        if (position + chunkLength > length) {
            return fail("%s, Midi pos is out of range: %i", static_cast<int>(position));
        }
        if (id == TrackChunkId) {
            Track& track = tracks[found++];
            // With the first track directly after the header, its chunk starts at 14 and start is
            // 22; a length of 4 makes end 26, one past the last byte. The position still points at
            // the first delta, not at an event.
            track.start = static_cast<std::int32_t>(position);
            track.end = static_cast<std::int32_t>(position + chunkLength);
            track.position = track.start;
        }
        position += chunkLength;  // other chunks are skipped
    }
    m_tracks = std::move(tracks);
    m_timeOffset = 0;
    return true;
}

void MidiParser::Clear() {
    m_file.clear();
    m_fileLength = 0;
    m_division = 0;
    m_tempo = DefaultTempo;
    m_timeOffset = 0;
    m_tracks.clear();
    m_positionDone = false;
}

std::int32_t MidiParser::GetTrackTick(std::int32_t track) const {
    return validTrack(track) ? m_tracks[static_cast<std::size_t>(track)].tick : 0;
}

void MidiParser::GotoTrack(std::int32_t track) {
    if (validTrack(track)) SetPosition(m_tracks[static_cast<std::size_t>(track)].position);
}

void MidiParser::MarkTrackPosition(std::int32_t track) {
    if (validTrack(track)) m_tracks[static_cast<std::size_t>(track)].position = GetPosition();
}

void MidiParser::SetTrackDone() {
    m_positionDone = true;
}

void MidiParser::ReadTrackDelta(std::int32_t index) {
    if (!validTrack(index)) return;
    Track& track = m_tracks[static_cast<std::size_t>(index)];
    std::uint32_t delta = 0;
    if (!beginTrackRead(track) || !readVariableLength(delta)) {
        SetTrackDone();  // the next mark ends the track
        return;
    }
    // Added as unsigned because a large delta would otherwise overflow a signed tick.
    track.tick = static_cast<std::int32_t>(static_cast<std::uint32_t>(track.tick) + delta);
}

std::int32_t MidiParser::ReadMessage(std::int32_t index) {
    if (!validTrack(index)) return EndOfTrack;
    Track& track = m_tracks[static_cast<std::size_t>(index)];
    if (!beginTrackRead(track)) return EndOfTrack;
    const std::uint64_t at = m_file.position();
    auto status = static_cast<std::uint8_t>(m_file.readUnsignedByte());
    if (status & 0x80) {
        // Kept per track, since reads of other tracks come between two events of this one.
        track.runningStatus = status;
    } else {
        status = track.runningStatus;  // the byte is the first data byte
        m_file.setPosition(at);
    }
    if (status == SystemExclusive || status == SystemExclusiveEscape) {
        std::uint32_t length = 0;
        if (!readVariableLength(length)) return EndOfTrack;
        const bool escapes = status == SystemExclusiveEscape && length > 0 &&
                             m_file.remaining() > 0 &&
                             IsEscapedStatus(m_file.data()[m_file.position()]);
        if (!escapes) return skip(length) ? SkippedMessage : EndOfTrack;
        // The carried status takes the place of the escape and its data bytes are counted by
        // DataBytes: F7 03 F2 10 20 gives 0x2010F2.
        status = static_cast<std::uint8_t>(m_file.readUnsignedByte());
        track.runningStatus = status;
    }
    if (status == MetaEvent) return readMeta(track);
    return readChannelMessage(status);
}

std::int32_t MidiParser::ReadEvent(std::int32_t track) {
    GotoTrack(track);
    const std::int32_t message = ReadMessage(track);
    if (message == EndOfTrack) {
        SetTrackDone();
    } else {
        ReadTrackDelta(track);
    }
    // Has to come last: it stores either the start of the next event or, when the message or the
    // delta ended the track, -1.
    MarkTrackPosition(track);
    return message;
}

std::int32_t MidiParser::readMeta(const Track& track) {
    const auto type = static_cast<std::uint8_t>(m_file.readUnsignedByte());
    std::uint32_t length = 0;
    if (m_file.hasOverrun() || !readVariableLength(length)) return EndOfTrack;
    if (type == EndOfTrackMeta) {
        static_cast<void>(skip(length));
        return EndOfTrack;
    }
    if (type != TempoMeta) return skip(length) ? OtherMeta : EndOfTrack;
    // The three tempo bytes are read even when the length says fewer.
    const std::uint32_t eventBytes = std::max(length, TempoBytes);
    if (m_file.remaining() < eventBytes) return EndOfTrack;
    const std::int32_t tempo = m_file.readUnsignedMedium();
    static_cast<void>(skip(eventBytes - TempoBytes));
    changeTempo(track, tempo);
    return TempoChange;
}

std::int32_t MidiParser::readChannelMessage(std::uint8_t status) {
    const int count = DataBytes(status);
    const int first = count >= 1 ? m_file.readUnsignedByte() : 0;
    const int second = count >= 2 ? m_file.readUnsignedByte() : 0;
    if (m_file.hasOverrun()) return EndOfTrack;
    // A note-on 90 3C 64 becomes 0x643C90. The low byte is 0 or at least 0x80, so the value never
    // equals EndOfTrack, TempoChange or OtherMeta.
    return status | first << 8 | second << 16;
}

void MidiParser::changeTempo(const Track& track, std::int32_t tempo) {
    // A tempo of 0 would make every later event due at once.
    if (tempo == 0) return;
    // Shifts the offset so that the event's own tick keeps its time. At tick 480, going from
    // 500000 to 250000 adds 480 x 250000 = 120000000; TimeOfTick(480) is 240000000 before and
    // after.
    m_timeOffset = WrappingAdd(m_timeOffset, std::int64_t{track.tick} * (m_tempo - tempo));
    m_tempo = tempo;
}

std::int32_t MidiParser::GetNextTrack() const {
    std::int32_t next = -1;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) {
        const Track& track = m_tracks[static_cast<std::size_t>(i)];
        if (track.position == -1) continue;
        // The strict comparison keeps the lower-numbered track on equal ticks.
        if (next == -1 || track.tick < m_tracks[static_cast<std::size_t>(next)].tick) next = i;
    }
    return next;
}

bool MidiParser::IsDone() const {
    return std::all_of(m_tracks.begin(), m_tracks.end(),
                       [](const Track& track) { return track.position < 0; });
}

void MidiParser::Reset(std::int64_t startTime) {
    m_timeOffset = startTime;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) {
        Track& track = m_tracks[static_cast<std::size_t>(i)];
        track.tick = 0;
        track.runningStatus = 0;
        // Also lowers m_positionDone, which an empty or cut-off track before this one may have
        // raised.
        SetPosition(track.start);
        ReadTrackDelta(i);
        MarkTrackPosition(i);
    }
}

std::int64_t MidiParser::TimeOfTick(std::int32_t tick) const {
    return WrappingAdd(std::int64_t{m_tempo} * tick, m_timeOffset);
}

std::int32_t MidiParser::GetPosition() const {
    return m_positionDone ? -1 : static_cast<std::int32_t>(m_file.position());
}

void MidiParser::SetPosition(std::int32_t position) {
    m_positionDone = position < 0;
    // A negative position cast to unsigned would be enormous, so the buffer is parked on a real
    // byte while the flag carries the ended state.
    if (m_positionDone) position = m_fileLength > 0 ? m_fileLength - 1 : 0;
    m_file.setPosition(static_cast<std::uint64_t>(position));
}

bool MidiParser::beginTrackRead(const Track& track) {
    const std::uint64_t position = m_file.position();
    if (m_positionDone || position < static_cast<std::uint64_t>(track.start) ||
        position >= static_cast<std::uint64_t>(track.end)) {
        return false;
    }
    // An overrun left by an earlier read would make this one look failed. The new data length then
    // makes overrun and remaining checks stop at this track's end.
    m_file.clearOverrun();
    m_file.setDataLength(static_cast<std::uint64_t>(track.end));
    return true;
}

bool MidiParser::readVariableLength(std::uint32_t& value) {
    value = 0;
    int byte = 0;
    do {
        byte = m_file.readUnsignedByte();
        if (m_file.hasOverrun()) return false;
        // Seven bits a byte, high group first: 81 48 gives 1 x 128 + 72 = 200. Overlong values
        // keep their low 32 bits, and the overrun check bounds the loop.
        value = value << 7 | static_cast<std::uint32_t>(byte & 0x7F);
    } while (byte & 0x80);
    return true;
}

bool MidiParser::skip(std::uint32_t count) {
    // On false the position has not moved.
    if (m_file.remaining() < count) return false;
    m_file.setPosition(m_file.position() + count);
    return true;
}

}  // namespace mrth::tarnwick::midi2
