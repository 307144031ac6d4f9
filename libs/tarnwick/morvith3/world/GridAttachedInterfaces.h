#pragma once
// The overlay pass's view of the components scripts attach to actors,
// tiles and locations: slots of the client's tile slot grid. An attached
// root's overlay stage is its anchor mode (stage 3 has none and is not
// drawn on actors). Logic thread only.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/world/AttachedInterfaceHost.h"

namespace mrth::tarnwick {

class Client;

class GridAttachedInterfaces final : public AttachedInterfaceHost {
public:
    explicit GridAttachedInterfaces(Client& client) : m_client(client) {}

    bool isLive(std::int32_t id) const override;
    std::int32_t anchorMode(std::int32_t id) const override;
    void computeSize(std::int32_t id, std::int32_t viewWidth, std::int32_t viewHeight,
                     std::int32_t& width, std::int32_t& height) const override;
    void draw(std::int32_t id, std::int32_t x, std::int32_t y, const ViewRect& view,
              ViewOverlayContext* context) override;
    bool tileHasAny(std::int32_t plane, std::int32_t x, std::int32_t y) const override;
    std::vector<std::int32_t> attachments(std::int32_t plane, std::int32_t x, std::int32_t y,
                                          std::int32_t layer) const override;

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
