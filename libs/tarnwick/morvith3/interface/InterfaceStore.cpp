/*
 * Keeps interface components in a table of groups and fills a group from the interface archive
 * when one of its components is first looked up. A lookup that finds no component goes through
 * loadInterface, which gives up while the archive is pending so that a later lookup can try again.
 * The lists and the loaded flags share one length, so a single group number indexes both. Once a
 * group is flagged as loaded, the archive is not asked for it again until it is unloaded.
 */
#include "tarnwick/morvith3/interface/InterfaceStore.h"

#include <memory>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveGroup.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

void InterfaceStore::bindInterfaceArchives(Archive& interfaces, Archive& models, Archive& sprites,
                                           Archive& fonts) {
    m_interfaceArchive = &interfaces;
    m_modelArchive = &models;
    m_spriteArchive = &sprites;
    m_fontArchive = &fonts;
    setComponentGraphicsArchives(&models, &sprites, &fonts);
    resizeInterfaces(static_cast<std::int32_t>(interfaces.groupCount()));
}

void InterfaceStore::freeInterfaces() {
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity. Both
    // tables are emptied together so that their lengths stay equal.
    std::vector<std::vector<ComponentHandle>>().swap(m_interfaces);
    std::vector<bool>().swap(m_interfaceLoaded);
}

void InterfaceStore::resizeInterfaces(std::int32_t n) {
    if (n <= 0) {
        freeInterfaces();
        return;
    }
    // An unchanged count leaves loaded groups alone; a smaller one destroys the lists past the new
    // end.
    if (static_cast<std::size_t>(n) == m_interfaces.size()) return;
    m_interfaces.resize(static_cast<std::size_t>(n));
    m_interfaceLoaded.resize(static_cast<std::size_t>(n), false);
}

bool InterfaceStore::isLoaded(std::int32_t group) const {
    return group >= 0 && static_cast<std::size_t>(group) < m_interfaceLoaded.size() &&
           m_interfaceLoaded[static_cast<std::size_t>(group)];
}

// A found handle is returned as a reference into the table, so copy it to keep the component past
// an unload, resize or free. Id 196613 is 3 << 16 | 5 and reads group 3, index 5.
const ComponentHandle& InterfaceStore::findOrLoad(std::int32_t id) {
    const std::int32_t group = id >> 16;
    const auto index = static_cast<std::size_t>(id & 0xFFFF);
    if (id < 0 || group >= groupCount()) return emptyComponentHandle();
    const std::vector<ComponentHandle>* list = &m_interfaces[static_cast<std::size_t>(group)];
    if (!list->empty()) {
        if (index >= list->size()) return emptyComponentHandle();
        if ((*list)[index]) return (*list)[index];
    }
    // An empty slot of a loaded group also gets here: loadInterface returns true at once and the
    // empty slot is handed back, so a missing file is not requested again.
    if (!loadInterface(group)) return emptyComponentHandle();
    list = &m_interfaces[static_cast<std::size_t>(group)];
    return index < list->size() ? (*list)[index] : emptyComponentHandle();
}

const ComponentHandle& InterfaceStore::getComponentChild(std::int32_t id, std::int32_t n) {
    const ComponentHandle& component = getComponent(id);
    if (n < 0 || !component) return component;
    return component->getChild(n);
}

const ComponentHandle& InterfaceStore::findLoaded(std::int32_t id) const {
    const std::int32_t group = id >> 16;
    if (id < 0 || !isLoaded(group)) return emptyComponentHandle();
    const std::vector<ComponentHandle>& list = m_interfaces[static_cast<std::size_t>(group)];
    const auto index = static_cast<std::size_t>(id & 0xFFFF);
    return index < list.size() ? list[index] : emptyComponentHandle();
}

bool InterfaceStore::loadInterface(std::int32_t group) {
    if (group < 0 || group >= groupCount()) return false;
    const auto slot = static_cast<std::size_t>(group);
    if (m_interfaceLoaded[slot]) return true;
    if (m_interfaceArchive == nullptr) return false;
    Archive& archive = *m_interfaceArchive;
    // Pending ends the load with the flag unset, so a later call asks again; other results go on
    // to the group entry.
    if (archive.requestGroup(group) == CacheResult::Pending) return false;

    const ArchiveGroup* entry = archive.group(group);
    const std::size_t fileCount =
        entry != nullptr && entry->m_version != -1 ? entry->m_files.size() : 0;
    // An absent interface is an empty one.
    if (fileCount == 0) {
        m_interfaceLoaded[slot] = true;
        return true;
    }
    std::vector<ComponentHandle>& list = m_interfaces[slot];
    if (list.size() < fileCount) list.resize(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        if (list[i]) continue;
        std::shared_ptr<Buffer> file;
        if (archive.getFile(file, group, static_cast<std::int32_t>(i), nullptr, false) !=
                CacheResult::Ready ||
            !file)
            continue;
        // The shift is done unsigned because a group of 32768 or more would overflow a signed id.
        auto component = std::make_shared<Component>(static_cast<std::int32_t>(
            (static_cast<std::uint32_t>(group) << 16) + static_cast<std::uint32_t>(i)));
        // A record that fails keeps what it read: the component stays either way.
        const bool newFormat =
            file->remaining() > 0 && file->byteAt(file->position()) == Component::NewFormatMarker;
        // An empty file takes the legacy path, since the size test comes first and keeps the
        // marker from being read past the end.
        if (newFormat) {
            (void)component->unpack(*file);
        } else {
            (void)component->unpackLegacy(*file);
        }
        list[i] = std::move(component);
    }
    m_interfaceLoaded[slot] = true;
    return true;
}

void InterfaceStore::unloadInterface(std::int32_t group) {
    if (group < 0 || static_cast<std::size_t>(group) >= m_interfaceLoaded.size()) return;
    const auto slot = static_cast<std::size_t>(group);
    if (!m_interfaceLoaded[slot]) return;
    if (m_interfaceArchive != nullptr) m_interfaceArchive->releaseUnpackedFiles(group);
    // Releases the list's memory as well as its handles; with the flag cleared, the next lookup
    // loads the group afresh.
    std::vector<ComponentHandle>().swap(m_interfaces[slot]);
    m_interfaceLoaded[slot] = false;
}

}  // namespace mrth::tarnwick
