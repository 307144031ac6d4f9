// The notes a song starts per patch, for the instrument loader.
#include <array>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t PercussionChannel = 9;
constexpr std::int32_t PercussionPatch = 128;

}  // namespace

bool Song::collectUsedNotes(ErrorStatus& status) {
    // A song that starts no note leaves the table empty, so a later call walks the file again.
    if (!m_usedNotes.empty()) return true;
    midi2::MidiParser parser;
    if (!parser.SetMidi(midiFile(), status)) return false;
    std::array<std::int32_t, 16> banks{};
    std::array<std::int32_t, 16> patches{};
    // Channel 9's bank of 128 is bit 7, so program 5 there gives patch 133 until a bank select
    // overwrites those bits.
    banks[PercussionChannel] = PercussionPatch;
    patches[PercussionChannel] = PercussionPatch;
    parser.Reset(0);
    for (std::int32_t track = parser.GetNextTrack(); track >= 0; track = parser.GetNextTrack()) {
        const std::int32_t message = parser.ReadEvent(track);
        const std::int32_t status = message & 0xF0;
        const auto channel = static_cast<std::size_t>(message & 0x0F);
        const std::int32_t data1 = message >> 8 & 0x7F;
        const std::int32_t data2 = message >> 16 & 0x7F;
        if ((message & 0x80) != 0) {
            if (status == 0xB0 && data1 == 0) {
                // Controller 0 replaces bits 14 to 20 and keeps the part set by controller 32, so
                // the two may come in either order.
                banks[channel] = (banks[channel] & ~(0x7F << 14)) | data2 << 14;
            } else if (status == 0xB0 && data1 == 32) {
                banks[channel] = (banks[channel] & ~(0x7F << 7)) | data2 << 7;
            } else if (status == 0xC0) {
                // A bank select takes effect only here: bank values 1 and 2 with program 5 give
                // 16384 + 256 + 5 = 16645. Notes before the next program change stay with the old
                // patch.
                patches[channel] = data1 + banks[channel];
            } else if (status == 0x90 && data2 > 0) {
                // A new patch entry starts with every flag clear.
                m_usedNotes[patches[channel]][static_cast<std::size_t>(data1)] = 1;
            }
        }
    }
    return true;
}

}  // namespace mrth::tarnwick
