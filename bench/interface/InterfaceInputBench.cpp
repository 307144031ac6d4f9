// One cycle's input walk over a 2,000-component interface (20 layers of
// 99 children; every tenth component has hover, timer and change listeners
// and a key option) with the pointer over it, beside a plain depth-first
// visit of the same tree that only reads each component's box.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/clientlib/input/GestureClient.h"
#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceInput.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"

namespace {

using namespace mrth::tarnwick;

// Each layer counts itself and its 99 children, so the tree has 20 * (1 + 99) = 2000 components.
constexpr std::int32_t Layers = 20;
constexpr std::int32_t ChildrenPerLayer = 99;

// Fixed answers for the gesture handler. The viewport gives the same size twice, so pointer
// positions need no scaling.
class BenchGestureClient final : public input::GestureClient {
public:
    input::GestureClientFields& gestureFields() override { return m_fields; }
    const CanvasViewport& canvasViewport() const override { return m_viewport; }
    std::int32_t hoveredContentType() const override { return -1; }
    std::int32_t longPressTimeMs() override { return 600; }
    void copyToClipboard() override {}

private:
    input::GestureClientFields m_fields;
    CanvasViewport m_viewport{1280, 720, 1280, 720};
};

// Serves one component list for every interface id and one ring for every kind of change, and
// collects the queued events instead of running them. The three cycle getters share one counter,
// so a single increment advances them all.
class BenchInputHost final : public InterfaceInputHost {
public:
    BenchInputHost() : m_gestures(m_client) { m_gestures.init(); }

    input::TouchGestureHandler& gestures() override { return m_gestures; }
    std::int32_t interfaceCycle() const override { return cycle; }
    std::int32_t transmitCycle() const override { return cycle; }
    std::int32_t gameCycle() const override { return cycle; }
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t) override { return &list; }
    void queueEvent(InterfaceInputEvent event) override { queued.push_back(std::move(event)); }
    void removeQueuedMouseEvents(bool) override {}
    // Hands out a view into ring, so the vector must not be resized while a walk is using it.
    ChangeRingView changeRing(ChangeKind) const override { return {ring.data(), ringCount}; }

    std::vector<ComponentHandle> list;
    std::vector<InterfaceInputEvent> queued;
    std::vector<std::int32_t> ring = std::vector<std::int32_t>(32, 0);
    std::int32_t ringCount = 0;
    std::int32_t cycle = 0;

private:
    // Declared before m_gestures, which is constructed from it.
    BenchGestureClient m_client;
    input::TouchGestureHandler m_gestures;
};

// Builds the layers as a 5 by 4 grid that fits 1280 x 720, each with its children in 11 columns
// and 9 rows inside its 240 x 170 box. A layer is always listed before its children.
std::vector<ComponentHandle> BuildTree() {
    std::vector<ComponentHandle> list;
    std::int32_t index = 0;
    for (std::int32_t layer = 0; layer < Layers; ++layer) {
        // The interface number, 1, sits above the low 16 bits and the index below them. The index
        // runs on across layers, so layer 6 has index 600 and its children 601 to 699.
        auto root = std::make_shared<Component>(1 << 16 | index++);
        root->newFormat = true;
        root->type = Component::TypeLayer;
        root->x = (layer % 5) * 250;
        root->y = (layer / 5) * 180;
        root->width = 240;
        root->height = 170;
        list.push_back(root);
        for (std::int32_t i = 0; i < ChildrenPerLayer; ++i) {
            auto c = std::make_shared<Component>(1 << 16 | index);
            c->newFormat = true;
            c->type = Component::TypeRectangle;
            c->parentId = root->id;
            c->x = (i % 11) * 21;
            c->y = (i / 11) * 18;
            c->width = 20;
            c->height = 17;
            c->flags = 1 << 1;
            // Multiples of 100 are the layers themselves, so nine children in each layer match,
            // 180 in the whole tree.
            if (index % 10 == 0) {
                for (const Listener which : {Listener::OnMouseOver, Listener::OnMouseLeave,
                                             Listener::OnTimer, Listener::OnVarTransmit}) {
                    c->listener(which) = {ScriptValue(100)};
                }
                // These flags are set by hand because the listeners and keys are written straight
                // into the component.
                c->hasListeners = true;
                c->hasOptionKeys = true;
                c->optionKeysMade = true;
                c->optionKeyCodes[0] = {10};
                c->optionKeyModifiers[0] = {0};
            }
            list.push_back(std::move(c));
            ++index;
        }
    }
    return list;
}

void BM_InputWalk(benchmark::State& state) {
    BenchInputHost host;
    host.list = BuildTree();
    InterfaceInputState input;
    InterfaceDragState drag;
    // The point is in layer 6, whose box starts at 250, 180. At 50, 20 inside it lies child 13
    // (column 2, row 1), index 614, which is not a multiple of 10 and so has no listeners.
    host.gestures().mouseMoved(300, 200, 0);
    for (auto _ : state) {
        ++host.cycle;
        // A ring of 32 entries indexed by the low five bits of a running count: the 33rd change
        // overwrites slot 0. The mask has to match the ring's size. Writing one entry per pass
        // gives the change listeners something new to look at each cycle.
        host.ring[static_cast<std::size_t>(host.ringCount & 31)] = host.cycle;
        ++host.ringCount;
        // Without this the queue would grow with every iteration; it also makes the counter below
        // report the events of the last cycle alone.
        host.queued.clear();
        // The walk object is new each cycle, but input and drag live outside the loop and carry
        // hover and drag state from one cycle to the next.
        InterfaceInput walk(host, input, drag);
        walk.handleInterfaceInput(1, 0, 0, 1280, 720, 0, 0);
        benchmark::DoNotOptimize(host.queued.data());
    }
    state.counters["events"] = static_cast<double>(host.queued.size());
}
BENCHMARK(BM_InputWalk)->Unit(benchmark::kMicrosecond);

// The reference: each component's parent, hidden flag and box, visited in
// the same order through the same parent-id lists.
void Visit(const std::vector<ComponentHandle>& list, std::int32_t parentId, std::int32_t offsetX,
           std::int32_t offsetY, std::int64_t& sum) {
    for (const ComponentHandle& handle : list) {
        const Component& c = *handle;
        // Each call scans the whole list for one parent's children. With one call for the roots
        // and one for each of the 20 layers, that is 21 * 2000 = 42,000 handles looked at per
        // visit.
        if (c.parentId != parentId || c.hidden) continue;
        const std::int32_t x = offsetX + c.x;
        const std::int32_t y = offsetY + c.y;
        sum += x + y + c.width + c.height;
        // Children are placed relative to their layer's corner less its scroll, and only layers
        // are descended into. Child 13 of layer 6 comes out at 250 + 42 = 292, 180 + 18 = 198.
        if (c.type == Component::TypeLayer) Visit(list, c.id, x - c.scrollX, y - c.scrollY, sum);
    }
}

void BM_PlainDepthFirst(benchmark::State& state) {
    const std::vector<ComponentHandle> list = BuildTree();
    for (auto _ : state) {
        std::int64_t sum = 0;
        // Starts at parent -1, so the layers are found only while their parentId, which BuildTree
        // leaves at its default, is -1.
        Visit(list, -1, 0, 0, sum);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainDepthFirst)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
