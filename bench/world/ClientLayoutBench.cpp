// The client's layout of a 2,000-component interface (40 layers under one
// root, each holding 49 leaves with mixed modes) beside a plain walk of the
// same tree as layout walks it (each layer scans the list for its
// children), adding up the raw widths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/InterfaceRecord.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceServices.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "web/ErrorReporter.h"

namespace {

using namespace mrth::tarnwick;
using mrth::test::InterfaceRecord;

// Builds an interface tree in memory, loads it into a client and times two passes over its
// components. TreeFiles encodes the components; TreeClient serves them from an archive, loads
// interface 0 and then overwrites the modes, sizes and positions. Each benchmark builds its own
// TreeClient outside the timed loop and works on the component list held by the client's store.
// Both count one item per component, so their rates compare directly.
constexpr std::int32_t ArchiveId = 3;

// The tree as files of interface 0, whose packed ids are the file numbers.
std::vector<mrth::test::ConfigFile> TreeFiles() {
    std::vector<mrth::test::ConfigFile> files;
    auto add = [&](std::int32_t parent, std::int32_t type) {
        InterfaceRecord record;
        record.parent = parent < 0 ? InterfaceRecord::Root : parent;
        record.type = type;
        // Taken before the push, so it is the new file's number and the parent value its children
        // pass: the root is 0, layer l is 1 + 50 * l, and the last rectangle is 2001.
        const auto n = static_cast<std::int32_t>(files.size());
        files.push_back({0, n, mrth::test::EncodeInterface(record)});
        return n;
    };
    const std::int32_t root = add(-1, Component::TypeLayer);
    for (int l = 0; l < 40; ++l) {
        const std::int32_t layer = add(root, Component::TypeLayer);
        for (int i = 0; i < 49; ++i) add(layer, Component::TypeRectangle);
    }
    add(root, Component::TypeRectangle);
    return files;
}

class TreeClient {
public:
    TreeClient() : m_archive(TreeFiles(), ArchiveId, ArchiveOptions{}), m_client(m_reporter) {
        (void)m_archive.archive().requestAll();
        // The subsystems have to be installed first, since the archive is bound through them
        // below.
        m_client.setLoadingSubsystems(std::make_unique<LoadingSubsystems>());
        Archive& archive = m_archive.archive();
        m_client.loadingSubsystems().interfaces->bindInterfaceArchives(archive, archive, archive,
                                                                       archive);
        (void)m_client.interfaceStore().loadInterface(0);
        // The modes follow the id and their pattern repeats every six ids, layers included. Id 4
        // gets width mode 1, height mode 2, x mode 4 and y mode 0, hence the raw values 20, 4096,
        // 1024 and 5.
        for (const ComponentHandle& c : list()) {
            const std::int32_t n = c->id;
            c->widthMode = n % 3;
            c->heightMode = (n + 1) % 3;
            c->xMode = n % 6;
            c->yMode = (n + 2) % 6;
            c->rawWidth = c->widthMode == 2 ? 4096 : 20;
            c->rawHeight = c->heightMode == 2 ? 4096 : 10;
            c->rawX = c->xMode >= 3 ? 1024 : 5;
            c->rawY = c->yMode >= 3 ? 1024 : 5;
        }
    }

    Client& client() { return m_client; }
    const std::vector<ComponentHandle>& list() { return m_client.interfaceStore().components(0); }

private:
    // The archive and the reporter are declared before the client so that they outlive it: members
    // are destroyed in reverse order.
    mrth::test::InMemoryArchive m_archive;
    mrth::ErrorReporter m_reporter;
    Client m_client;
};

void BM_ClientLayoutTree(benchmark::State& state) {
    auto tree = std::make_unique<TreeClient>();
    for (auto _ : state) {
        tree->client().layoutInterfaceRoots(0, 1920, 1080, true, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tree->list().size()));
}
BENCHMARK(BM_ClientLayoutTree);

void BM_PlainTreeWalk(benchmark::State& state) {
    auto tree = std::make_unique<TreeClient>();
    const std::vector<ComponentHandle>& list = tree->list();
    for (auto _ : state) {
        std::int64_t sum = 0;
        // The walk starts from the root's parent id. Only layers are pushed, so there are 42 scans
        // of 2,002 components: one for -1, one for the root and 40 for its layers.
        std::vector<std::int32_t> parents{-1};
        while (!parents.empty()) {
            const std::int32_t parent = parents.back();
            parents.pop_back();
            for (const ComponentHandle& c : list) {
                if (c->parentId != parent) continue;
                sum += c->rawWidth;
                if (c->type == Component::TypeLayer) parents.push_back(c->id);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_PlainTreeWalk);

}  // namespace

BENCHMARK_MAIN();
