// The MIDI parser: the header and track table it accepts and refuses, the
// order and values of the events it hands out, and its timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cachebuilder/MidiFileWriter.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"
#include "tarnwick/morvith3/sound/tests/MidiReading.h"

namespace mrth::tarnwick::midi2 {
namespace {

using MidiBytes = std::vector<std::uint8_t>;
using test::TimedMessage;

// ReadMessage hands out these marker codes through the same 32-bit value as packed channel
// messages, so an expected list can mix both kinds and be compared as plain integers.
constexpr std::int32_t End = MidiParser::EndOfTrack;
constexpr std::int32_t Tempo = MidiParser::TempoChange;

// A file of tracks given as raw bodies.
MidiBytes FileOf(std::uint16_t format, std::uint16_t trackCount, std::vector<MidiBytes> bodies,
                 std::uint16_t division = 96) {
    // The bodies go in as given, with no end-of-track event added. The tests on damaged tracks
    // depend on that: the chunk lengths stay right while the contents break off. The header's
    // track count is an argument of its own and is not taken from the number of bodies.
    test::MidiFileRecord file{format, trackCount, division, {}};
    for (MidiBytes& body : bodies) file.chunks.push_back({"MTrk", std::move(body)});
    return test::EncodeMidiFile(file);
}

// Format 0 puts the single body at byte 22, after the 14-byte file header and the 8-byte chunk
// header.
MidiBytes OneTrackFile(MidiBytes body) {
    return FileOf(0, 1, {std::move(body)});
}

// Packs a message the way the parser returns it, status in the low byte and the data bytes above
// it: 0x90, 0x3C, 0x40 becomes 0x403C90. A message with one data byte leaves the third byte zero.
std::int32_t Message(std::uint8_t status, std::uint8_t first, std::uint8_t second = 0) {
    return status | first << 8 | second << 16;
}

// Reads a file the parser must accept, down to the last event of its last track. The tuples hold
// tick, track and message in that order. IsDone afterwards shows that reading stopped because the
// tracks were finished.
std::vector<TimedMessage> ReadFile(const MidiBytes& file) {
    ErrorStatus status(ErrorDetails::Capture);
    MidiParser parser;
    EXPECT_TRUE(parser.SetMidi(file, status)) << status.Message();
    std::vector<TimedMessage> messages = test::ReadAllMessages(parser);
    EXPECT_TRUE(parser.IsDone());
    return messages;
}

TEST(MidiParser, RefusesHeadersAndTrackTablesItCannotPlay) {
    const std::string name = "mrth::tarnwick::midi2::MidiParser::SetMidi, ";
    const MidiBytes track{0x00, 0xFF, 0x2F, 0x00};
    const MidiBytes twoTracks = FileOf(1, 2, {track, track});  // chunks at 14 and 26, 38 bytes
    // Takes its bytes by value, so the same two-track file can be cut at several lengths.
    const auto cut = [](MidiBytes bytes, std::size_t length) {
        bytes.resize(length);
        return bytes;
    };
    MidiBytes longHeader = OneTrackFile(track);
    // Byte 7 is the low byte of the big-endian header length, which is 6 in a standard file.
    longHeader[7] = 7;
    MidiBytes wrongId = OneTrackFile(track);
    wrongId[3] = 'x';
    struct Case {
        const char* name;
        MidiBytes file;
        std::string message;
    };
    // The position in a message is where the unreadable part begins. The second chunk starts at 26
    // and its body at 34: a cut to 36 leaves two of four body bytes and reports 34, while cuts to
    // 31 and 26 leave no whole chunk header and report 26. A division with its top bit set means
    // time code and is refused: 0xE728 holds -25 in its high byte and 40 in its low byte, and is
    // reported unsigned as 59176.
    const Case cases[] = {
        {"empty", {}, "Unexpected data"},
        {"a header cut short", cut(OneTrackFile(track), 12), "Unexpected data"},
        {"another chunk first", wrongId, "Unexpected data"},
        {"a header of 7 bytes", longHeader, "Unexpected data"},
        {"format 2", FileOf(2, 1, {track}), "Unexpected data"},
        {"format 0 with two tracks", FileOf(0, 2, {track, track}), "Unexpected data"},
        {"no tracks", FileOf(1, 0, {}), "Unexpected data"},
        {"a time-code division", FileOf(0, 1, {track}, 0x8000), "Invalid division: 32768"},
        {"25 frames of 40", FileOf(0, 1, {track}, 0xE728), "Invalid division: 59176"},
        {"a division of 0", FileOf(0, 1, {track}, 0), "Invalid division: 0"},
        {"the last track's body cut", cut(twoTracks, 36), "Midi pos is out of range: 34"},
        {"the last track's chunk header cut", cut(twoTracks, 31), "Midi pos is out of range: 26"},
        {"a track missing", cut(twoTracks, 26), "Midi pos is out of range: 26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorStatus status(ErrorDetails::Capture);
        MidiParser parser;
        EXPECT_FALSE(parser.SetMidi(c.file, status));
        EXPECT_EQ(status.Code(), 1);
        EXPECT_EQ(status.Message(), name + c.message);
        // A refused file leaves the parser without tracks, so a caller that goes on to ask for the
        // next one gets -1.
        EXPECT_EQ(parser.GetTrackCount(), 0);
        EXPECT_EQ(parser.GetNextTrack(), -1);
    }
}

// The foreign chunk neither counts towards the header's two tracks nor takes an index: the third
// chunk comes out as track 1, at tick 0x10 = 16.
TEST(MidiParser, SkipsChunksOfOtherIds) {
    test::MidiFileRecord file{1, 2, 96, {}};
    file.chunks.push_back({"MTrk", {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
    file.chunks.push_back({"XFIH", {0x00, 0x91, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
    file.chunks.push_back({"MTrk", {0x10, 0xC2, 0x05, 0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(ReadFile(test::EncodeMidiFile(file)),
              (std::vector<TimedMessage>{{0, 0, Message(0x90, 0x3C, 0x40)},
                                         {0, 0, End},
                                         {16, 1, Message(0xC2, 0x05)},
                                         {16, 1, End}}));
}

// On a tie the lower track is read until its tick moves on or it ends, so track 0's end at tick
// 100 comes before track 1's note-off at the same tick.
TEST(MidiParser, HandsOutEventsInTimeOrderLowerTrackFirstOnTies) {
    const MidiBytes file =
        FileOf(1, 2,
               {{0x00, 0x90, 0x3C, 0x40, 0x64, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00},
                {0x00, 0x91, 0x40, 0x40, 0x64, 0x81, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(ReadFile(file), (std::vector<TimedMessage>{{0, 0, Message(0x90, 0x3C, 0x40)},
                                                         {0, 1, Message(0x91, 0x40, 0x40)},
                                                         {100, 0, Message(0x80, 0x3C, 0x40)},
                                                         {100, 0, End},
                                                         {100, 1, Message(0x81, 0x40, 0x40)},
                                                         {100, 1, End}}));
}

// With one status shared by both tracks, the 0xC1 at tick 5 would turn the bytes 0x3E, 0x41 at
// tick 10 into a program change with one data byte, and 0x41 would be taken for a delta.
TEST(MidiParser, KeepsARunningStatusPerTrack) {
    // Track 0 leaves out its second note-on's status; track 1's program
    // change comes in between.
    const MidiBytes file =
        FileOf(1, 2,
               {{0x00, 0x90, 0x3C, 0x40, 0x0A, 0x3E, 0x41, 0x00, 0xFF, 0x2F, 0x00},
                {0x05, 0xC1, 0x07, 0x20, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(ReadFile(file), (std::vector<TimedMessage>{{0, 0, Message(0x90, 0x3C, 0x40)},
                                                         {5, 1, Message(0xC1, 0x07)},
                                                         {10, 0, Message(0x90, 0x3E, 0x41)},
                                                         {10, 0, End},
                                                         {37, 1, End}}));
}

TEST(MidiParser, ReadsMetaAndSystemExclusiveEvents) {
    struct Case {
        const char* name;
        MidiBytes body;
        std::vector<std::int32_t> messages;
    };
    // A meta event's 0xFF carries over like a channel status, so a bare 0x2F still ends the track
    // and the note after it is not read. The escaped 0xF2 carries over too and claims 0x11, 0x22.
    // In the last case 0x3C yields message 0 unconsumed, is then read as a delta of 60, the next
    // 0x00 does the same as message and delta, and 0xFF then starts the end event.
    const Case cases[] = {
        {"an end without its 0xFF after a tempo",
         {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x40},
         {Tempo, End}},
        {"an end without its 0xFF after another meta event",
         {0x00, 0xFF, 0x01, 0x02, 0x41, 0x42, 0x00, 0x2F, 0x00},
         {MidiParser::OtherMeta, End}},
        {"the escape into a status and its data",
         {0x00, 0xF7, 0x03, 0xF2, 0x10, 0x20, 0x00, 0x11, 0x22, 0x00, 0xFF, 0x2F, 0x00},
         {Message(0xF2, 0x10, 0x20), Message(0xF2, 0x11, 0x22), End}},
        {"an escape of a byte that is no status there",
         {0x00, 0xF7, 0x01, 0xF4, 0x00, 0xF7, 0x02, 0x01, 0x02, 0x00, 0xFF, 0x2F, 0x00},
         {MidiParser::SkippedMessage, MidiParser::SkippedMessage, End}},
        {"a system exclusive message skipped",
         {0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00},
         {MidiParser::SkippedMessage, Message(0xC0, 0x05), End}},
        // No status reads no data: the byte is then read as the next delta.
        {"data bytes before any status", {0x00, 0x3C, 0x00, 0xFF, 0x2F, 0x00}, {0, 0, End}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> messages;
        for (const TimedMessage& message : ReadFile(OneTrackFile(c.body)))
            messages.push_back(std::get<2>(message));
        EXPECT_EQ(messages, c.messages);
    }
}

// TimeOfTick gives microseconds times the division, which keeps the sums in whole numbers. At 96
// ticks a quarter, tick 480 is 500000 * 480 = 240000000, and dividing by 96 gives 2500000 µs, five
// quarters of half a second.
TEST(MidiParser, KeepsTimeContinuousAcrossTempoChangesAndIgnoresATempoOfZero) {
    // Tempo 250000 at tick 480, then 0 (ignored) at 960, a note at 1440.
    const MidiBytes file =
        OneTrackFile({0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x83, 0x60, 0xFF, 0x51, 0x03,
                      0x00, 0x00, 0x00, 0x83, 0x60, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    ErrorStatus status;
    MidiParser parser;
    ASSERT_TRUE(parser.SetMidi(file, status));
    EXPECT_EQ(parser.GetDivision(), 96);
    // Reset also moves the track past its first delta, which is why ReadMessage can follow
    // GotoTrack directly below.
    parser.Reset(0);
    EXPECT_EQ(parser.TimeOfTick(480), 500000 * 480);

    parser.GotoTrack(0);
    EXPECT_EQ(parser.ReadMessage(0), Tempo);
    EXPECT_EQ(parser.GetTempo(), 250000);
    // The new tempo counts from its own tick: the time at 480 stays as it was, and 960 comes to
    // 240000000 + 120000000.
    EXPECT_EQ(parser.TimeOfTick(480), 500000 * 480);
    EXPECT_EQ(parser.TimeOfTick(960), 500000 * 480 + 250000 * 480);
    // Reading the delta brings the track to tick 960, and marking saves the position for the next
    // GotoTrack. Without the mark, that call would go back to where the track was last saved.
    parser.ReadTrackDelta(0);
    parser.MarkTrackPosition(0);

    parser.GotoTrack(0);
    // A tempo of zero is still handed out as a tempo event, but the 250000 before it stays in
    // force; taken as it is, it would stop time from advancing.
    EXPECT_EQ(parser.ReadMessage(0), Tempo);
    EXPECT_EQ(parser.GetTempo(), 250000);
    EXPECT_EQ(parser.TimeOfTick(1440), 500000 * 480 + 250000 * 960);
}

TEST(MidiParser, RewindsWithTimeGoingOn) {
    const MidiBytes file = OneTrackFile(
        {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x60, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    ErrorStatus status;
    MidiParser parser;
    ASSERT_TRUE(parser.SetMidi(file, status));
    const std::vector<TimedMessage> first = test::ReadAllMessages(parser);
    const std::int64_t end = parser.TimeOfTick(96);
    // The argument becomes the time of tick 0, so a repeated song continues from where the last
    // pass ended while its ticks start again from 0.
    parser.Reset(end);
    EXPECT_FALSE(parser.IsDone());
    EXPECT_EQ(parser.GetNextTrack(), 0);
    EXPECT_EQ(parser.GetTrackTick(0), 0);
    EXPECT_EQ(parser.TimeOfTick(0), end);
    // Reading again from the start gives the same events.
    std::vector<TimedMessage> second;
    for (std::int32_t t = parser.GetNextTrack(); t != -1; t = parser.GetNextTrack()) {
        parser.GotoTrack(t);
        second.emplace_back(parser.GetTrackTick(t), t, parser.ReadMessage(t));
        // No delta follows the end event, so the track is set done instead. The mark below then
        // stores either outcome, and GetNextTrack relies on it to move on or to return -1.
        if (std::get<2>(second.back()) == End) {
            parser.SetTrackDone();
        } else {
            parser.ReadTrackDelta(t);
        }
        parser.MarkTrackPosition(t);
    }
    EXPECT_EQ(second, first);
}

TEST(MidiParser, EndsATrackWhoseEventRunsPastItsEnd) {
    // Each body is followed by a second track, whose bytes the first must
    // not read.
    const MidiBytes next{0x00, 0x91, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const std::vector<TimedMessage> nextEvents{{0, 1, Message(0x91, 0x40, 0x40)}, {0, 1, End}};
    struct Case {
        const char* name;
        MidiBytes body;
        std::vector<std::int32_t> messages;  // of the first track
    };
    // An event that breaks off becomes an end of track. A track that runs out between events, or
    // inside a delta, just finishes with no End message. The note-on without its velocity is the
    // telling case: the byte after it is the first of the next chunk's id, which an unbounded read
    // would take as the velocity.
    const Case cases[] = {
        {"an empty track", {}, {}},
        {"a delta cut short", {0x81}, {}},
        {"a note-on without its velocity", {0x00, 0x90, 0x3C}, {End}},
        {"a meta length past the end", {0x00, 0xFF, 0x01, 0x05, 0x41, 0x42}, {End}},
        {"a meta length cut short", {0x00, 0xFF, 0x01, 0x85}, {End}},
        {"a system exclusive length past the end", {0x00, 0xF0, 0x0A, 0x01}, {End}},
        {"a tempo cut short", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1}, {End}},
        {"no end of track", {0x00, 0x90, 0x3C, 0x40}, {Message(0x90, 0x3C, 0x40)}},
        {"a delta after the last event cut short",
         {0x00, 0x90, 0x3C, 0x40, 0x81},
         {Message(0x90, 0x3C, 0x40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> first;
        std::vector<TimedMessage> second;
        for (const TimedMessage& message : ReadFile(FileOf(1, 2, {c.body, next}))) {
            if (std::get<1>(message) == 0) {
                first.push_back(std::get<2>(message));
            } else {
                second.push_back(message);
            }
        }
        EXPECT_EQ(first, c.messages);
        EXPECT_EQ(second, nextEvents);
    }
}

TEST(MidiParser, MarksATrackDoneThroughThePositionOverride) {
    ErrorStatus status;
    MidiParser parser;
    ASSERT_TRUE(parser.SetMidi(OneTrackFile({0x00, 0xFF, 0x2F, 0x00}), status));
    parser.GotoTrack(0);
    // SetMidi leaves the track at the start of its body, 14 + 8 = 22, with the first delta still
    // unread.
    EXPECT_EQ(parser.GetPosition(), 22);
    // Being done is a position of -1 laid over the current one, and it reaches the track through
    // MarkTrackPosition.
    parser.SetTrackDone();
    EXPECT_EQ(parser.GetPosition(), -1);
    parser.MarkTrackPosition(0);
    EXPECT_TRUE(parser.IsDone());
    EXPECT_EQ(parser.GetNextTrack(), -1);
    // Setting a real position lifts the override, and setting -1 puts it back.
    parser.SetPosition(5);
    EXPECT_EQ(parser.GetPosition(), 5);
    parser.SetPosition(-1);
    EXPECT_EQ(parser.GetPosition(), -1);
    parser.Clear();
    EXPECT_EQ(parser.GetTrackCount(), 0);
}

}  // namespace
}  // namespace mrth::tarnwick::midi2
