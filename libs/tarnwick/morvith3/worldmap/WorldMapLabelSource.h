#pragma once
// What makes the label of a map element definition: the square renderer,
// with the area's fonts. Location icons ask it again on each refresh.

#include <memory>

namespace mrth::tarnwick {

struct MapElementType;
struct WorldMapLabel;

class WorldMapLabelSource {
public:
    // Null when the definition has no label text, no known size or no font
    // for it.
    [[nodiscard]] virtual std::shared_ptr<const WorldMapLabel> makeLabel(
        const MapElementType& type) const = 0;

protected:
    ~WorldMapLabelSource() = default;
};

}  // namespace mrth::tarnwick
