// preferences2.dat: reading every version, writing version 3.

#include <algorithm>

#include "tarnwick/morvith3/net/Buffer.h"
#include "web/PersistentClientVars.h"
#include "web/PreferencesFile.h"

namespace mrth::tarnwick {

namespace {

// These numbers are stored in saved files; changing one would make existing records unreadable.
constexpr int TypeInteger = 0;
constexpr int TypeText = 2;

// The texts a list record holds: empty lists are not written, and a longer
// list than its two-byte count can say is cut there.
std::size_t WrittenTexts(const StringList& list) {
    return std::min(list.texts.size(), PersistentClientVars::MaxRecords);
}

}  // namespace

// Built at each call from the current folder, so it follows a folder switch at once.
FilePath PersistentClientVars::filePath() const {
    return FilePath::Combine(m_userFolder,
                             PreferencesFile::fileName(PreferencesFile::ClientVarsSuffix).c_str());
}

// Works in two passes, one to add up the size and one to write. Both must skip the same entries
// and count the same bytes, or the check at the end rejects the result. One persistent integer and
// no lists take 3 + 3 + 4 + 2 = 12 bytes.
std::vector<std::uint8_t> PersistentClientVars::serialize() const {
    // The exact size first, so the file is written in one piece.
    std::uint64_t size = 3;
    std::size_t variableCount = 0;
    for (const auto& [id, value] : m_variables) {
        if (!isPersistentVariable(id)) continue;
        ++variableCount;
        // Two bytes of id and one of type, before the value itself.
        size += 3;
        size += value.GetKind() == ScriptValue::Kind::Text ? Buffer::stringBytes(value.Text()) : 4;
    }
    size += 2;
    std::size_t listCount = 0;
    for (const auto& [id, list] : m_lists) {
        const std::size_t texts = WrittenTexts(list);
        // Nothing is lost by leaving out an empty list, because getList creates it empty again on
        // first use.
        if (texts == 0) continue;
        ++listCount;
        size += 4;
        for (std::size_t i = 0; i < texts; ++i) size += Buffer::stringBytes(list.texts[i]);
    }

    Buffer out(size);
    out.writeByte(FileVersion);
    // Fits in two bytes: a persistent id is below the capped table size, so there are at most
    // MaxRecords of them.
    out.writeShort(static_cast<int>(variableCount));
    for (const auto& [id, value] : m_variables) {
        if (!isPersistentVariable(id)) continue;
        out.writeShort(id);
        if (value.GetKind() == ScriptValue::Kind::Text) {
            out.writeByte(TypeText);
            out.writeString(value.Text());
        } else {
            out.writeByte(TypeInteger);
            out.writeInt(value.Integer());
        }
    }
    out.writeShort(static_cast<int>(listCount));
    for (const auto& [id, list] : m_lists) {
        const std::size_t texts = WrittenTexts(list);
        if (texts == 0) continue;
        out.writeShort(id);
        out.writeShort(static_cast<int>(texts));
        for (std::size_t i = 0; i < texts; ++i) out.writeString(list.texts[i]);
    }
    // An empty vector means failure to save(). It cannot be mistaken for an empty store, which
    // still takes 5 bytes.
    if (out.hasOverrun() || out.position() != size) return {};
    return std::vector<std::uint8_t>(out.data(), out.data() + size);
}

// The mark and the save time change only after the commit has succeeded, so every failure leaves
// the store waiting to be saved.
bool PersistentClientVars::save() {
    FileError error;
    auto replacement = PreferencesFile::openForWrite(filePath(), error);
    if (!replacement) return false;
    const std::vector<std::uint8_t> bytes = serialize();
    if (bytes.empty()) return false;
    // A short write counts as a failure, and Commit is then not called.
    if (replacement->Content().Write(bytes.data(), bytes.size()) !=
            static_cast<std::int64_t>(bytes.size()) ||
        !replacement->Commit(error)) {
        return false;
    }
    // The lists keep their changed marks (the scripts own them).
    m_changed = false;
    m_lastSaveMs = m_wallClock();
    return true;
}

void PersistentClientVars::load() {
    // The result is ignored: loading goes on either way.
    static_cast<void>(ReplacementFile::RemoveStaleOf(filePath()));
    auto file = PreferencesFile::openForRead(filePath(), PreferencesFile::ClientVarsSuffix,
                                             m_buildTypeName.c_str());
    if (!file) return;
    std::uint64_t length = 0;
    // Three bytes are the least that hold the version and the variable count.
    if (!file->Size(length) || length < 3 || !file->Seek(0)) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (file->Read(bytes.data(), length) != static_cast<std::int64_t>(length)) return;
    loadBytes(bytes);
    // Values that came from the file are not a change to be saved.
    m_changed = false;
}

// Applies records one by one as they are read. In a file that is cut short, the complete records
// before the cut stay and the broken one is dropped.
void PersistentClientVars::loadBytes(const std::vector<std::uint8_t>& bytes) {
    Buffer in(bytes.size());
    in.appendBytes(bytes.data(), bytes.size());
    // Back to the start, since appending moved the position to the end.
    in.setPosition(0);

    const int version = in.readUnsignedByte();
    if (version > FileVersion) return;
    const int variableCount = in.readUnsignedShort();
    for (int i = 0; i < variableCount; ++i) {
        const int id = in.readUnsignedShort();
        ScriptValue value;
        // Untyped records take 6 bytes, id and integer; from version 2 a type byte makes an
        // integer record 7.
        if (version < 2) {
            value = ScriptValue(in.readInt());
        } else {
            const int type = in.readUnsignedByte();
            if (type == TypeInteger) {
                value = ScriptValue(in.readInt());
            } else if (type == TypeText) {
                value = ScriptValue(in.readString());
            } else {
                // The length of an unknown type is not known, so the start of the next record
                // cannot be found.
                return;  // what was applied before stays
            }
        }
        // Must come before the store below, or a value read past the end would be kept.
        if (in.hasOverrun()) return;
        // A record whose id is no longer persistent is read to reach the next one, then dropped;
        // the next save leaves it out.
        if (isPersistentVariable(id)) m_variables[id] = value;
    }

    // Versions 0 and 1 end with id-and-text pairs that nothing uses;
    // version 2 has no lists.
    if (version < 3) return;

    const int listCount = in.readUnsignedShort();
    // The overrun test ends both loops early, so a damaged count does not run through up to 65535
    // empty reads.
    for (int i = 0; i < listCount && !in.hasOverrun(); ++i) {
        const int id = in.readUnsignedShort();
        const int textCount = in.readUnsignedShort();
        StringList list;
        for (int t = 0; t < textCount && !in.hasOverrun(); ++t)
            list.texts.push_back(in.readString());
        if (in.hasOverrun()) return;
        if (isPersistentList(id)) m_lists[id] = std::move(list);
    }
}

}  // namespace mrth::tarnwick
