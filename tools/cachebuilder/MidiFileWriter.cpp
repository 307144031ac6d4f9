/*
 * Builds MIDI files from events in three stages: events become track bodies, bodies become chunks,
 * and chunks are written after a header. Each stage can also be used alone, so a caller may edit
 * the record between building and writing it. The writer takes the header fields as they stand and
 * does not compare them with the chunks.
 */
#include "cachebuilder/MidiFileWriter.h"

#include "cachebuilder/ByteWriter.h"
#include "tarnwick/morvith3/sound/midi2/MidiVariableLength.h"

namespace mrth::test {

// Seven bits go in each byte, and the top bit marks that more follow: 200 becomes 0x81 0x48.
void AppendMidiVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[tarnwick::midi2::MaxVariableLengthBytes];
    const int count = tarnwick::midi2::EncodeVariableLength(value, bytes);
    out.insert(out.end(), bytes, bytes + count);
}

// Adds neither a length nor an end-of-track event; the length comes from EncodeMidiFile, and the
// end event must be among the events given.
std::vector<std::uint8_t> EncodeMidiTrack(const std::vector<MidiTrackEvent>& events) {
    std::vector<std::uint8_t> body;
    for (const MidiTrackEvent& event : events) {
        AppendMidiVariableLength(body, event.delta);
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    return body;
}

MidiFileRecord MidiFileOfTracks(const std::vector<std::vector<MidiTrackEvent>>& tracks,
                                std::uint16_t division) {
    MidiFileRecord file;
    file.format = tracks.size() > 1 ? 1 : 0;
    file.trackCount = static_cast<std::uint16_t>(tracks.size());
    file.division = division;
    for (const std::vector<MidiTrackEvent>& track : tracks)
        file.chunks.push_back({"MTrk", EncodeMidiTrack(track)});
    return file;
}

std::vector<std::uint8_t> EncodeMidiFile(const MidiFileRecord& file) {
    ByteWriter out;
    // Ids fill exactly four bytes: shorter ones are padded with spaces and longer ones cut.
    const auto id = [&](const std::string& text) {
        for (std::size_t i = 0; i < 4; ++i)
            out.u8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
    };
    id("MThd");
    // The header body is three 16-bit fields, hence six bytes.
    out.u32(6);
    out.u16(file.format);
    out.u16(file.trackCount);
    out.u16(file.division);
    for (const MidiChunk& chunk : file.chunks) {
        id(chunk.id);
        out.u32(static_cast<std::uint32_t>(chunk.body.size()));
        out.bytes(chunk.body);
    }
    return out.take();
}

}  // namespace mrth::test
