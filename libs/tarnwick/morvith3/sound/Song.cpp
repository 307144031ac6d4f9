/*
 * Rebuilds a standard MIDI file from a packed song record, which keeps like values of all events
 * together in sections, mostly as differences from the value before. CountOpcodes,
 * MeasureDeltaTimes and CountControllers walk the record first, in that order, since each needs
 * what the earlier ones counted; PlaceSections then sets a reader on every section. With the
 * output size known, one Converter writes the tracks in turn, each going on in the sections where
 * the last one stopped. Song::decode wraps the result, or reports a malformed record.
 */
#include "tarnwick/morvith3/sound/Song.h"

#include <algorithm>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/SongRecordLayout.h"
#include "tarnwick/morvith3/sound/midi2/MidiVariableLength.h"

// The converter's helpers sit beside the layout they read.
namespace mrth::tarnwick::songrecord {
namespace {

// The previous opcode's kind at a track's start: matches no opcode.
constexpr int NoPreviousKind = -1;
// A tempo counts as kind 7 for the running status: an end of track right
// after it leaves out the meta event's 0xFF.
constexpr int TempoKind = 7;

// The low four bits are the event's kind and the high four a channel change, so only the low ones
// are range-checked; the two meta opcodes are compared as whole bytes.
bool IsKnownOpcode(std::uint8_t opcode) {
    return (opcode & 0x0F) < KindCount || opcode == EndOfTrackOpcode || opcode == TempoOpcode;
}

// A cursor over one section: a read past its end reads 0 and is flagged.
class SectionReader {
public:
    SectionReader() = default;
    explicit SectionReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // The flag stays set once raised, so a caller may read on and check it once at the end.
    std::uint8_t next() {
        if (m_position >= m_bytes.size()) {
            m_overrun = true;
            return 0;
        }
        return m_bytes[m_position++];
    }
    // A variable-length quantity (wrapping past 32 bits); false when it runs
    // past the section's end.
    bool readVariableLength(std::uint32_t& value) {
        value = 0;
        std::uint8_t byte = 0;
        do {
            byte = next();
            // Without this check the 0 read past the end would finish the number, and a cut-off
            // quantity would pass as whole.
            if (m_overrun) return false;
            // Seven bits a byte, highest first: 0x81 0x48 gives 1 * 128 + 72 = 200.
            value = value << 7 | (byte & 0x7F);
        } while (byte & 0x80);
        return true;
    }

    std::size_t position() const { return m_position; }
    bool overrun() const { return m_overrun; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_overrun = false;
};

// What the passes before the conversion find.
struct Layout {
    std::uint32_t trackCount = 0;
    std::uint32_t division = 0;
    std::uint64_t events = 0;       // every opcode, each track's end included
    std::uint64_t statusBytes = 0;  // S
    std::uint64_t tempos = 0;
    std::array<std::uint64_t, KindCount> eventsOfKind{};
    std::array<std::uint64_t, SectionCount> lengths{};

