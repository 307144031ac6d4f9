/*
 * Builds a SoundFont 2 file in memory from samples and presets. Riff collects the bytes and fills
 * in chunk lengths once the contents are known. WriteSoundFont writes three lists in turn: file
 * information, sample points, and the tables that lead from preset to instrument to zone to
 * sample. The tables refer to each other by index, so their loops must visit presets and zones in
 * the same order, and the sample starts noted in the second list are used again in the last table.
 */
#include "cachebuilder/SoundFontWriter.h"

#include <cstring>

namespace mrth::test {
namespace {

// Generators of the SoundFont 2 format.
constexpr std::uint16_t GenInstrument = 41;
constexpr std::uint16_t GenKeyRange = 43;
constexpr std::uint16_t GenSampleId = 53;
constexpr std::uint16_t GenSampleModes = 54;
constexpr std::uint16_t GenRootKey = 58;
constexpr std::uint16_t GenFineTune = 52;
// Zero points the format asks after each sample.
constexpr std::size_t SamplePadding = 46;

class Riff {
public:
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void tag(const char* four) { bytes.insert(bytes.end(), four, four + 4); }
    // Writes exactly size bytes, filled up with zeros. The last byte is 0 even for a long text, so
    // a 20-byte field keeps at most 19 characters.
    void name(const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) u8(i < text.size() && i + 1 < size ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    // A chunk: its tag, a length filled in by End.
    std::size_t Begin(const char* four) {
        tag(four);
        u32(0);
        return bytes.size();
    }
    // Takes the offset that Begin returned, with the length field in the four bytes before it. An
    // offset stays valid when the vector grows, where a pointer would not. Inner chunks must be
    // ended before the outer one, whose length covers them.
    void End(std::size_t start) {
        if ((bytes.size() - start) % 2 != 0) u8(0);
        const auto length = static_cast<std::uint32_t>(bytes.size() - start);
        std::memcpy(&bytes[start - 4], &length, 4);  // little-endian host
    }
    std::vector<std::uint8_t> bytes;
};

}  // namespace

std::vector<std::uint8_t> WriteSoundFont(const std::vector<SoundFontSample>& samples,
                                         const std::vector<SoundFontPreset>& presets) {
    Riff out;
    const std::size_t riff = out.Begin("RIFF");
    out.tag("sfbk");
    {
        const std::size_t list = out.Begin("LIST");
        out.tag("INFO");
        std::size_t chunk = out.Begin("ifil");
        out.u16(2);
        out.u16(1);
        out.End(chunk);
        chunk = out.Begin("isng");
        out.name("EMU8000", 8);
        out.End(chunk);
        chunk = out.Begin("INAM");
        out.name("bench patches", 14);
        out.End(chunk);
        out.End(list);
    }
    std::vector<std::uint32_t> starts;
    {
        const std::size_t list = out.Begin("LIST");
        out.tag("sdta");
        const std::size_t chunk = out.Begin("smpl");
        // Counts sample points, not bytes, and includes the padding: after a first sample of 1000
        // points the second starts at 1046.
        std::uint32_t at = 0;
        for (const SoundFontSample& sample : samples) {
            starts.push_back(at);
            for (const std::int16_t v : sample.data) out.u16(static_cast<std::uint16_t>(v));
            for (std::size_t i = 0; i < SamplePadding; ++i) out.u16(0);
            at += static_cast<std::uint32_t>(sample.data.size() + SamplePadding);
        }
        out.End(chunk);
        out.End(list);
    }
    const std::size_t list = out.Begin("LIST");
    out.tag("pdta");
    std::size_t chunk = out.Begin("phdr");
    for (std::size_t i = 0; i < presets.size(); ++i) {
        out.name(presets[i].name, 20);
        out.u16(presets[i].program);
        out.u16(presets[i].bank);
        out.u16(static_cast<std::uint32_t>(i));  // one bag each
        out.u32(0);
        out.u32(0);
        out.u32(0);
    }
    // A closing record. A preset's bags run up to the next record's first bag, so the last real
    // preset needs one after it; the other tables end in the same way.
    out.name("EOP", 20);
    out.u16(0);
    out.u16(0);
    out.u16(static_cast<std::uint32_t>(presets.size()));
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.End(chunk);
    chunk = out.Begin("pbag");
    // One bag more than there are presets, to close the last one.
    for (std::size_t i = 0; i <= presets.size(); ++i) {
        out.u16(static_cast<std::uint32_t>(i));  // one generator each
        out.u16(0);
    }
    out.End(chunk);
    chunk = out.Begin("pmod");
    // With no modulators, the table is just its 10-byte closing record.
    for (int i = 0; i < 10; ++i) out.u8(0);
    out.End(chunk);
    chunk = out.Begin("pgen");
    for (std::size_t i = 0; i < presets.size(); ++i) {
        out.u16(GenInstrument);
        // Preset i plays instrument i, which holds because the instrument table below is written
        // from the same list.
        out.u16(static_cast<std::uint32_t>(i));
    }
    out.u32(0);
    out.End(chunk);
    chunk = out.Begin("inst");
    std::uint32_t bag = 0;
    for (const SoundFontPreset& preset : presets) {
        out.name(preset.name, 20);
        // The first zone of this instrument, as a running total: presets with 2 and 3 zones store
        // 0 and 2, and the closing record stores 5.
        out.u16(bag);
        bag += static_cast<std::uint32_t>(preset.zones.size());
    }
    out.name("EOI", 20);
    out.u16(bag);
    out.End(chunk);
    // Must match the number of generators written per zone in the igen loop below, or the zones
    // would point into the middle of one another. Zone 2 starts at generator 10.
    constexpr std::uint32_t GensPerZone = 5;
    chunk = out.Begin("ibag");
    for (std::uint32_t i = 0; i <= bag; ++i) {
        out.u16(i * GensPerZone);
        out.u16(0);
    }
    out.End(chunk);
    chunk = out.Begin("imod");
    for (int i = 0; i < 10; ++i) out.u8(0);
    out.End(chunk);
    chunk = out.Begin("igen");
    for (const SoundFontPreset& preset : presets) {
        for (const SoundFontZone& zone : preset.zones) {
            // The format wants the key range first in a zone and the sample last, so new
            // generators belong between them.
            out.u16(GenKeyRange);
            out.u8(zone.lowKey);
            out.u8(zone.highKey);
            out.u16(GenRootKey);
            out.u16(zone.rootKey);
            out.u16(GenFineTune);
            // Widening through a signed type keeps the sign: -10 is stored as 0xFFF6.
            out.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(zone.correctionCents)));
            out.u16(GenSampleModes);
            out.u16(zone.loops ? 1 : 0);
            out.u16(GenSampleId);
            out.u16(zone.sample);
        }
    }
    out.u32(0);
    out.End(chunk);
    chunk = out.Begin("shdr");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SoundFontSample& sample = samples[i];
        out.name(sample.name, 20);
        out.u32(starts[i]);
        out.u32(starts[i] + static_cast<std::uint32_t>(sample.data.size()));
        // Loop points are given relative to the sample but stored relative to the whole pool: 100
        // in a sample starting at 1046 becomes 1146.
        out.u32(starts[i] + sample.loopStart);
        out.u32(starts[i] + sample.loopEnd);
        out.u32(static_cast<std::uint32_t>(sample.rate));
        // A neutral pitch and no correction, since the zones carry their own root key and fine
        // tuning.
        out.u8(60);
        out.u8(0);
        out.u16(0);
        out.u16(1);  // mono
    }
    out.name("EOS", 20);
    // Together with the 20-byte name this makes 46 bytes, the size of the sample records above.
    for (int i = 0; i < 26; ++i) out.u8(0);
    out.End(chunk);
    out.End(list);
    out.End(riff);
    // The buffer is a member of a local object, so without the move it would be copied.
    return std::move(out.bytes);
}

}  // namespace mrth::test
