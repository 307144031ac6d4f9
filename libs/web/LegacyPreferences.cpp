/*
 * Decodes the combined preferences from a byte span: read loads it into a Buffer, takes the
 * version from the first byte, and ReadFields then walks the rest in file order. The small readers
 * return false when the data runs out, which ends the walk. A field is stored only after its bytes
 * were read, so one cut short stays unset.
 */
#include "web/LegacyPreferences.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

// One byte, or nothing when the data has ended.
bool ReadByte(Buffer& in, int& value) {
    // Overwritten even when the read overruns, so callers use the value only after a true return.
    value = in.readUnsignedByte();
    return !in.hasOverrun();
}

bool ReadSignedByte(Buffer& in, int& value) {
    if (!ReadByte(in, value)) return false;
    // Bytes above 127 turn negative: 255 becomes -1.
    value = static_cast<std::int8_t>(value);
    return true;
}

bool Skip(Buffer& in, std::uint64_t bytes) {
    if (in.remaining() < bytes) return false;
    in.setPosition(in.position() + bytes);
    return true;
}

bool ReadText(Buffer& in, std::optional<std::string>& text) {
    std::string read = in.readString();
    if (in.hasOverrun()) return false;
    text = std::move(read);
    return true;
}

// Fields in file order; false at the first one the data does not hold.
bool ReadFields(Buffer& in, LegacyPreferences& out) {
    const int version = out.version;
    int byte = 0;
    if (version > 1) {
        if (!ReadByte(in, byte)) return false;
        out.muteTitleScreen = byte == 1;
    }
    // Tested before the lower threshold below because this byte precedes the pair count in the
    // data.
    if (version > 3) {
        if (!ReadSignedByte(in, byte)) return false;
        out.windowMode = byte;
    }
    if (version > 2) {
        int count = 0;
        if (!ReadSignedByte(in, count) || count < 0) return false;
        for (int i = 0; i < count; ++i) {
            // Checked per pair, so a count larger than the data keeps the whole pairs already
            // read.
            if (in.remaining() < 8) return false;
            LegacyPreferences::TrustPair pair;
            pair.hash = in.readInt();
            pair.token = in.readInt();
            out.trustPairs.push_back(pair);
        }
    }
    if (version > 4 && !ReadText(in, out.cachedUserName)) return false;
    if (version > 5) {
        if (!ReadByte(in, byte)) return false;
        out.hideUserName = byte != 0;
    }
    if (version > 6 && !Skip(in, 1)) return false;
    if (version > 7 && !ReadText(in, out.screenshotPath)) return false;
    if (version > 8) {
        if (!ReadByte(in, byte) || !Skip(in, 3)) return false;
        out.brightnessByte = byte;
    }
    if (version > 9) {
        const std::int32_t world = in.readInt();
        if (in.hasOverrun()) return false;
        out.lastWorldId = world;
    }
    if (version > 10) {
        if (!ReadByte(in, byte)) return false;
        out.uiQuality = byte;
    }
    if (version > 11) {
        if (!ReadByte(in, byte)) return false;
        out.termsAndPrivacy = byte;
    }
    return true;
}

}  // namespace

bool LegacyPreferences::read(std::span<const std::uint8_t> bytes, LegacyPreferences& out) {
    out = LegacyPreferences{};
    if (bytes.empty()) return false;
    Buffer in(bytes.size());
    in.appendBytes(bytes.data(), bytes.size());
    out.version = static_cast<std::int8_t>(bytes[0]);
    in.setPosition(2);
    // The result is dropped on purpose: a short file still counts as read.
    static_cast<void>(ReadFields(in, out));
    return true;
}

}  // namespace mrth::tarnwick