    // The file header takes 14 bytes; each track takes 8 for its chunk header and 2 for the end
    // event, whose 0xFF is among the status bytes. A tempo's 5 likewise leave out its 0xFF. One
    // track with a single note on and one-byte delta times needs 14 + 10 + 2 + 2 + 2 = 30.
    std::uint64_t outputBytes() const {
        const auto& n = eventsOfKind;
        return 14 + 10 * std::uint64_t{trackCount} + statusBytes + 5 * tempos +
               2 * (n[NoteOn] + n[NoteOff] + n[Controller] + n[PitchBend] + n[KeyPressure]) +
               n[ChannelPressure] + n[ProgramChange] + lengths[DeltaTimes];
    }
};

// The first pass: the opcodes of every track, by kind, and the status bytes
// they will write. False when the opcodes run past the body or one is unknown.
bool CountOpcodes(std::span<const std::uint8_t> body, Layout& layout) {
    SectionReader opcodes(body);
    for (std::uint32_t track = 0; track < layout.trackCount; ++track) {
        int previousKind = NoPreviousKind;
        for (;;) {
            const std::uint8_t opcode = opcodes.next();
            if (opcodes.overrun() || !IsKnownOpcode(opcode)) return false;
            ++layout.events;
            if (opcode == EndOfTrackOpcode) {
                if (previousKind != TempoKind) ++layout.statusBytes;
                break;
            }
            if (opcode == TempoOpcode) {
                ++layout.statusBytes;  // its 0xFF
                ++layout.tempos;
                previousKind = TempoKind;
                continue;
            }
            // The whole opcode is compared with a bare kind, so a match needs the same kind and no
            // channel change: after kind 1, opcode 0x01 adds no byte but 0x21 adds one.
            if (opcode != previousKind) ++layout.statusBytes;  // else running status
            // In range: the meta opcodes are handled above, and IsKnownOpcode leaves only kinds
            // below KindCount.
            ++layout.eventsOfKind[opcode & 0x0F];
            previousKind = opcode & 0x0F;
        }
    }
    // The record does not state this length; it is known only once the last track's end has been
    // read.
    layout.lengths[Opcodes] = opcodes.position();
    return true;
}

// The delta times: one per event. False when they run past the body.
bool MeasureDeltaTimes(std::span<const std::uint8_t> rest, Layout& layout) {
    SectionReader deltas(rest);
    std::uint32_t ignored = 0;
    for (std::uint64_t i = 0; i < layout.events; ++i) {
        if (!deltas.readVariableLength(ignored)) return false;
    }
    layout.lengths[DeltaTimes] = deltas.position();
    return true;
}

// The controller numbers, counted into the sections of their values.
bool CountControllers(std::span<const std::uint8_t> rest, Layout& layout) {
    const std::uint64_t count = layout.eventsOfKind[Controller];
    // Checked once here so that the loop can index without a test of its own.
    if (count > rest.size()) return false;
    std::uint8_t number = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The numbers are differences that wrap in seven bits: from 120, a byte of 10 gives 2. The
        // sum runs on across tracks, and the Converter must form it the same way, or it would draw
        // values from other sections than those counted here.
        number = (number + rest[i]) & 0x7F;
        ++layout.lengths[ControllerValueSections[number]];
    }
    return true;
}

// Every section's length from the counts, and a reader over each; false
// when they do not all fit in the body.
bool PlaceSections(std::span<const std::uint8_t> body, Layout& layout,
                   std::array<SectionReader, SectionCount>& readers) {
    const auto& n = layout.eventsOfKind;
    auto& lengths = layout.lengths;
    lengths[ControllerNumbers] = n[Controller];
    lengths[KeyPressures] = n[KeyPressure];
    lengths[ChannelPressures] = n[ChannelPressure];
    lengths[BendHigh] = n[PitchBend];
    lengths[BendLow] = n[PitchBend];
    lengths[NoteNumbers] = n[NoteOn] + n[NoteOff] + n[KeyPressure];
    lengths[NoteOnVelocities] = n[NoteOn];
    lengths[NoteOffVelocities] = n[NoteOff];
    // Added, not assigned: CountControllers may already have counted controller values into this
    // section.
    lengths[ProgramsAndBanks] += n[ProgramChange];
    lengths[Tempos] = 3 * layout.tempos;
    std::uint64_t start = 0;
    for (std::size_t section = 0; section < SectionCount; ++section) {
        // Testing against the space left keeps start within the body, so neither the subtraction
        // nor the sum can wrap.
        if (lengths[section] > body.size() - start) return false;
        readers[section] = SectionReader(body.subspan(start, lengths[section]));
        start += lengths[section];
    }
    return true;
}

void WriteVariableLength(Buffer& out, std::uint32_t value) {
    std::uint8_t bytes[midi2::MaxVariableLengthBytes];
    const int count = midi2::EncodeVariableLength(value, bytes);
    for (int i = 0; i < count; ++i) out.writeByte(bytes[i]);
}

// The running values and the section readers carry over from track to track, so the tracks must be
// written in the record's order; only the running status starts afresh with each.
class Converter {
public:
    Converter(std::array<SectionReader, SectionCount>& sections, Buffer& out)
        : m_sections(sections), m_out(out) {}

