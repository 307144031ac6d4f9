#pragma once
// The sample world's game screen in a game client off the network, for
// tests and the benchmark: a Client over the sample world's cache (its
// interfaces, scripts, sprites, fonts, rank icons and definitions bound as
// the loading stages bind them), its canvas of a given size, its client packets
// captured. Open hands it the server's root-interface packet, so the
// screen is laid out and its on-load scripts have run; the tests then hand
// it what the server sends and run the client's interface cycle, with
// pointer input through its gesture handler and keys to its keyboard
// focus.
//
// Definitions and component graphics are process-wide: one screen at a
// time, on one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/SampleCache.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "gameserver/ServerPacketEncoder.h"
#include "packetcapture/PacketCapture.h"
#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"

namespace mrth::test {

class SampleScreenClient {
public:
    // The smallest canvas the client makes (its frame size).
    static constexpr std::int32_t SmallestWidth = 765;
    static constexpr std::int32_t SmallestHeight = 503;

    // The screen open on a canvas of width x height; null with the reason
    // when the sample world does not build.
    static std::unique_ptr<SampleScreenClient> Open(std::int32_t width, std::int32_t height,
                                                    std::string& error);
    ~SampleScreenClient();
    SampleScreenClient(const SampleScreenClient&) = delete;
    SampleScreenClient& operator=(const SampleScreenClient&) = delete;

    tarnwick::Client& client() { return m_client; }
    // The game screen's component of a file (SampleWorldIds::Screen).
    const tarnwick::ComponentHandle& component(std::int32_t file);
    // Dynamic child index of a component of the screen; empty when absent.
    tarnwick::ComponentHandle child(std::int32_t file, std::int32_t index);

    // The packet as the dispatcher takes it; false when its body overran.
    bool handle(const ServerPacket& packet);
    // Every packet the server sends after its root interface.
    bool handleLoginPackets();
    // A window of width x height: the canvas follows and the screen is laid
    // out again.
    void resize(std::int32_t width, std::int32_t height);
    // One cycle of the client's interface steps; input (pointer positions in
    // canvas pixels, the time in ms) reaches the gesture handler first.
    using CycleInput =
        std::function<void(tarnwick::input::TouchGestureHandler& gestures, std::uint64_t timeMs)>;
    void cycle(const CycleInput& input = {});
    // The pointer moves to the point and clicks there, a cycle each.
    void click(std::int32_t x, std::int32_t y);
    // The centre of a component on the canvas (it and its ancestors laid
    // out in this screen; dynamic children count too).
    std::pair<std::int32_t, std::int32_t> centreOf(const tarnwick::ComponentHandle& component);
    // Where a component lies on the canvas (in an interface opened in one
    // of the screen's components, from that component's place).
    struct Box {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
    };
    Box boxOf(const tarnwick::ComponentHandle& component);

    // The client packets sent so far, in order.
    const std::vector<PacketCapture::Packet>& sent() const { return m_packets->packets(); }
    // The text of a public-chat packet's coded text, or empty.
    std::string chatText(const std::vector<std::uint8_t>& coded);

private:
    SampleScreenClient(SampleCache cache);
    void setCanvas(std::int32_t width, std::int32_t height);
    // The screen's component an interface's root is opened in, or null.
    tarnwick::ComponentHandle hostOf(const tarnwick::ComponentHandle& root);

    SampleCache m_cache;
    SampleCacheArchives m_archives;
    ErrorReporter m_reporter;
    tarnwick::Client m_client;
    PacketCapture* m_packets = nullptr;
    std::uint64_t m_timeMs = 1000;
};

}  // namespace mrth::test
