/*
 * Writes a sound-effect description as the cache's byte record, measures its length in samples,
 * and builds a heavy example effect. EffectWriter goes down the structure from effect to tone to
 * envelopes, harmonics and filter, with all of them appending to one shared buffer. The record has
 * no field names or offsets, so the order of the writes is the format, and optional parts are
 * marked by a 0 byte or a mask.
 */
#include "cachebuilder/SoundEffectRecord.h"

#include <algorithm>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

constexpr std::size_t MaxPairs = 4;

class EffectWriter {
public:
    explicit EffectWriter(SmartForm smarts) : m_wide(smarts == SmartForm::Wide) {}

    // Takes 0..32767. The short form keeps the top bit clear and the long form sets it: 127
    // becomes 0x7F, 128 becomes 0x8080.
    void unsignedSmart(std::int32_t value) {
        if (!m_wide && value < 128) {
            m_out.u8(static_cast<std::uint32_t>(value));
        } else {
            m_out.u16(static_cast<std::uint32_t>(value + 0x8000));
        }
    }
    // Shifts the range so that the stored number is not negative: -64 becomes 0 and 63 becomes 127
    // in one byte, while 64 becomes 0xC040 in two. The two-byte form covers -16384..16383.
    void signedSmart(std::int32_t value) {
        if (!m_wide && value >= -64 && value < 64) {
            m_out.u8(static_cast<std::uint32_t>(value + 64));
        } else {
            m_out.u16(static_cast<std::uint32_t>(value + 0xC000));
        }
    }
    void points(const std::vector<EnvelopePoint>& points) {
        m_out.u8(static_cast<std::uint32_t>(points.size()));
        for (const EnvelopePoint& point : points) {
            m_out.u16(point.duration);
            m_out.u16(point.peak);
        }
    }
    void envelope(const EnvelopeRecord& envelope) {
        m_out.u8(envelope.form);
        m_out.u32(static_cast<std::uint32_t>(envelope.start));
        m_out.u32(static_cast<std::uint32_t>(envelope.end));
        points(envelope.points);
    }
    // No separate flag is written for a present pair: the form byte of its first envelope serves
    // as one, which is why that form must not be 0.
    void pair(const std::optional<EnvelopePairRecord>& pair) {
        if (!pair) {
            m_out.u8(0);
            return;
        }
        envelope(pair->first);
        envelope(pair->second);
    }
    void filter(const FilterRecord& filter) {
        const std::size_t feedforward = filter.pairs[0].size();
        const std::size_t feedback = filter.pairs[1].size();
        // Both counts share a byte, feedforward in the high half: 2 and 1 give 0x21. With no
        // pairs, this 0 is the whole filter.
        m_out.u8(static_cast<std::uint32_t>(feedforward << 4 | feedback));
        if (feedforward == 0 && feedback == 0) return;
        m_out.u16(filter.unity[0]);
        m_out.u16(filter.unity[1]);
        std::uint32_t mask = 0;
        for (std::size_t f = 0; f < 2; ++f) {
            for (std::size_t p = 0; p < std::min(filter.pairs[f].size(), MaxPairs); ++p) {
                // Four bits per filter: pair 2 of filter 1 sets bit 6. The cap at MaxPairs keeps
                // longer lists from running into the other filter's bits.
                if (filter.pairs[f][p].end) mask |= 1U << (f * 4 + p);
            }
        }
        m_out.u8(mask);
        // The start points of both filters come before any end point, so the two loops cannot be
        // merged.
        for (const auto& pairs : filter.pairs) {
            for (const FilterPairPoints& pair : pairs) {
                m_out.u16(pair.start.angle);
                m_out.u16(pair.start.magnitude);
            }
        }
        for (const auto& pairs : filter.pairs) {
            for (const FilterPairPoints& pair : pairs) {
                if (!pair.end) continue;
                m_out.u16(pair.end->angle);
                m_out.u16(pair.end->magnitude);
            }
        }
        // The envelope has no flag of its own; its presence follows from the mask and the unity
        // values. Writing it under another condition would shift the bytes after it.
        if (mask != 0 || filter.unity[0] != filter.unity[1]) points(filter.envelope);
    }
    void tone(const ToneRecord& tone) {
        envelope(tone.pitch);
        envelope(tone.volume);
        pair(tone.vibrato);
        pair(tone.tremolo);
        pair(tone.gate);
        for (const HarmonicRecord& harmonic : tone.harmonics) {
            // Volume goes first because a 0 in its place ends the list.
            unsignedSmart(harmonic.volume);
            signedSmart(harmonic.semitones);
            unsignedSmart(harmonic.delayMs);
        }
        // The list ends at a volume of 0, or after its sixth entry.
        if (tone.harmonics.size() < 6) unsignedSmart(0);
        unsignedSmart(tone.echoDelayMs);
        unsignedSmart(tone.echoVolume);
        m_out.u16(tone.durationMs);
        m_out.u16(tone.offsetMs);
        filter(tone.filter);
    }
    std::vector<std::uint8_t> effect(const SoundEffectRecord& record) {
        for (const std::optional<ToneRecord>& slot : record.tones) {
            if (slot) {
                tone(*slot);
            } else {
                // A tone begins with its pitch form, so a 0 there marks an empty slot. All ten
                // slots are written, which keeps the tones in their places.
                m_out.u8(0);
            }
        }
        m_out.u16(record.loopStartMs);
        m_out.u16(record.loopEndMs);
        return m_out.take();
    }

private:
    bool m_wide;
    ByteWriter m_out;
};

}  // namespace

