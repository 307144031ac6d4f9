#pragma once
// The game a cache worker serves: the fields its path reads. Owned by the
// game client (or the renderer) and borrowed by the worker.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

struct GameProfile {
    std::string name;
    // The game's numeric id; the worker task gets it as one byte.
    std::int32_t gameId = 0;
    // The language's code; the disk store compares it with the default
    // language's ("en") to choose the translated archives' folder.
    std::string languageCode = "en";
};

}  // namespace mrth::tarnwick
