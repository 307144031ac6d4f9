#pragma once
// What the loading stages call of the title screen: its images and the
// world list.
//
// The bodies here are the seam until the title-screen library exists: no
// images to load, a world list that is there at once and holds no world.

#include <cstdint>

namespace mrth::tarnwick {

class Archive;

class TitleScreenServices {
public:
    virtual ~TitleScreenServices() = default;

    // LoginScreen::loadAssets from the binary and sprite archives: the
    // ready and total counts of the title screen's images.
    virtual void loadTitleImages(Archive&, Archive&, std::int32_t& ready, std::int32_t& total) {
        ready = 0;
        total = 0;
    }
    // WorldList::load → true once the list has been downloaded and decoded.
    virtual bool loadWorldList() { return true; }
    // The world of this id made current (WorldEntry::select); false when the
    // list has no such world.
    virtual bool selectWorld(std::int32_t) { return false; }
};

}  // namespace mrth::tarnwick
