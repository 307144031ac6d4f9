#pragma once
// The sprite archive's groups that the loading stages find by name (the
// file named "" of each), beside the sprites the graphics defaults name by
// id. No record names these: the names are this client's own, and the
// caches it reads carry groups under them.

#include <string_view>

namespace mrth::tarnwick {

struct LoadingSpriteGroups {
    // Stage 80: the icons of the text markup's "img=" tag, one image each in
    // icon order (the chat ranks' icons by number). Optional: without the
    // group the tag draws nothing.
    static constexpr std::string_view RankIcons = "rank_icons";
};

}  // namespace mrth::tarnwick