std::vector<std::uint8_t> EncodeSoundEffect(const SoundEffectRecord& record, SmartForm smarts) {
    return EffectWriter(smarts).effect(record);
}

std::int32_t SoundEffectSamples(const SoundEffectRecord& record) {
    std::int32_t lengthMs = 0;
    for (const std::optional<ToneRecord>& tone : record.tones) {
        if (tone) lengthMs = std::max(lengthMs, tone->durationMs + tone->offsetMs);
    }
    // The product needs 64 bits: the largest duration and offset add up to 131070 ms, and times
    // 22050 that passes the 32-bit limit. A 10000 ms effect gives 220500 samples.
    return static_cast<std::int32_t>(std::int64_t{lengthMs} * 22050 / 1000);
}

SoundEffectRecord CostliestSoundEffect() {
    ToneRecord tone;
    tone.pitch = EnvelopeRecord::line(2, 400, 800, 0, 65535);
    tone.volume = {0, 0, 0, {{0, 0}, {3000, 40000}, {65535, 0}}};
    tone.vibrato = EnvelopePairRecord{EnvelopeRecord::line(2, 5, 8, 0, 65535),
                                      EnvelopeRecord::held(0, 0, 0, 4000)};
    tone.tremolo = EnvelopePairRecord{EnvelopeRecord::held(3, 3, 3, 0),
                                      EnvelopeRecord::held(0, 0, 0, 20000)};
    tone.gate = EnvelopePairRecord{EnvelopeRecord::held(1, 0, 40000, 100),
                                   EnvelopeRecord::held(0, 0, 0, 400)};
    tone.harmonics = {{100, 0, 0}, {50, 70, 5}, {30, 120, 10}, {20, 190, 15}, {10, 240, 20}};
    tone.echoDelayMs = 80;
    tone.echoVolume = 40;
    tone.durationMs = 10000;
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::uint16_t p = 0; p < 4; ++p) {
            // Each pair has its own end point, so the mask comes out as 0xFF. Start angles run
            // from 20000 to 35000, end angles from 30000 to 45000.
            tone.filter.pairs[f].push_back(
                {{static_cast<std::uint16_t>(20000 + 5000 * p), 10000},
                 FilterPairRecord{static_cast<std::uint16_t>(30000 + 5000 * p), 20000}});
        }
    }
    tone.filter.unity = {0, 3000};
    tone.filter.envelope = {{0, 0}, {65535, 65535}};
    SoundEffectRecord record;
    for (std::size_t slot = 0; slot < record.tones.size(); ++slot) {
        // Forms cycle through 1 to 4, replacing the 2 set above: slot 3 gets 4, slot 4 gets 1.
        // None is 0, which would read as an empty slot.
        tone.pitch.form = static_cast<std::uint8_t>(1 + slot % 4);
        record.tones[slot] = tone;
    }
    return record;
}

}  // namespace mrth::test
