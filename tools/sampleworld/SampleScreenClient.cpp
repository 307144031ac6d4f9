/*
 * Runs the game client's interface over a freshly built sample cache, driven by hand: server
 * packets go in through handle, time and pointer input through cycle, and the component getters
 * and boxes tell what came of it. Open is the way in; it builds the cache, lets the constructor
 * bind archives, fonts and scripts to the client, sizes the canvas and then opens the root
 * interface. Components can be looked up only after that last step. Time is a counter of the
 * object's own, so a run does not depend on the real clock.
 */
#include "sampleworld/SampleScreenClient.h"

#include <utility>

#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/world/DefinitionServices.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/LoadingSpriteGroups.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"

namespace mrth::test {
namespace {

using Screen = SampleWorldIds::Screen;

// The archives the screen reads: definitions and their models (2, 7), the
// interfaces (3), sprites and fonts (8, 13) and the scripts (12).
const std::vector<std::int32_t> ScreenArchives{0, 1, 2, 3, 7, 8, 12, 13};
// How far each call of cycle moves the clock, however long the call takes.
constexpr std::int32_t CycleMs = 20;
// The fonts the loading stages load, by id.
constexpr std::int32_t FontIds[] = {0, 1, 2, 3, 4, 5};
// Has to be one of FontIds, since the constructor looks it up among the loaded fonts.
constexpr std::int32_t ItemIconFontId = 0;

}  // namespace

// Returns null with the error filled in when the cache cannot be built or the screen does not
// open.
std::unique_ptr<SampleScreenClient> SampleScreenClient::Open(std::int32_t width,
                                                             std::int32_t height,
                                                             std::string& error) {
    SampleCache cache;
    if (!BuildSampleWorldCache(cache, error)) return nullptr;
    std::unique_ptr<SampleScreenClient> screen(new SampleScreenClient(std::move(cache)));
    screen->setCanvas(width, height);
    // handle tells only whether the packet was read within its bounds, so the root component is
    // looked up as well to see that the interface is really there.
    if (!screen->handle(SampleWorldRootInterface()) || !screen->component(Screen::Root)) {
        error = "the game screen did not open";
        return nullptr;
    }
    return screen;
}

// Hands the client what it would otherwise get from its loading stages. The order matters in
// places: the archives read from m_cache, and the fonts are loaded before the definitions ask for
// the icon font.
SampleScreenClient::SampleScreenClient(SampleCache cache)
    : m_cache(std::move(cache)), m_archives(m_cache, ScreenArchives), m_client(m_reporter) {
    tarnwick::LoadingSubsystems& subsystems = m_client.loadingSubsystems();
    // Taken by reference from m_archives, so every archive id used here must also stand in
    // ScreenArchives.
    tarnwick::Archive& sprites = *m_archives.archive(8);
    tarnwick::Archive& fonts = *m_archives.archive(13);
    subsystems.fonts->createFontManager(sprites, fonts);
    (void)subsystems.fonts->loadFonts(FontIds);
    (void)subsystems.fonts->loadIconTable(sprites, tarnwick::LoadingSpriteGroups::RankIcons);
    tarnwick::DefinitionArchives definitions;
    definitions.config = m_archives.archive(2);
    definitions.animations = m_archives.archive(0);
    definitions.skeletons = m_archives.archive(1);
    definitions.models = m_archives.archive(7);
    definitions.sprites = &sprites;
    definitions.fonts = &fonts;
    definitions.iconFont = subsystems.fonts->font(ItemIconFontId);
    subsystems.definitions->setArchives(definitions);
    subsystems.interfaces->bindInterfaceArchives(*m_archives.archive(3), *m_archives.archive(7),
                                                 sprites, fonts);
    // The client finds scripts in its own archive slot (empty here): the
    // screen's, read from the cache, wait in its script cache.
    tarnwick::Archive& scripts = *m_archives.archive(12);
    std::vector<std::int32_t> groups;
    (void)scripts.getGroupIds(groups);
    for (const std::int32_t id : groups) {
        std::vector<std::uint8_t> file;
        // Each script is file 0 of its group. One that cannot be read or decoded is passed over
        // without a report, and the rest still load.
        if (!ReadArchiveFile(scripts, id, 0, file)) continue;
        std::string error;
        std::shared_ptr<tarnwick::ClientScript> script =
            tarnwick::ClientScript::decode(file, error);
        if (!script) continue;
        // Set before the script is moved into the cache, as the pointer is empty afterwards.
        script->key = id;
        m_client.scriptLoader().cache().put(id, std::move(script));
    }
    m_client.setHuffmanCodec(SampleWorldChatCodec());
    auto capture = std::make_unique<PacketCapture>();
    // The client takes over the capture on the next line; this plain pointer keeps it within reach
    // and owns nothing.
    m_packets = capture.get();
    m_client.setStateServices(std::move(capture));
    m_client.gestureHandler().init();
}

// The archives given to the component getters and these caches are not members, so they would
// outlive the screen. The body runs before the members are destroyed, while the archives still
// exist.
SampleScreenClient::~SampleScreenClient() {
    // What the component getters keep would name these archives.
    tarnwick::setComponentGraphicsArchives(nullptr, nullptr, nullptr);
    tarnwick::componentSpriteCache().clear();
    tarnwick::spriteMaskCache().clear();
    tarnwick::componentModelCache().clear();
    tarnwick::componentFontCache().clear();
}

// Window, content and render context all get the same size. setFrameSize takes none of its own, so
// it comes last.
void SampleScreenClient::setCanvas(std::int32_t width, std::int32_t height) {
    m_client.setWindowSize(width, height);
    m_client.setContentSize(width, height);
    m_client.renderContext().SetMinimumSize(width, height);
    m_client.renderContext().SetWindowSize(width, height);
    m_client.renderContext().ApplyLayout(0, width, height);
    m_client.setFrameSize();
}

const tarnwick::ComponentHandle& SampleScreenClient::component(std::int32_t file) {
    return m_client.getComponent(Screen::id(file));
}

// Gives an empty handle when the parent is absent or the index is negative or past the last child.
tarnwick::ComponentHandle SampleScreenClient::child(std::int32_t file, std::int32_t index) {
    const tarnwick::ComponentHandle& parent = component(file);
    if (!parent || index < 0 || index >= static_cast<std::int32_t>(parent->children.size()))
        return {};
    return parent->children[static_cast<std::size_t>(index)];
}

// The client's own result is dropped: true means only that reading did not run past the end of the
// body. Bytes left unread are not noticed.
bool SampleScreenClient::handle(const ServerPacket& packet) {
    tarnwick::Buffer body(packet.second.size());
    if (!packet.second.empty()) body.appendBytes(packet.second.data(), packet.second.size());
    // Back to the start, so that the client reads from the first byte.
    body.setPosition(0);
    (void)m_client.handleServerPacket(packet.first, body);
    return !body.hasOverrun();
}

bool SampleScreenClient::handleLoginPackets() {
    for (const ServerPacket& packet : SampleWorldLoginPackets()) {
        // Stops at the first packet that fails; the ones before it have already taken effect.
        if (!handle(packet)) return false;
    }
    return true;
}

void SampleScreenClient::resize(std::int32_t width, std::int32_t height) {
    setCanvas(width, height);
}

// The input comes after beginTick and before the interface steps, so the same cycle that receives
// it also acts on it. An empty function makes a cycle without input.
void SampleScreenClient::cycle(const CycleInput& input) {
    m_timeMs += CycleMs;
    m_client.gestureHandler().beginTick();
    if (input) input(m_client.gestureHandler(), m_timeMs);
    m_client.runInterfaceSteps();
}

// Move, press and release each get a cycle of their own, so the interface runs in between and sees
// them one by one. A click therefore takes 60 ms of the screen's time.
void SampleScreenClient::click(std::int32_t x, std::int32_t y) {
    cycle([&](tarnwick::input::TouchGestureHandler& gestures, std::uint64_t timeMs) {
        (void)gestures.mouseMoved(x, y, timeMs);
    });
    cycle([&](tarnwick::input::TouchGestureHandler& gestures, std::uint64_t timeMs) {
        (void)gestures.pointerPressed(0, 1, x, y, timeMs);
    });
    cycle([&](tarnwick::input::TouchGestureHandler& gestures, std::uint64_t timeMs) {
        (void)gestures.pointerReleased(0, 1, x, y, timeMs);
    });
}

// Adds up positions from the component outward. A child at x 10 in a parent at x 100 scrolled by
// 30 ends at 80. An empty handle gives a default box.
SampleScreenClient::Box SampleScreenClient::boxOf(const tarnwick::ComponentHandle& component) {
    Box box;
    if (!component) return box;
    box.x = component->x;
    box.y = component->y;
    box.width = component->width;
    box.height = component->height;
    // Children sit in their parent's content area: its place less its scroll.
    // An interface opened in a component of the screen sits in that
    // component's content area.
    tarnwick::ComponentHandle top = component;
    tarnwick::ComponentHandle parent = m_client.getComponentParent(component);
    // The bound ends the walk even if the parents were to form a loop.
    for (int depth = 0; depth < 64; ++depth) {
        // With no parent left, top is the root of its interface, and the walk goes on in the
        // component that holds that interface, if there is one.
        if (!parent) parent = hostOf(top);
        if (!parent) break;
        box.x += parent->x - parent->scrollX;
        box.y += parent->y - parent->scrollY;
        top = parent;
        parent = m_client.getComponentParent(parent);
    }
    return box;
}

// The upper 16 bits of a component's id are its interface. The game screen is the outermost one
// and has no host, which is what ends the walk in boxOf. The handle must not be empty.
tarnwick::ComponentHandle SampleScreenClient::hostOf(const tarnwick::ComponentHandle& root) {
    const std::int32_t interfaceId = root->id >> 16;
    if (interfaceId == SampleWorldIds::Interface::GameScreen) return {};
    for (std::int32_t file = 0; file < SampleWorldIds::Screen::Count; ++file) {
        const std::int32_t id = SampleWorldIds::Screen::id(file);
        const tarnwick::Client::SubInterface* const open = m_client.findSubInterface(id);
        if (open != nullptr && open->interfaceId == interfaceId) return m_client.getComponent(id);
    }
    return {};
}

std::pair<std::int32_t, std::int32_t> SampleScreenClient::centreOf(
    const tarnwick::ComponentHandle& component) {
    // The halves round down: x 10 and width 25 give 22.
    const Box box = boxOf(component);
    return {box.x + box.width / 2, box.y + box.height / 2};
}

// An empty string stands for no codec, no input or a failed decode alike, so a caller cannot tell
// these from an empty message.
std::string SampleScreenClient::chatText(const std::vector<std::uint8_t>& coded) {
    tarnwick::HuffmanCodec* const codec = m_client.huffmanCodec();
    if (codec == nullptr || coded.empty()) return {};
    tarnwick::Buffer body(coded.size());
    body.appendBytes(coded.data(), coded.size());
    body.setPosition(0);
    std::string text;
    return codec->decode(body, text) ? text : std::string();
}

}  // namespace mrth::test
