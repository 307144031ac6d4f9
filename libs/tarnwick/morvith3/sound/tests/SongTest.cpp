// Song records converted to MIDI files: the byte layout of the result, the
// running values and statuses, and the records that are refused.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cachebuilder/SampleSongs.h"
#include "cachebuilder/SongRecord.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"
#include "tarnwick/morvith3/sound/tests/MidiReading.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::SongEvent;

// Returns a copy of the MIDI bytes, or nothing when the record is refused. The status is checked
// here, so a refusal passes in the tests below only with code 1 and the malformed-record message.
std::optional<Bytes> Convert(const Bytes& record) {
    ErrorStatus status(ErrorDetails::Capture);
    const std::unique_ptr<Song> song = Song::decode(record, status);
    if (!song) {
        EXPECT_EQ(status.Code(), 1);
        EXPECT_EQ(status.Message(), Song::MalformedRecord);
        return std::nullopt;
    }
    EXPECT_FALSE(status.Failed());
    EXPECT_TRUE(song->usedNotes().empty());
    // Copied because the song, and the file it holds, end with this function.
    return Bytes(song->midiFile().begin(), song->midiFile().end());
}

// The 14-byte header chunk: "MThd", a length of 6, then three 16-bit big-endian fields. Their high
// bytes are fixed at zero, so an argument can go up to 255.
Bytes Header(std::uint8_t format, std::uint8_t tracks, std::uint8_t division) {
    return {0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, format, 0, tracks, 0, division};
}