    bool writeTrack() {
        m_out.writeInt(0x4D54726B);  // "MTrk"
        m_out.writeInt(0);           // the length, patched below
        const std::uint64_t bodyStart = m_out.position();
        int previousKind = NoPreviousKind;
        for (;;) {
            std::uint32_t delta = 0;
            // One delta time precedes every event, the end of track included, which is why
            // MeasureDeltaTimes counts one per opcode.
            if (!m_sections[DeltaTimes].readVariableLength(delta)) return false;
            WriteVariableLength(m_out, delta);
            const std::uint8_t opcode = next(Opcodes);
            if (opcode == EndOfTrackOpcode) {
                if (previousKind != TempoKind) m_out.writeByte(0xFF);
                m_out.writeByte(0x2F);
                m_out.writeByte(0x00);
                break;
            }
            if (opcode == TempoOpcode) {
                m_out.writeByte(0xFF);
                m_out.writeByte(0x51);
                m_out.writeByte(0x03);
                // The tempo bytes are copied as they stand, not added to an earlier value.
                for (int i = 0; i < 3; ++i) m_out.writeByte(next(Tempos));
                previousKind = TempoKind;
                continue;
            }
            writeChannelEvent(opcode, previousKind);
            previousKind = opcode & 0x0F;
        }
        if (m_out.hasOverrun()) return false;
        // bodyStart lies behind the length field, so the count leaves out the tag and the field
        // itself: a track of only 00 FF 2F 00 has length 4.
        m_out.writeIntLength(static_cast<int>(m_out.position() - bodyStart));
        return true;
    }

private:
    std::uint8_t next(Section section) { return m_sections[section].next(); }
    // The running sums keep eight bits, but a MIDI data byte must have its top bit clear or it
    // would be taken for a status byte.
    void writeData(std::uint8_t value) { m_out.writeByte(value & 0x7F); }
    // Note on, note off and key pressure share one running note, just as they share the section.
    // The sum wraps at 256, so a byte can step down: 60 plus 250 gives 54.
    void addNote() { m_values.note = static_cast<std::uint8_t>(m_values.note + next(NoteNumbers)); }

    void writeChannelEvent(std::uint8_t opcode, int previousKind) {
        RunningValues& v = m_values;
        const std::uint8_t kind = opcode & 0x0F;
        // The high bits flip bits of the channel: channel 3 with a change of 5 becomes 6. This
        // must come before the status byte, which holds the new channel.
        v.channel ^= opcode >> 4;
        // The same test as in CountOpcodes; if the two differed, the output would no longer match
        // the size computed for it.
        if (opcode != previousKind) m_out.writeByte(StatusOfKind[kind] + v.channel);
        switch (kind) {
            case NoteOn:
                addNote();
                v.noteOnVelocity =
                    static_cast<std::uint8_t>(v.noteOnVelocity + next(NoteOnVelocities));
                writeData(v.note);
                writeData(v.noteOnVelocity);
                break;
            case NoteOff:
                addNote();
                v.noteOffVelocity =
                    static_cast<std::uint8_t>(v.noteOffVelocity + next(NoteOffVelocities));
                writeData(v.note);
                writeData(v.noteOffVelocity);
                break;
            case KeyPressure:
                v.keyPressure = static_cast<std::uint8_t>(v.keyPressure + next(KeyPressures));
                addNote();
                writeData(v.note);
                writeData(v.keyPressure);
                break;
            case Controller: {
                v.controller = (v.controller + next(ControllerNumbers)) & 0x7F;
                // Each controller number has its own running value, which is shared by all
                // channels.
                std::uint8_t& value = v.controllerValues[v.controller];
                value =
                    static_cast<std::uint8_t>(value + next(ControllerValueSections[v.controller]));
                writeData(v.controller);
                writeData(value);
                break;
            }
            case PitchBend: {
                const int high = next(BendHigh);
                // Both bytes are differences, the high one in steps of 128: from 8192, high 1 and
                // low 5 give 8325, written as 5 and then 65.
                v.bend = static_cast<std::uint16_t>(v.bend + high * 128 + next(BendLow));
                writeData(static_cast<std::uint8_t>(v.bend));
                writeData(static_cast<std::uint8_t>(v.bend >> 7));
                break;
            }
            case ChannelPressure:
                v.channelPressure =
                    static_cast<std::uint8_t>(v.channelPressure + next(ChannelPressures));
                writeData(v.channelPressure);
                break;
            default:  // ProgramChange: the byte as it stands
                m_out.writeByte(next(ProgramsAndBanks));
                break;
        }
    }

