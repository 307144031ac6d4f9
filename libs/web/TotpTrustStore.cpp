/*
 * Keeps pairs of hash and token sorted by hash, loads them when constructed and writes them back
 * as a whole file. Loading takes the current file or its older name, then the older combined file,
 * and falls back to an empty store. A set only marks the store changed; the owner must call tick
 * for the change to reach the disk. Both loaders end in replaceEntries, which restores the order,
 * uniqueness and size limit that get and set rely on.
 */
#include "web/TotpTrustStore.h"

#include <algorithm>
#include <utility>

#include "platform/FileLocations.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "web/LegacyPreferences.h"
#include "web/PreferencesFile.h"

namespace mrth::tarnwick {

namespace {

bool ReadWhole(File& file, std::vector<std::uint8_t>& bytes) {
    std::uint64_t length = 0;
    if (!file.Size(length) || !file.Seek(0)) return false;
    bytes.resize(static_cast<std::size_t>(length));
    // A failed or short read counts as unreadable. The resize is bounded, since the file was
    // opened with a size limit.
    return file.Read(bytes.data(), length) == static_cast<std::int64_t>(length);
}

bool ByHash(const TotpTrustStore::Entry& entry, std::int32_t hash) {
    return entry.hash < hash;
}

}  // namespace

TotpTrustStore::TotpTrustStore(std::string variantWord, FilePath path)
    : m_path(std::move(path)), m_variantWord(std::move(variantWord)) {
    // Runs last, as it needs both the path and the variant word.
    load();
}

FilePath TotpTrustStore::defaultPath() {
    return FilePath::Combine(GetProductDataFolder(),
                             PreferencesFile::fileName(PreferencesFile::TotpSuffix).c_str());
}

void TotpTrustStore::load() {
    // Clears what an interrupted save left beside the file, before a new save can be started
    // below.
    static_cast<void>(ReplacementFile::RemoveStaleOf(m_path));
    std::vector<std::uint8_t> bytes;
    bool loaded = false;
    if (auto file =
            PreferencesFile::openForRead(m_path, PreferencesFile::TotpSuffix, m_variantWord.c_str(),
                                         PreferencesFile::MaxSmallFileBytes)) {
        // Once this file opens, the combined file is not consulted, even if the content is refused
        // here.
        loaded = ReadWhole(*file, bytes) && loadCurrent(bytes);
    } else if (auto older = PreferencesFile::openForRead(
                   FilePath(), PreferencesFile::CombinedSuffix, m_variantWord.c_str(),
                   PreferencesFile::MaxSmallFileBytes)) {
        loaded = ReadWhole(*older, bytes) && loadLegacy(bytes);
    }
    // Nothing to read, or a file refused: an empty store replaces it now.
    if (!loaded) static_cast<void>(save());
}

bool TotpTrustStore::loadCurrent(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != FileVersion) return false;
    // A count past 127 reads as negative: no pairs.
    const int count = static_cast<std::int8_t>(bytes[1]);
    Buffer in(bytes.size());
    in.appendBytes(bytes.data(), bytes.size());
    in.setPosition(2);
    std::vector<Entry> pairs;
    // A cut-off file yields its complete pairs: with a count of 3 but only 20 bytes, two pairs are
    // read and the last 2 bytes are left.
    for (int i = 0; i < count && in.remaining() >= 8; ++i) {
        Entry entry;
        entry.hash = in.readInt();
        entry.token = in.readInt();
        pairs.push_back(entry);
    }
    replaceEntries(pairs);
    return true;
}

bool TotpTrustStore::loadLegacy(std::span<const std::uint8_t> bytes) {
    LegacyPreferences older;
    // Refusing an older version makes load write an empty store.
    if (!LegacyPreferences::read(bytes, older) || older.version < FirstLegacyVersionWithPairs)
        return false;
    std::vector<Entry> pairs;
    pairs.reserve(older.trustPairs.size());
    for (const LegacyPreferences::TrustPair& pair : older.trustPairs)
        pairs.push_back(Entry{pair.hash, pair.token});
    replaceEntries(pairs);
    return true;
}

void TotpTrustStore::replaceEntries(std::span<const Entry> pairs) {
    m_entries.clear();
    for (const Entry& pair : pairs) {
        const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), pair.hash, ByHash);
        // The first pair of a repeated hash wins.
        if (place != m_entries.end() && place->hash == pair.hash) continue;
        m_entries.insert(place, pair);
    }
    // The older file can hold 127 pairs; the smallest hashes go first, as in set().
    if (m_entries.size() > MaxEntries)
        m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(
                                                                   m_entries.size() - MaxEntries));
}

// Zero means unknown, so a stored token of zero looks the same as a missing one.
std::int32_t TotpTrustStore::get(std::int32_t hash) const {
    const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), hash, ByHash);
    return place != m_entries.end() && place->hash == hash ? place->token : 0;
}

void TotpTrustStore::set(std::int32_t hash, std::int32_t token) {
    // Hash zero is never stored through this method.
    if (hash == 0) return;
    auto place = std::lower_bound(m_entries.begin(), m_entries.end(), hash, ByHash);
    if (place != m_entries.end() && place->hash == hash) {
        // erase returns the following entry, which is exactly where the new pair belongs.
        place = m_entries.erase(place);
    } else if (m_entries.size() >= MaxEntries) {
        // A full store gives up its smallest hash, not its oldest pair. The erase invalidates
        // place, so it is searched again.
        m_entries.erase(m_entries.begin());
        place = std::lower_bound(m_entries.begin(), m_entries.end(), hash, ByHash);
    }
    m_entries.insert(place, Entry{hash, token});
    m_changed = true;
}

// Several sets between two ticks cost one save.
void TotpTrustStore::tick() {
    if (!m_changed) return;
    m_changed = false;
    static_cast<void>(save());
}

std::vector<std::uint8_t> TotpTrustStore::serialize() const {
    Buffer out(2 + 8 * m_entries.size());
    out.writeByte(FileVersion);
    // The count has one byte and loadCurrent reads it as signed, so the entry limit must not
    // exceed 127.
    out.writeByte(static_cast<int>(m_entries.size()));
    for (const Entry& entry : m_entries) {
        out.writeInt(entry.hash);
        out.writeInt(entry.token);
    }
    return std::vector<std::uint8_t>(out.data(), out.data() + out.position());
}

bool TotpTrustStore::save() {
    FileError error;
    auto replacement = PreferencesFile::openForWrite(m_path, error);
    if (!replacement) return false;
    const std::vector<std::uint8_t> bytes = serialize();
    // Returning without Commit leaves the file at the path as it was.
    if (replacement->Content().Write(bytes.data(), bytes.size()) !=
        static_cast<std::int64_t>(bytes.size()))
        return false;
    return replacement->Commit(error);
}

}  // namespace mrth::tarnwick