// An "MTrk" chunk around the body.
Bytes Track(const Bytes& body) {
    // Only the low byte of the chunk length is filled in, so a body must stay within 255 bytes; a
    // longer one would get a wrong length.
    Bytes chunk{0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, static_cast<std::uint8_t>(body.size())};
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A record of one track at division 96 (0x60). endDelta is the delta time before the track's end
// event.
test::SongRecord OneTrack(std::vector<SongEvent> events, std::uint32_t endDelta = 0) {
    return {96, {{std::move(events), endDelta}}};
}

TEST(Song, ConvertsTheWorkedExampleByteForByte) {
    // Note on, note off, end; deltas 0, 96, 0; notes 60, +0; velocities
    // 100 and 64; one track at division 96.
    const Bytes record{0x00, 0x01, 0x07, 0x00, 0x60, 0x00, 0x3C,
                       0x00, 0x64, 0x40, 0x01, 0x00, 0x60};
    const std::optional<Bytes> midi = Convert(record);
    ASSERT_TRUE(midi);
    EXPECT_EQ(midi->size(), 34u);
    // The 34 bytes are 14 of header, 8 of chunk head and 12 of events. The note off's velocity
    // 0x40 is not added to the note on's 100: the two kinds keep separate running values, while
    // the note number runs on from one to the other.
    EXPECT_EQ(*midi, Join({Header(0, 1, 0x60), Track({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C,
                                                      0x40, 0x00, 0xFF, 0x2F, 0x00})}));
}

TEST(Song, WritesTheEdgeCasesOfTheFormat) {
    const test::SongRecord twoTracks{96, {{{}, 0}, {{}, 0}}};
    struct Case {
        const char* name;
        Bytes record;
        Bytes midi;
    };
    // Raw records hold the opcodes of every track first, then the delta times, then the value
    // sections, and last a footer of track count and 16-bit division. In the controller case 02 07
    // 02 07 are two tracks of one change and an end, followed by four zero deltas, controllers 7
    // and +0, and values 100 and +10. Data bytes keep seven bits: note 200 becomes 72 (0x48), and
    // the bend 32895 becomes 0x7F, 0x00, low part first. A tempo breaks a note's running status,
    // so the next note on writes 0x91 again.
    const Case cases[] = {
        {"no tracks: the header alone", {0x00, 0x00, 0x60}, Header(0, 0, 0x60)},
        {"one track: format 0", test::EncodeSongRecord(OneTrack({})),
         Join({Header(0, 1, 0x60), Track({0x00, 0xFF, 0x2F, 0x00})})},
        {"two tracks: format 1", test::EncodeSongRecord(twoTracks),
         Join({Header(1, 2, 0x60), Track({0x00, 0xFF, 0x2F, 0x00}),
               Track({0x00, 0xFF, 0x2F, 0x00})})},
        {"an end right after a tempo leaves out its 0xFF",
         test::EncodeSongRecord(OneTrack({SongEvent::tempo(0, 0x07A120)}, 0x60)),
         Join({Header(0, 1, 0x60),
               Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0x2F, 0x00})})},
        {"running status: same kind and channel only",
         test::EncodeSongRecord(
             OneTrack({SongEvent::noteOn(0, 0, 60, 100), SongEvent::noteOn(0, 0, 64, 100),
                       SongEvent::noteOff(10, 0, 60, 64), SongEvent::noteOn(0, 0, 67, 90),
                       SongEvent::noteOn(0, 1, 72, 90), SongEvent::noteOn(0, 1, 74, 90),
                       SongEvent::tempo(0, 1), SongEvent::noteOn(0, 1, 76, 90)})),
         Join({Header(0, 1, 0x60),
               Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x40, 0x64, 0x0A, 0x80, 0x3C, 0x40, 0x00, 0x90,
                      0x43, 0x5A, 0x00, 0x91, 0x48, 0x5A, 0x00, 0x4A, 0x5A, 0x00, 0xFF, 0x51, 0x03,
                      0x00, 0x00, 0x01, 0x00, 0x91, 0x4C, 0x5A, 0x00, 0xFF, 0x2F, 0x00})})},
        // Notes 200 then +100 (44), velocities 144 then +144 (32).
        {"notes and velocities wrap at 256 before the mask",
         {0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xC8, 0x64, 0x90, 0x90, 0x01, 0x00, 0x60},
         Join({Header(0, 1, 0x60),
               Track({0x00, 0x90, 0x48, 0x10, 0x00, 0x2C, 0x20, 0x00, 0xFF, 0x2F, 0x00})})},
        // Controller 7 set to 100 in the first track and +10 in the second.
        {"a controller's value runs on into the next track",
         {0x02, 0x07, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x64, 0x0A, 0x02, 0x00, 0x60},
         Join({Header(1, 2, 0x60), Track({0x00, 0xB0, 0x07, 0x64, 0x00, 0xFF, 0x2F, 0x00}),
               Track({0x00, 0xB0, 0x07, 0x6E, 0x00, 0xFF, 0x2F, 0x00})})},
        // Two bends of 255 x 128 + 255: 32895, then 65790 mod 65536 = 254.
        {"the pitch bend wraps at 65536",
         {0x03, 0x03, 0x07, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x60},
         Join({Header(0, 1, 0x60),
               Track({0x00, 0xE0, 0x7F, 0x00, 0x00, 0x7E, 0x01, 0x00, 0xFF, 0x2F, 0x00})})},
        // A delta time in a longer form than needed: the file keeps its
        // computed size, the unwritten end zero.
        {"a long delta form leaves zeros at the end",
         {0x07, 0x80, 0x80, 0x00, 0x01, 0x00, 0x60},
         Join({Header(0, 1, 0x60), Track({0x00, 0xFF, 0x2F, 0x00}), Bytes{0x00, 0x00}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Bytes> midi = Convert(c.record);
        ASSERT_TRUE(midi);
        EXPECT_EQ(*midi, c.midi);
    }
}

TEST(Song, RefusesMalformedRecords) {
    const Bytes example{0x00, 0x01, 0x07, 0x00, 0x60, 0x00, 0x3C,
                        0x00, 0x64, 0x40, 0x01, 0x00, 0x60};
    // Changes only the first opcode of the worked example, which converts as it stands, so the
    // refusal can come from nothing else.
    const auto withOpcode = [&](std::uint8_t opcode) {
        Bytes record = example;
        record[0] = opcode;
        return record;
    };
    struct Case {
        const char* name;
        Bytes record;
    };
    // Opcode 0x07 ends a track and 0x17 is a tempo; 0x27 has the same low digit but is refused.
    // The delta 0x80 has its continuation bit set with no byte left after it. The value-section
    // case is the worked example without the note-off velocity 0x40, and the tempo has two of its
    // three bytes.
    const Case cases[] = {
        {"shorter than the footer", {0x01, 0x00}},
        {"opcode 8", withOpcode(8)},
        {"opcode 15", withOpcode(15)},
        {"an end with a channel change", withOpcode(0x17 + 0x10)},
        {"a track without its end", {0x00, 0x00, 0x01, 0x00, 0x60}},
        {"more tracks than ends", {0x07, 0x00, 0x02, 0x00, 0x60}},
        {"a delta time running past the body", {0x07, 0x80, 0x01, 0x00, 0x60}},
        {"a value section past the body",
         {0x00, 0x01, 0x07, 0x00, 0x60, 0x00, 0x3C, 0x00, 0x64, 0x01, 0x00, 0x60}},
        {"a tempo cut short", {0x17, 0x07, 0x00, 0x00, 0x07, 0xA1, 0x01, 0x00, 0x60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Convert(c.record));
    }
}

// Reads every event of a MIDI file, when it parses.
void ReadIfParsed(const Bytes& midi) {
    ErrorStatus status;
    midi2::MidiParser parser;
    // A refusal by the parser is accepted too; the point is that reading a file it does accept
    // comes to an end.
    if (parser.SetMidi(midi, status)) test::ReadAllMessages(parser);
}

TEST(Song, EveryCutOfAWholeSongIsRefusedOrReadsSafely) {
    const Bytes record = test::EncodeSongRecord(test::SampleSongs()[0].song);
    // The uncut record has to convert, or the refusals below would say nothing about the cuts.
    ASSERT_TRUE(Convert(record));
    for (std::size_t length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(length);
        // Cut at the end: the footer is then other bytes, and the record
        // may still be whole.
        const Bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
        if (const std::optional<Bytes> midi = Convert(cut)) ReadIfParsed(*midi);
        // Cut before the footer: its sections no longer fit.
        if (length < record.size() - 3) {
            // The true footer goes back on a body at least one byte short, so track count and
            // division stay right. At size - 3 the two would make up the whole record again, which
            // converts; the condition leaves that length out.
            Bytes shortened(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
            shortened.insert(shortened.end(), record.end() - 3, record.end());
            EXPECT_FALSE(Convert(shortened));
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
