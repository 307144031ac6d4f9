#pragma once
// A small client preference set for tests: the items the older file feeds
// and the owned WindowSavedPosition, built before the file is opened.

#include "platform/FilePath.h"
#include "web/ClientPreferencesBase.h"
#include "web/PreferenceKinds.h"

namespace mrth::tarnwick {

class TestClientPreferences : public ClientPreferencesBase {
public:
    TestClientPreferences(Access access, const FilePath& path)
        : ClientPreferencesBase(access, "tarnwick", path) {
        open();
    }

    RangedIntPreference brightness{*this, "Brightness", 0, 55, 0, 100};
    StringPreference cachedUserName{*this, "CachedUserName", 0, ""};
    BoolPreference hideUserName{*this, "HideUserName", 0, false};
    IntPreference lastWorldId{*this, "LastWorldId", 0, -1};
    BoolPreference muteTitleScreen{*this, "MuteTitleScreen", 0, false};
    StringPreference screenshotPath{*this, "ScreenshotPath", 0, "/pictures"};
    IntPreference termsAndPrivacy{*this, "TermsAndPrivacy", 0, 0};
    ChoicePreference uiQuality{*this, "UIQuality", 0, 1};
    WindowModePreference windowMode{*this, "WindowMode", 0, 2};
    BlobPreference windowSavedPosition{*this, "WindowSavedPosition", 0};
};

}  // namespace mrth::tarnwick