    std::array<SectionReader, SectionCount>& m_sections;
    Buffer& m_out;
    RunningValues m_values;
};

// The MIDI file of a record into out; false when the record is malformed.
bool Convert(std::span<const std::uint8_t> record, Buffer& out) {
    // Keeps the subtraction below from wrapping on a record shorter than its footer.
    if (record.size() < FooterBytes) return false;
    const std::span<const std::uint8_t> body = record.first(record.size() - FooterBytes);
    Layout layout;
    layout.trackCount = record[record.size() - 3];
    // High byte first: 0x01 0xE0 is 480.
    layout.division =
        static_cast<std::uint32_t>(record[record.size() - 2] << 8 | record[record.size() - 1]);

    std::array<SectionReader, SectionCount> sections;
    if (!CountOpcodes(body, layout)) return false;
    // The rest moves past the opcodes and then the delta times, so it starts at the controller
    // numbers, which can be found before the later lengths are known.
    std::span<const std::uint8_t> rest = body.subspan(layout.lengths[Opcodes]);
    if (!MeasureDeltaTimes(rest, layout)) return false;
    rest = rest.subspan(layout.lengths[DeltaTimes]);
    if (!CountControllers(rest, layout) || !PlaceSections(body, layout, sections)) return false;

    out = Buffer(layout.outputBytes());
    out.resize(layout.outputBytes(), 0);  // zero-filled
    out.writeInt(0x4D546864);             // "MThd"
    out.writeInt(6);
    // Format 0 is a single track, format 1 several played together.
    out.writeShort(layout.trackCount > 1 ? 1 : 0);
    out.writeShort(static_cast<int>(layout.trackCount));
    out.writeShort(static_cast<int>(layout.division));
    Converter converter(sections, out);
    for (std::uint32_t track = 0; track < layout.trackCount; ++track) {
        if (!converter.writeTrack()) return false;
    }
    // A value read past its section is 0 and does not stop the writer, so the flags are gathered
    // here; otherwise a song filled up with zeros would pass as whole.
    const bool overran = std::any_of(sections.begin(), sections.end(),
                                     [](const SectionReader& s) { return s.overrun(); });
    return !overran && !out.hasOverrun();
}

}  // namespace
}  // namespace mrth::tarnwick::songrecord

namespace mrth::tarnwick {

// On failure the status carries the error and the result is null; on success the new Song takes
// over the converted bytes.
std::unique_ptr<Song> Song::decode(std::span<const std::uint8_t> record, ErrorStatus& status) {
    Buffer midi;
    if (!songrecord::Convert(record, midi)) {
        status.Fail("%s", MalformedRecord);
        return nullptr;
    }
    return std::make_unique<Song>(Key{}, std::move(midi));
}

}  // namespace mrth::tarnwick
