// The game client: the two group preload sources of the configuration
// archive, made in loading stage 70 over the archive adapter.
#include <array>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/GroupPreloadSource.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"

namespace mrth::tarnwick {
namespace {

constexpr std::array<std::int32_t, Client::PreloadSourceCount> PreloadGroups{54, 47};

}  // namespace

GroupPreloadSource* Client::preloadSource(std::size_t index) const {
    return index < m_preloadSources.size() ? m_preloadSources[index].get() : nullptr;
}

void Client::createPreloadSources() {
    Archive* config = archive(ConfigArchive);
    if (!m_archiveAdapter || config == nullptr) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "Client::createPreloadSources, no archive adapter");
        return;
    }
    // Archive 2 at priority 1, group kind 0, over TCP, store form 1.
    SourceArchive source;
    source.descriptor.archive = ConfigArchive;
    source.descriptor.kind = 0;
    source.descriptor.http = false;
    source.descriptor.storeForm = 1;
    source.priority = 1;
    source.hasPriority = true;
    for (std::size_t i = 0; i < PreloadGroups.size(); ++i) {
        m_preloadSources[i] = std::make_unique<GroupPreloadSource>(
            *m_loadingSubsystems->packetData, GroupDescriptor{PreloadGroups[i], 0}, *m_archiveAdapter,
            *config, source);
    }
}

}  // namespace mrth::tarnwick
