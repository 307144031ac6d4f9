#pragma once
// What the game view's overlays ask of the interface system for interfaces
// attached to players, NPCs, tiles and locations: whether an attachment's
// slot is live, its anchor mode, its size in the view, drawing it, and the
// attachments of a tile or of a location layer. This base has none.
// Logic thread only.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

struct ViewOverlayContext;

class AttachedInterfaceHost {
public:
    // Where an attached interface sits against the anchors.
    static constexpr std::int32_t AnchorCentre = 0;
    static constexpr std::int32_t AnchorAbove = 1;
    static constexpr std::int32_t AnchorBelow = 2;
    // The layer index of a tile's own record.
    static constexpr std::int32_t TileLayer = 4;

    struct ViewRect {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    AttachedInterfaceHost() = default;
    virtual ~AttachedInterfaceHost() = default;
    AttachedInterfaceHost(const AttachedInterfaceHost&) = delete;
    AttachedInterfaceHost& operator=(const AttachedInterfaceHost&) = delete;

    virtual bool isLive(std::int32_t /*id*/) const { return false; }
    virtual std::int32_t anchorMode(std::int32_t /*id*/) const { return AnchorCentre; }
    // The component sized against the view.
    virtual void computeSize(std::int32_t /*id*/, std::int32_t /*viewWidth*/,
                             std::int32_t /*viewHeight*/, std::int32_t& width,
                             std::int32_t& height) const {
        width = 0;
        height = 0;
    }
    // Positions the component at (x, y) in the view, lays out its children
    // and draws its list clipped to the view.
    virtual void draw(std::int32_t /*id*/, std::int32_t /*x*/, std::int32_t /*y*/,
                      const ViewRect& /*view*/, ViewOverlayContext* /*context*/) {}
    virtual bool tileHasAny(std::int32_t /*plane*/, std::int32_t /*x*/, std::int32_t /*y*/) const {
        return false;
    }
    // Layer 0..3 of the locations, or TileLayer.
    virtual std::vector<std::int32_t> attachments(std::int32_t /*plane*/, std::int32_t /*x*/,
                                                  std::int32_t /*y*/,
                                                  std::int32_t /*layer*/) const {
        return {};
    }
};

}  // namespace mrth::tarnwick
