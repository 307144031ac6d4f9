// Random event lists through the project's encoder and the song decoder:
// the MIDI file is the one a plain writer makes from the same events, and
// the parser reads those events back in time order with the song's timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "cachebuilder/MidiFileWriter.h"
#include "cachebuilder/SeededRandom.h"
#include "cachebuilder/SongRecord.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"
#include "tarnwick/morvith3/sound/tests/MidiReading.h"

namespace mrth::tarnwick {
namespace {

using test::SongEvent;
using test::SongEventKind;

constexpr int RoundTripSongs = 300;

std::uint32_t RandomDelta(test::SeededRandom& random, bool first) {
    const std::uint32_t size = random.below(100);
    if (size < 30) return 0;
    if (size < 70) return random.below(0x80);
    if (size < 90) return random.below(0x4000);
    // Four-byte forms only at a track's start, so ticks stay well inside 32 bits.
    return random.below(first ? 0x10000000 : 0x200000);
}

// 1 to 4 tracks of every kind of event; half the events repeat the kind
// and channel before them, so running statuses occur.
test::SongRecord RandomSong(std::uint64_t seed) {
    test::SeededRandom random(seed);
    test::SongRecord song;
    song.division = static_cast<std::uint16_t>(1 + random.below(0x7FFF));
    const std::uint32_t trackCount = 1 + random.below(4);
    SongEventKind kind = SongEventKind::NoteOn;
    std::uint8_t channel = 0;
    for (std::uint32_t t = 0; t < trackCount; ++t) {
        test::SongTrack& track = song.tracks.emplace_back();
        const std::uint32_t events = random.below(60);
        for (std::uint32_t e = 0; e < events; ++e) {
            if (random.below(2) == 0) {
                kind = static_cast<SongEventKind>(random.below(8));
                channel = static_cast<std::uint8_t>(random.below(16));
            }
            SongEvent event;
            event.delta = RandomDelta(random, e == 0);
            event.kind = kind;
            event.channel = channel;
            event.first = static_cast<std::uint8_t>(random.below(128));
            event.second = static_cast<std::uint8_t>(random.below(128));
            // Tempos of 0 too, which the parser passes over.
            event.value = kind == SongEventKind::Tempo
                              ? (random.below(20) == 0 ? 0 : random.below(0x1000000))
                              : random.below(0x4000);
            track.events.push_back(event);
        }
        track.endDelta = RandomDelta(random, false);
    }
    return song;
}

std::uint8_t StatusOf(const SongEvent& event) {
    switch (event.kind) {
        case SongEventKind::NoteOn:
            return 0x90 | event.channel;
        case SongEventKind::NoteOff:
            return 0x80 | event.channel;
        case SongEventKind::Controller:
            return 0xB0 | event.channel;
        case SongEventKind::PitchBend:
            return 0xE0 | event.channel;
        case SongEventKind::ChannelPressure:
            return 0xD0 | event.channel;
        case SongEventKind::KeyPressure:
            return 0xA0 | event.channel;
        case SongEventKind::ProgramChange:
            return 0xC0 | event.channel;
        default:
            return 0xFF;
    }
}

// A channel event's data bytes.
std::vector<std::uint8_t> DataOf(const SongEvent& event) {
    switch (event.kind) {
        case SongEventKind::ChannelPressure:
        case SongEventKind::ProgramChange:
            return {event.first};
        case SongEventKind::PitchBend:
            return {static_cast<std::uint8_t>(event.value & 0x7F),
                    static_cast<std::uint8_t>(event.value >> 7 & 0x7F)};
        default:
            return {event.first, event.second};
    }
}

// The plain writer: a status byte unless the event repeats the status
// before it in its track, and an end right after a tempo keeps that
// tempo's 0xFF as its running status.
std::vector<std::uint8_t> ReferenceMidi(const test::SongRecord& song) {
    std::vector<std::vector<test::MidiTrackEvent>> tracks;
    for (const test::SongTrack& track : song.tracks) {
        std::vector<test::MidiTrackEvent>& events = tracks.emplace_back();
        int previousStatus = -1;
        for (const SongEvent& event : track.events) {
            const std::uint8_t status = StatusOf(event);
            std::vector<std::uint8_t> bytes;
            if (event.kind == SongEventKind::Tempo) {
                bytes = {0xFF,
                         0x51,
                         0x03,
                         static_cast<std::uint8_t>(event.value >> 16),
                         static_cast<std::uint8_t>(event.value >> 8),
                         static_cast<std::uint8_t>(event.value)};
            } else {
                if (status != previousStatus) bytes.push_back(status);
                const std::vector<std::uint8_t> data = DataOf(event);
                bytes.insert(bytes.end(), data.begin(), data.end());
            }
            previousStatus = status;
            events.push_back({event.delta, std::move(bytes)});
        }
        events.push_back({track.endDelta, previousStatus == 0xFF
                                              ? std::vector<std::uint8_t>{0x2F, 0x00}
                                              : std::vector<std::uint8_t>{0xFF, 0x2F, 0x00}});
    }
    return test::EncodeMidiFile(test::MidiFileOfTracks(tracks, song.division));
}

using test::TimedMessage;

std::int32_t MessageOf(const SongEvent& event) {
    if (event.kind == SongEventKind::Tempo) return midi2::MidiParser::TempoChange;
    const std::vector<std::uint8_t> data = DataOf(event);
    return StatusOf(event) | data[0] << 8 | (data.size() > 1 ? data[1] << 16 : 0);
}

// In the parser's order: by tick, then track, then place in the track.
std::vector<TimedMessage> ExpectedMessages(const test::SongRecord& song) {
    std::vector<std::tuple<std::int32_t, std::int32_t, std::size_t, std::int32_t>> placed;
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const test::SongTrack& track = song.tracks[t];
        std::int32_t tick = 0;
        for (std::size_t e = 0; e < track.events.size(); ++e) {
            tick += static_cast<std::int32_t>(track.events[e].delta);
            placed.emplace_back(tick, static_cast<std::int32_t>(t), e, MessageOf(track.events[e]));
        }
        tick += static_cast<std::int32_t>(track.endDelta);
        placed.emplace_back(tick, static_cast<std::int32_t>(t), track.events.size(),
                            midi2::MidiParser::EndOfTrack);
    }
    std::sort(placed.begin(), placed.end());
    std::vector<TimedMessage> messages;
    for (const auto& [tick, track, index, message] : placed)
        messages.emplace_back(tick, track, message);
    return messages;
}

TEST(SongRoundTrip, RandomSongsConvertToThePlainWritersFileAndReadBack) {
    for (int seed = 1; seed <= RoundTripSongs; ++seed) {
        SCOPED_TRACE(seed);
        const test::SongRecord song = RandomSong(static_cast<std::uint64_t>(seed));
        ErrorStatus status;
        const std::unique_ptr<Song> decoded = Song::decode(test::EncodeSongRecord(song), status);
        ASSERT_TRUE(decoded);
        const std::vector<std::uint8_t> midi(decoded->midiFile().begin(),
                                             decoded->midiFile().end());
        // Shortest delta forms: the computed size is exactly what is written.
        ASSERT_EQ(midi, ReferenceMidi(song));

        midi2::MidiParser parser;
        ASSERT_TRUE(parser.SetMidi(midi, status));
        const std::vector<TimedMessage> expected = ExpectedMessages(song);
        ASSERT_EQ(test::ReadAllMessages(parser), expected);
        EXPECT_TRUE(parser.IsDone());
        const std::int32_t endTick = std::get<0>(expected.back());
        EXPECT_EQ(parser.TimeOfTick(endTick) / song.division,
                  static_cast<std::int64_t>(test::SongLengthMicroseconds(song)));
    }
}

}  // namespace
}  // namespace mrth::tarnwick
