#pragma once
// The authenticator trust tokens of this computer: for each login name (by
// the hash the login computes from it) the token the server handed out, so
// a later login of that name can present it instead of asking for a code.
// At most 100 pairs, sorted by hash; kept in preferences_totp.dat in the
// product data folder:
//
//   version (1) = 1, count c (1, 0..100), c pairs: hash (4), token (4)
//
// Logic thread only (the login runs in the client's tick).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/FilePath.h"

namespace mrth::tarnwick {

class TotpTrustStore {
public:
    struct Entry {
        std::int32_t hash = 0;
        std::int32_t token = 0;
        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t MaxEntries = 100;
    static constexpr int FileVersion = 1;
    static constexpr std::size_t MaxFileBytes = 2 + 8 * MaxEntries;
    // The older combined file holds the pairs from this version on.
    static constexpr int FirstLegacyVersionWithPairs = 3;

    // Reads the file (or imports the older combined file); when neither
    // reads, writes an empty store at once. The store counts as changed, so
    // the first tick writes the current file. variantWord: the client's
    // game-variant word (older file names).
    explicit TotpTrustStore(std::string variantWord, FilePath path = defaultPath());

    // The product data folder joined with "preferences_totp.dat".
    static FilePath defaultPath();

    // The token of the hash, 0 when none.
    std::int32_t get(std::int32_t hash) const;
    // Hash 0 does nothing. The pair replaces the one of the same hash; else,
    // with 100 held, the pair of the smallest hash goes, even when it was
    // set last.
    void set(std::int32_t hash, std::int32_t token);
    // Each logic tick: saves once after a change. A failed save waits for
    // the next change.
    void tick();
    [[nodiscard]] bool save();
    std::vector<std::uint8_t> serialize() const;

    const std::vector<Entry>& entries() const { return m_entries; }
    bool isChanged() const { return m_changed; }
    const FilePath& path() const { return m_path; }

private:
    void load();
    bool loadCurrent(std::span<const std::uint8_t> bytes);
    bool loadLegacy(std::span<const std::uint8_t> bytes);
    // Sorted, the first token of a repeated hash kept, and cut to the 100
    // largest hashes as set() would evict.
    void replaceEntries(std::span<const Entry> pairs);

    FilePath m_path;
    std::string m_variantWord;
    std::vector<Entry> m_entries;
    bool m_changed = true;
};

}  // namespace mrth::tarnwick
