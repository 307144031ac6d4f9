#pragma once
// The fields of the older combined preferences file, which an older client
// wrote before the preferences were split into their own files. Both the
// client preferences and the trust store import from it, through this one
// reader.
//
// Layout (big-endian; v is the first byte, signed; the second byte is not
// used; each field is present only when v is above the given version):
//
//   above  bytes                         field
//   1      1                             title-screen music muted (== 1)
//   3      1, signed                     window mode
//   2      1 signed count n, 8 * n       trust pairs: hash, token (4 + 4)
//   4      0-terminated CP1252 text      remembered login name
//   5      1                             login name hidden (!= 0)
//   6      1                             (unused)
//   7      0-terminated CP1252 text      screenshot folder
//   8      1, then 3 unused              brightness byte (100 - brightness)
//   9      4, signed                     last world id
//   10     1                             interface quality
//   11     1                             accepted terms version
//
// So the pair count sits at offset 3 for version 3 and at offset 4 from
// version 4 on. Reading stops at the first field the data does not hold
// whole (a negative pair count stops it too); the fields before it stay.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mrth::tarnwick {

struct LegacyPreferences {
    struct TrustPair {
        std::int32_t hash = 0;
        std::int32_t token = 0;
    };

    std::int32_t version = 0;
    std::optional<bool> muteTitleScreen;
    std::optional<std::int32_t> windowMode;
    // In file order, as many whole pairs as the data holds.
    std::vector<TrustPair> trustPairs;
    std::optional<std::string> cachedUserName;  // UTF-8
    std::optional<bool> hideUserName;
    std::optional<std::string> screenshotPath;  // UTF-8
    std::optional<std::int32_t> brightnessByte;
    std::optional<std::int32_t> lastWorldId;
    std::optional<std::int32_t> uiQuality;
    std::optional<std::int32_t> termsAndPrivacy;

    // False for an empty file; otherwise true with the fields the data holds.
    [[nodiscard]] static bool read(std::span<const std::uint8_t> bytes, LegacyPreferences& out);
};

}  // namespace mrth::tarnwick
