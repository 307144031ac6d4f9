/*
 * Turns a song's event lists into the bytes of a cache song record and works out how long the song
 * plays. Encoding feeds the tracks in order to one SongSections, which spreads the values over its
 * byte lists, mostly as differences from earlier values, and joins the lists at the end. The order
 * of events matters, since a difference depends on what was added before it. The length comes
 * straight from the event lists, without encoding.
 */
#include "cachebuilder/SongRecord.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cachebuilder/MidiFileWriter.h"
#include "tarnwick/morvith3/sound/SongRecordLayout.h"

namespace mrth::test {
namespace {

namespace songrecord = tarnwick::songrecord;

// The sections of one record, filled event by event against the running
// values the decoder will keep.
class SongSections {
public:
    void add(const SongEvent& event) {
        AppendMidiVariableLength(m_sections[songrecord::DeltaTimes], event.delta);
        if (event.kind == SongEventKind::Tempo) {
            // A tempo is stored whole in three bytes, high byte first, so bits above the 24th are
            // dropped. Returning here leaves the running channel as it was for the next channel
            // event.
            put(songrecord::Opcodes, songrecord::TempoOpcode);
            put(songrecord::Tempos, event.value >> 16);
            put(songrecord::Tempos, event.value >> 8);
            put(songrecord::Tempos, event.value);
            return;
        }
        songrecord::RunningValues& v = m_values;
        const auto kind = static_cast<std::uint8_t>(event.kind);
        const std::uint8_t channel = event.channel & 0x0F;
        // The high four bits hold the channel XORed with the previous one: going from 3 to 5
        // stores 6, and 3 XOR 6 gives 5 again. The mask above keeps the result within four bits.
        put(songrecord::Opcodes, kind | (channel ^ v.channel) << 4);
        v.channel = channel;
        switch (event.kind) {
            case SongEventKind::NoteOn:
                putNote(event.first);
                putDelta(songrecord::NoteOnVelocities, v.noteOnVelocity, event.second);
                break;
            case SongEventKind::NoteOff:
                putNote(event.first);
                putDelta(songrecord::NoteOffVelocities, v.noteOffVelocity, event.second);
                break;
            case SongEventKind::KeyPressure:
                putNote(event.first);
                putDelta(songrecord::KeyPressures, v.keyPressure, event.second);
                break;
            case SongEventKind::Controller: {
                const std::uint8_t number = event.first & 0x7F;
                // The step wraps at 128: from controller 10 to 7 it is 125, and (10 + 125) & 0x7F
                // is 7.
                put(songrecord::ControllerNumbers, (number - v.controller) & 0x7F);
                v.controller = number;
                // Running values are kept per controller number, so a volume change is not
                // measured against a pan change. The 7-bit mask also bounds both lookups.
                putDelta(songrecord::ControllerValueSections[number], v.controllerValues[number],
                         event.second);
                break;
            }
            case SongEventKind::PitchBend: {
                // Only the low 14 bits of the running bend reach the file.
                const std::uint32_t step = (event.value - v.bend) & 0x3FFF;
                // From 8192 down to 8000 the step is 16192, stored as 126 and 64. The running bend
                // becomes 24384, whose low 14 bits are 8000.
                put(songrecord::BendHigh, step >> 7);
                put(songrecord::BendLow, step & 0x7F);
                v.bend = static_cast<std::uint16_t>(v.bend + step);
                break;
            }
            case SongEventKind::ChannelPressure:
                putDelta(songrecord::ChannelPressures, v.channelPressure, event.first);
                break;
            default:  // ProgramChange
                put(songrecord::ProgramsAndBanks, event.first);
                break;
        }
    }
    void endTrack(std::uint32_t delta) {
        AppendMidiVariableLength(m_sections[songrecord::DeltaTimes], delta);
        put(songrecord::Opcodes, songrecord::EndOfTrackOpcode);
    }
    std::vector<std::uint8_t> record(std::size_t trackCount, std::uint16_t division) const {
        std::vector<std::uint8_t> bytes;
        // Sections are joined in index order with no lengths between them, so the order of the
        // enum is part of the format.
        for (const std::vector<std::uint8_t>& section : m_sections)
            bytes.insert(bytes.end(), section.begin(), section.end());
        // The count gets a single byte, hence the limit of 255 tracks.
        bytes.push_back(static_cast<std::uint8_t>(trackCount));
        bytes.push_back(static_cast<std::uint8_t>(division >> 8));
        bytes.push_back(static_cast<std::uint8_t>(division));
        return bytes;
    }

private:
    void put(songrecord::Section section, std::uint32_t byte) {
        m_sections[section].push_back(static_cast<std::uint8_t>(byte));
    }
    void putDelta(songrecord::Section section, std::uint8_t& running, std::uint8_t value) {
        // The difference wraps at 256: from 100 to 90 it is 246, and adding that back in a byte
        // gives 90.
        put(section, static_cast<std::uint8_t>(value - running));
        running = value;
    }
    void putNote(std::uint8_t note) { putDelta(songrecord::NoteNumbers, m_values.note, note); }

    std::array<std::vector<std::uint8_t>, songrecord::SectionCount> m_sections;
    songrecord::RunningValues m_values;
};

}  // namespace

std::vector<std::uint8_t> EncodeSongRecord(const SongRecord& song) {
    SongSections sections;
    for (const SongTrack& track : song.tracks) {
        for (const SongEvent& event : track.events) sections.add(event);
        sections.endTrack(track.endDelta);
    }
    return sections.record(song.tracks.size(), song.division);
}

std::uint64_t SongLengthMicroseconds(const SongRecord& song) {
    // Tempo changes at their absolute ticks, and the last end.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;
    std::uint64_t end = 0;
    for (const SongTrack& track : song.tracks) {
        std::uint64_t tick = 0;
        for (const SongEvent& event : track.events) {
            tick += event.delta;
            // The client ignores a tempo of 0.
            if (event.kind == SongEventKind::Tempo && event.value != 0)
                tempos.emplace_back(tick, event.value);
        }
        end = std::max(end, tick + track.endDelta);
    }
    // Changes on the same tick keep their track order, so the last one takes effect and the
    // earlier ones cover zero ticks.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // In microseconds x division, divided once at the end.
    std::uint64_t scaled = 0;
    std::uint64_t tick = 0;
    std::uint64_t tempo = 500000;
    for (const auto& [at, value] : tempos) {
        if (at >= end) break;
        scaled += (at - tick) * tempo;
        tick = at;
        tempo = value;
    }
    // Adds the stretch after the last change. With division 480, an end at 960 and a change to
    // 250000 at 480, the sum is 480 * 500000 + 480 * 250000, which divides to 750000.
    scaled += (end - tick) * tempo;
    return song.division == 0 ? 0 : scaled / song.division;
}

}  // namespace mrth::test
