/*
 * Composes three short songs in code and lists them by archive and group. Each song function fills
 * one TrackBuilder per track with events at absolute ticks, in whatever order is easiest to write,
 * and build then sorts them and turns the ticks into the deltas a track stores. All tracks of a
 * song are built with the same end tick, so they finish together. Events at one tick keep the
 * order they were added in, so a channel has to be set up before its first notes are added.
 */
#include "cachebuilder/SampleSongs.h"

#include <algorithm>
#include <initializer_list>

#include "tarnwick/morvith3/sound/MusicPlayer.h"

namespace mrth::test {
namespace {

// Ticks to a quarter note, which makes an eighth 240 ticks and a bar of four quarters 1920.
constexpr std::uint16_t Division = 480;
constexpr std::uint32_t Eighth = Division / 2;
constexpr std::uint32_t Bar = 8 * Eighth;
// Note number 0 doubles as the pause, so melody cannot play that note.
constexpr std::uint8_t Rest = 0;

// Controller numbers.
constexpr std::uint8_t BankSelect = 0;
constexpr std::uint8_t Modulation = 1;
constexpr std::uint8_t DataEntry = 6;
constexpr std::uint8_t Volume = 7;
constexpr std::uint8_t Pan = 10;
constexpr std::uint8_t Expression = 11;
// The low half of Volume: in MIDI, controllers 32 to 63 refine 0 to 31, and 39 is 7 + 32.
constexpr std::uint8_t VolumeFine = 39;
constexpr std::uint8_t Sustain = 64;
constexpr std::uint8_t RpnFine = 100;
constexpr std::uint8_t RpnCoarse = 101;

// Channels count from 0 here, so this is General MIDI's percussion channel 10.
constexpr std::uint8_t DrumChannel = 9;

struct MelodyNote {
    std::uint8_t note;  // Rest for a pause
    std::uint32_t eighths;
};

// A track written at absolute ticks; events at one tick keep the order
// they were added in, note-offs ahead of the rest.
class TrackBuilder {
public:
    // The event's own delta does not matter, which is why callers pass 0: build overwrites it.
    void at(std::uint32_t tick, const SongEvent& event) {
        m_events.push_back({tick, m_events.size(), event});
    }
    // The length must be above 0, or build would sort the note-off ahead of its own note-on.
    void note(std::uint32_t tick, std::uint32_t length, std::uint8_t channel, std::uint8_t note,
              std::uint8_t velocity) {
        at(tick, SongEvent::noteOn(0, channel, note, velocity));
        at(tick + length, SongEvent::noteOff(0, channel, note));
    }
    // A line of notes from tick; the tick after it.
    std::uint32_t melody(std::uint32_t tick, std::uint8_t channel, std::uint8_t velocity,
                         std::initializer_list<MelodyNote> notes) {
        for (const MelodyNote& n : notes) {
            const std::uint32_t length = n.eighths * Eighth;
            // The note stops 30 ticks before its time is up, so an eighth sounds for 210 of its
            // 240 ticks and a repeated pitch is struck anew. A rest just moves the tick on.
            if (n.note != Rest) note(tick, length - Eighth / 8, channel, n.note, velocity);
            tick += length;
        }
        return tick;
    }
    void chord(std::uint32_t tick, std::uint32_t length, std::uint8_t channel,
               std::initializer_list<std::uint8_t> notes, std::uint8_t velocity) {
        for (const std::uint8_t n : notes) note(tick, length, channel, n, velocity);
    }

