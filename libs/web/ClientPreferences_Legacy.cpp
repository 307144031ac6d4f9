// The import of the older combined preferences file (binary, big-endian,
// zero-terminated CP1252 texts). Fields are read with checked reads and the
// import stops at the first one the data does not hold.

#include <string>

#include "tarnwick/morvith3/net/Buffer.h"
#include "web/ClientPreferences.h"
#include "web/PreferenceKinds.h"

namespace mrth::tarnwick {

namespace {

template <typename T>
void Apply(PreferenceSet& set, const char* name, const T& value) {
    // Items of another kind, or absent from the set, are left alone.
    if (auto* item = dynamic_cast<TypedPreference<T>*>(set.findByName(name))) {
        static_cast<void>(item->set(value, Notify::Yes));
    }
}

// One byte, or nothing when the data has ended.
bool ReadByte(Buffer& in, int& value) {
    value = in.readUnsignedByte();
    return !in.hasOverrun();
}

bool ReadSignedByte(Buffer& in, int& value) {
    if (!ReadByte(in, value)) return false;
    value = static_cast<std::int8_t>(value);
    return true;
}

bool Skip(Buffer& in, std::uint64_t bytes) {
    if (in.remaining() < bytes) return false;
    in.setPosition(in.position() + bytes);
    return true;
}

bool ReadText(Buffer& in, std::string& text) {
    text = in.readString();
    return !in.hasOverrun();
}

void ImportFields(PreferenceSet& set, Buffer& in, int version) {
    int byte = 0;
    std::string text;
    if (version > 1) {
        if (!ReadByte(in, byte)) return;
        Apply(set, "MuteTitleScreen", byte == 1);
    }
    if (version > 3) {
        if (!ReadSignedByte(in, byte)) return;
        if (byte == 1 || byte == 2) Apply(set, "WindowMode", std::int32_t{byte});
    }
    if (version > 2) {
        // Authenticator trust pairs: read by the trust store, skipped here.
        if (!ReadSignedByte(in, byte) || byte < 0) return;
        if (!Skip(in, 8 * static_cast<std::uint64_t>(byte))) return;
    }
    if (version > 4) {
        if (!ReadText(in, text)) return;
        Apply(set, "CachedUserName", text);
    }
    if (version > 5) {
        if (!ReadByte(in, byte)) return;
        Apply(set, "HideUserName", byte != 0);
    }
    if (version > 6 && !Skip(in, 1)) return;
    if (version > 7) {
        if (!ReadText(in, text)) return;
        Apply(set, "ScreenshotPath", text);
    }
    if (version > 8) {
        if (!ReadByte(in, byte) || !Skip(in, 3)) return;
        Apply(set, "Brightness", std::int32_t{100 - byte});
    }
    if (version > 9) {
        const std::int32_t world = in.readInt();
        if (in.hasOverrun()) return;
        Apply(set, "LastWorldId", world);
    }
    if (version > 10) {
        if (!ReadByte(in, byte)) return;
        if (byte <= 2) Apply(set, "UIQuality", std::int32_t{byte});
    }
    if (version > 11) {
        if (!ReadByte(in, byte)) return;
        Apply(set, "TermsAndPrivacy", std::int32_t{byte});
    }
}

}  // namespace

bool ClientPreferences::importLegacy(std::span<const std::uint8_t> bytes) {
    if (m_restricted) return true;
    if (bytes.empty()) return false;
    Buffer in(bytes.size());
    in.appendBytes(bytes.data(), bytes.size());
    const int version = static_cast<std::int8_t>(bytes[0]);
    // The second byte is not used.
    in.setPosition(2);
    ImportFields(*this, in, version);
    return true;
}

}  // namespace mrth::tarnwick
