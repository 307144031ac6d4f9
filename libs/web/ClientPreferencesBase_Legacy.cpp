// The import of the older combined preferences file into the client
// preferences (the reader is shared with the trust store).

#include <string>

#include "web/ClientPreferencesBase.h"
#include "web/LegacyPreferences.h"
#include "web/PreferenceKinds.h"

namespace mrth::tarnwick {

namespace {

template <typename T>
void Apply(PreferenceSet& set, const char* name, const std::optional<T>& value) {
    if (!value) return;
    // Items of another kind, or absent from the set, are left alone.
    if (auto* item = dynamic_cast<TypedPreference<T>*>(set.findByName(name))) {
        static_cast<void>(item->set(*value, Notify::Yes));
    }
}

}  // namespace

bool ClientPreferencesBase::importLegacy(std::span<const std::uint8_t> bytes) {
    if (m_restricted) return true;
    LegacyPreferences older;
    if (!LegacyPreferences::read(bytes, older)) return false;

    Apply(*this, "MuteTitleScreen", older.muteTitleScreen);
    if (older.windowMode && (*older.windowMode == 1 || *older.windowMode == 2))
        Apply(*this, "WindowMode", older.windowMode);
    Apply(*this, "CachedUserName", older.cachedUserName);
    Apply(*this, "HideUserName", older.hideUserName);
    Apply(*this, "ScreenshotPath", older.screenshotPath);
    if (older.brightnessByte)
        Apply(*this, "Brightness", std::optional<std::int32_t>(100 - *older.brightnessByte));
    Apply(*this, "LastWorldId", older.lastWorldId);
    if (older.uiQuality && *older.uiQuality <= 2) Apply(*this, "UIQuality", older.uiQuality);
    Apply(*this, "TermsAndPrivacy", older.termsAndPrivacy);
    return true;
}

}  // namespace mrth::tarnwick
