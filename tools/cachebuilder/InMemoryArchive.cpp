#include "cachebuilder/InMemoryArchive.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {

InMemoryArchive::InMemoryArchive(const std::vector<ConfigFile>& files, std::int32_t archiveId,
                                 const tarnwick::ArchiveOptions& options,
                                 const std::map<std::int32_t, std::string>& groupNames)
    : m_archiveId(archiveId) {
    std::map<std::int32_t, std::map<std::int32_t, std::vector<std::uint8_t>>> groups;
    for (const ConfigFile& file : files) groups[file.group][file.file] = file.data;

    IndexPlan index;
    index.protocol = 6;
    index.named = !groupNames.empty();
    for (const auto& [groupId, groupFiles] : groups) {
        IndexGroup& group = index.groups.emplace_back();
        group.id = static_cast<std::uint32_t>(groupId);
        group.version = 1;
        if (index.named) {
            const auto name = groupNames.find(groupId);
            group.nameHash =
                tarnwick::archiveNameHash(name == groupNames.end() ? "" : name->second);
        }
        std::vector<std::vector<std::uint8_t>> contents;
        for (const auto& [fileId, data] : groupFiles) {
            group.files.push_back({static_cast<std::uint32_t>(fileId), 0});
            contents.push_back(data);
        }
        const std::vector<std::uint8_t> container =
            BuildContainer(Compression::None, BuildGroupData(contents, 1, 1));
        group.crc = Crc32(container.data(), container.size());
        m_provider.storeLocally(archiveId, groupId, container);
        m_containers[groupId] = container;
    }
    m_archive = std::make_unique<tarnwick::Archive>(m_provider, archiveId, options);
    m_provider.attach(*m_archive);
    const auto indexBuffer = MakeBuffer(BuildContainer(Compression::None, EncodeIndex(index)));
    if (!m_archive->decodeIndex(*indexBuffer)) {
        std::fprintf(stderr, "cachebuilder: archive %d's index did not decode\n", archiveId);
        std::abort();
    }
}

void InMemoryArchive::release(std::int32_t group) {
    const auto found = m_containers.find(group);
    if (found != m_containers.end()) m_provider.storeLocally(m_archiveId, group, found->second);
}

}  // namespace mrth::test
