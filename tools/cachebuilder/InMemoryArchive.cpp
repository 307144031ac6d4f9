/*
 * Builds a working archive in memory from plain files or ready groups. Both constructors end in
 * build, which packs each group into a container, stores it with the provider, keeps a copy and
 * notes its checksum in an index plan. Only then is the archive created, attached to the provider
 * and given the encoded index to decode. release can later store a kept container again.
 */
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

// Gathers loose files into groups by id, so they may come in any order. Names for groups that have
// no files are ignored.
InMemoryArchive::InMemoryArchive(const std::vector<ConfigFile>& files, std::int32_t archiveId,
                                 const tarnwick::ArchiveOptions& options,
                                 const std::map<std::int32_t, std::string>& groupNames)
    : m_archiveId(archiveId) {
    std::map<std::int32_t, InMemoryGroup> groups;
    for (const ConfigFile& file : files) {
        InMemoryGroup& group = groups[file.group];
        group.id = file.group;
        group.files.push_back({file.file, "", file.data});
    }
    std::vector<InMemoryGroup> listed;
    for (auto& [id, group] : groups) {
        if (const auto name = groupNames.find(id); name != groupNames.end())
            group.name = name->second;
        // The file ids in ascending order, the last of a repeated id kept.
        std::map<std::int32_t, InMemoryFile> byId;
        // Files 3, 1, 3 become 1 and the second 3. The entries are moved out, so the list is
        // cleared before it is refilled.
        for (InMemoryFile& file : group.files) byId[file.id] = std::move(file);
        group.files.clear();
        for (auto& [fileId, file] : byId) group.files.push_back(std::move(file));
        listed.push_back(std::move(group));
    }
    // A single group name makes the whole index named, including groups that have no name in the
    // map.
    build(listed, !groupNames.empty(), options);
}

// The unnamed tag parameter only selects this overload. Groups and files are taken in the order
// given, without the sorting and merging of repeated ids done above.
InMemoryArchive::InMemoryArchive(NamedIndex, const std::vector<InMemoryGroup>& groups,
                                 std::int32_t archiveId, const tarnwick::ArchiveOptions& options)
    : m_archiveId(archiveId) {
    build(groups, true, options);
}

void InMemoryArchive::build(const std::vector<InMemoryGroup>& groups, bool named,
                            const tarnwick::ArchiveOptions& options) {
    IndexPlan index;
    index.protocol = 6;
    index.named = named;
    for (const InMemoryGroup& source : groups) {
        IndexGroup& group = index.groups.emplace_back();
        group.id = static_cast<std::uint32_t>(source.id);
        group.version = 1;
        if (named) group.nameHash = tarnwick::archiveNameHash(source.name);
        std::vector<std::vector<std::uint8_t>> contents;
        for (const InMemoryFile& file : source.files) {
            group.files.push_back({static_cast<std::uint32_t>(file.id),
                                   named ? tarnwick::archiveNameHash(file.name) : 0u});
            contents.push_back(file.data);
        }
        // With one chunk no cut points are drawn, so the seed of 1 has no effect on the bytes.
        const std::vector<std::uint8_t> container =
            BuildContainer(Compression::None, BuildGroupData(contents, 1, 1));
        // The checksum covers the whole container, header included, so it must be taken from the
        // very bytes that are stored.
        group.crc = Crc32(container.data(), container.size());
        m_provider.storeLocally(m_archiveId, source.id, container);
        m_containers[source.id] = container;
    }
    // The archive needs the provider to be constructed, and the provider can be attached only once
    // the archive exists.
    m_archive = std::make_unique<tarnwick::Archive>(m_provider, m_archiveId, options);
    m_provider.attach(*m_archive);
    const auto indexBuffer = MakeBuffer(BuildContainer(Compression::None, EncodeIndex(index)));
    // A failed decode ends the program, so a finished constructor implies a decoded index.
    if (!m_archive->decodeIndex(*indexBuffer)) {
        std::fprintf(stderr, "cachebuilder: archive %d's index did not decode\n", m_archiveId);
        std::abort();
    }
}

// Stores the group's container with the provider again, from the copy kept by build. An unknown
// group id does nothing.
void InMemoryArchive::release(std::int32_t group) {
    const auto found = m_containers.find(group);
    if (found != m_containers.end()) m_provider.storeLocally(m_archiveId, group, found->second);
}

}  // namespace mrth::test