    // endTick must not lie before the last event, because the closing delta is an unsigned
    // difference.
    SongTrack build(std::uint32_t endTick) {
        std::stable_sort(m_events.begin(), m_events.end(), [](const Placed& a, const Placed& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            // A pitch that ends and starts again at one tick has to end first, or the note-off
            // would cut the new note. The brass chords of Jingle meet this way at tick 1920, on 48
            // and 55.
            return a.event.kind == SongEventKind::NoteOff && b.event.kind != SongEventKind::NoteOff;
        });
        SongTrack track;
        std::uint32_t tick = 0;
        for (const Placed& placed : m_events) {
            SongEvent event = placed.event;
            // Events at ticks 0, 1920 and 1920 get the deltas 0, 1920 and 0.
            event.delta = placed.tick - tick;
            tick = placed.tick;
            track.events.push_back(event);
        }
        track.endDelta = endTick - tick;
        return track;
    }

private:
    struct Placed {
        std::uint32_t tick;
        std::size_t order;
        SongEvent event;
    };
    std::vector<Placed> m_events;
};

// Program, volume and pan of a channel at the start.
void SetUpChannel(TrackBuilder& track, std::uint8_t channel, std::uint8_t program,
                  std::uint8_t volume, std::uint8_t pan) {
    // The bank goes ahead of the program change because a MIDI program change picks from the bank
    // selected before it.
    track.at(0, SongEvent::controller(0, channel, BankSelect, 0));
    track.at(0, SongEvent::programChange(0, channel, program));
    track.at(0, SongEvent::controller(0, channel, Volume, volume));
    track.at(0, SongEvent::controller(0, channel, VolumeFine, 0));
    track.at(0, SongEvent::controller(0, channel, Pan, pan));
}

// A slow piece in D minor over six bars: a conductor track (tempos only,
// the last right before its end), a flute line, and strings with a bass.
SongRecord TitleSong() {
    constexpr std::uint32_t End = 6 * Bar;
    TrackBuilder conductor;
    // Tempos are microseconds to a quarter note: 600000 is 100 beats a minute, and the last,
    // 800000, is 75.
    conductor.at(0, SongEvent::tempo(0, 600000));
    conductor.at(2 * Bar, SongEvent::tempo(0, 560000));
    conductor.at(5 * Bar, SongEvent::tempo(0, 700000));
    conductor.at(5 * Bar + 4 * Eighth, SongEvent::tempo(0, 800000));

    TrackBuilder flute;
    SetUpChannel(flute, 0, 73, 100, 56);
    // A pitch-bend range of 2 semitones, set through the registered parameter.
    flute.at(0, SongEvent::controller(0, 0, RpnCoarse, 0));
    flute.at(0, SongEvent::controller(0, 0, RpnFine, 0));
    // Data entry writes to whichever parameter the two controllers before it selected, so it has
    // to come after them.
    flute.at(0, SongEvent::controller(0, 0, DataEntry, 2));
    // The lengths add up to 48 eighths, exactly the six bars; a changed note has to keep that sum
    // for the line to fit End.
    flute.melody(0, 0, 92, {{69, 2},   {74, 2}, {72, 1}, {69, 1}, {67, 2}, {65, 3}, {67, 1},
                            {69, 4},   {70, 2}, {69, 2}, {67, 1}, {65, 1}, {64, 2}, {62, 6},
                            {Rest, 2}, {65, 2}, {69, 2}, {74, 2}, {76, 2}, {74, 8}});
    // A swell and a slide into the last note.
    for (std::uint8_t step = 0; step < 4; ++step) {
        // Once a quarter: expression climbs 90, 100, 110, 120 through the fifth bar, and
        // modulation 0, 20, 40, 60 through the sixth.
        flute.at(4 * Bar + step * 2 * Eighth,
                 SongEvent::controller(0, 0, Expression, 90 + step * 10));
        flute.at(5 * Bar + step * 2 * Eighth, SongEvent::controller(0, 0, Modulation, step * 20));
    }
    // 8192 is no bend. With the range of 2 semitones, 6000 is about half a semitone flat and 7400
    // about a fifth, both under the note 76; the bend is back at the centre on the tick where the
    // last note starts.
    flute.at(5 * Bar - Eighth, SongEvent::pitchBend(0, 0, 6000));
    flute.at(5 * Bar - Eighth / 2, SongEvent::pitchBend(0, 0, 7400));
    flute.at(5 * Bar, SongEvent::pitchBend(0, 0, 8192));

    TrackBuilder strings;
    SetUpChannel(strings, 1, 48, 80, 40);
    SetUpChannel(strings, 2, 32, 96, 64);
    // One chord and one bass root for each bar, so both arrays need as many entries as the loop
    // has bars.
    const std::initializer_list<std::uint8_t> chords[] = {{50, 53, 57}, {53, 57, 60}, {55, 58, 62},
                                                          {57, 61, 64}, {58, 62, 65}, {50, 57, 62}};
    const std::uint8_t roots[] = {38, 41, 43, 45, 46, 38};
    for (std::uint32_t bar = 0; bar < 6; ++bar) {
        const std::uint32_t tick = bar * Bar;
        // The pedal goes down ahead of the chord and lifts 120 ticks before the next bar. The keys
        // are released an eighth before the bar line, so the pedal carries the chord for 120 ticks
        // more and then clears it before the harmony changes.
        strings.at(tick, SongEvent::controller(0, 1, Sustain, 127));
        strings.chord(tick, Bar - Eighth, 1, chords[bar], 64);
        strings.at(tick + Bar - Eighth / 2, SongEvent::controller(0, 1, Sustain, 0));
        strings.note(tick, 4 * Eighth - 40, 2, roots[bar], 90);
        strings.note(tick + 4 * Eighth, 4 * Eighth - 40, 2, roots[bar], 80);
    }
    return {Division, {conductor.build(End), flute.build(End), strings.build(End)}};
}

// A brisk tune in G major over four bars, quickening at the third: a
// guitar line carrying the tempos, and a bass with drums.
SongRecord InGameSong() {
    constexpr std::uint32_t End = 4 * Bar;
    TrackBuilder guitar;
    guitar.at(0, SongEvent::tempo(0, 500000));
    // From 120 to about 132 beats a minute.
    guitar.at(2 * Bar, SongEvent::tempo(0, 454545));
    SetUpChannel(guitar, 0, 25, 110, 72);
    // The lengths add up to 32 eighths, the four bars of End.
    guitar.melody(0, 0, 100,
                  {{67, 1},
                   {71, 1},
                   {74, 2},
                   {71, 1},
                   {74, 1},
                   {76, 2},
                   {74, 2},
                   {71, 2},
                   {69, 4},
                   {72, 1},
                   {71, 1},
                   {69, 1},
                   {67, 1},
                   {69, 2},
                   {71, 2},
                   {67, 6},
                   {Rest, 2}});

    TrackBuilder rhythm;
    SetUpChannel(rhythm, 2, 33, 100, 60);
    // The drum channel is given a volume but no bank or program, unlike the channels that go
    // through SetUpChannel.
    rhythm.at(0, SongEvent::controller(0, DrumChannel, Volume, 90));
    const std::uint8_t roots[] = {43, 40, 36, 38};
    for (std::uint32_t bar = 0; bar < 4; ++bar) {
        for (std::uint32_t beat = 0; beat < 4; ++beat) {
            const std::uint32_t tick = bar * Bar + beat * 2 * Eighth;
            rhythm.note(tick, 2 * Eighth - 30, 2, roots[bar], beat == 0 ? 100 : 84);
            // Kick on the first and third beats, snare on the second and fourth; the hat plays on
            // each beat and, more softly, an eighth after it.
            rhythm.note(tick, Eighth / 2, DrumChannel, beat % 2 == 0 ? 36 : 38, 110);
            rhythm.note(tick, Eighth / 2, DrumChannel, 42, 70);
            rhythm.note(tick + Eighth, Eighth / 2, DrumChannel, 42, 55);
        }
    }
    return {Division, {guitar.build(End), rhythm.build(End)}};
}

// A two-bar fanfare in C that broadens at its end: trumpet with the tempos,
// and a brass chord that swells.
SongRecord Jingle() {
    constexpr std::uint32_t End = 2 * Bar;
    TrackBuilder trumpet;
    trumpet.at(0, SongEvent::tempo(0, 400000));
    trumpet.at(Bar + 4 * Eighth, SongEvent::tempo(0, 600000));
    SetUpChannel(trumpet, 0, 56, 110, 64);
    trumpet.melody(0, 0, 112, {{67, 1}, {72, 1}, {76, 1}, {79, 3}, {76, 1}, {Rest, 1}, {79, 8}});
    // Pressure rises 40, 60, 80, 100 over the first half of the long last note, then the bend
    // wavers slightly around 8192 over the second half.
    for (std::uint8_t step = 0; step < 4; ++step) {
        trumpet.at(Bar + step * Eighth, SongEvent::channelPressure(0, 0, 40 + step * 20));
        trumpet.at(Bar + 4 * Eighth + step * Eighth,
                   SongEvent::pitchBend(0, 0, step % 2 ? 8400 : 8000));
    }
    // This shares tick 3600 with the last step of the loop above and has to be added after it, so
    // that the channel ends without a bend.
    trumpet.at(End - Eighth, SongEvent::pitchBend(0, 0, 8192));

    TrackBuilder brass;
    SetUpChannel(brass, 1, 61, 90, 48);
    brass.chord(0, Bar, 1, {48, 52, 55}, 80);
    // The top note, 64, is the one the key pressures below address, rising 50, 80, 110 at ticks
    // 2400, 2880 and 3360; the two have to be changed together.
    brass.chord(Bar, Bar - Eighth / 4, 1, {48, 55, 60, 64}, 90);
    for (std::uint8_t step = 0; step < 3; ++step)
        brass.at(Bar + (step + 1) * 2 * Eighth, SongEvent::keyPressure(0, 1, 64, 50 + step * 30));
    return {Division, {trumpet.build(End), brass.build(End)}};
}

}  // namespace

const std::vector<SampleSong>& SampleSongs() {
    // The title song's group name comes from the music player's own constant, so the two cannot
    // drift apart; the other two groups have no name.
    static const std::vector<SampleSong> songs{
        {MusicTrackArchive, TitleSongGroupId, tarnwick::MusicPlayer::TitleSongGroup, TitleSong()},
        {MusicTrackArchive, InGameSongGroupId, "", InGameSong()},
        {MusicJingleArchive, JingleGroupId, "", Jingle()},
    };
    return songs;
}

// Both numbers have to match, as a group id counts within its archive. Gives null when there is no
// such song; otherwise the pointer stays valid, since the table is built once and kept.
const SampleSong* FindSampleSong(std::int32_t archive, std::int32_t group) {
    for (const SampleSong& song : SampleSongs()) {
        if (song.archive == archive && song.group == group) return &song;
    }
    return nullptr;
}

}  // namespace mrth::test
