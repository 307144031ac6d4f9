/*
 * Brings in one area's files in stages, with m_progress serving both as the percentage reported
 * and as the state the next update resumes from. setArea resets that state for a new name and
 * takes the first step itself; the rest needs repeated update calls, since even a successful step
 * returns at once.
 */
#include "tarnwick/morvith3/worldmap/WorldMapLoader.h"

#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::tarnwick {
namespace {

constexpr std::string_view CompositeMapGroup = "compositemap";
constexpr std::string_view CompositeTextureGroup = "compositetexture";
constexpr std::string_view LabelsFile = "labels";

}  // namespace

void WorldMapLoader::setArea(std::string_view internalName) {
    if (internalName.empty() || internalName == m_areaName) return;
    m_areaName.assign(internalName);
    m_progress = 0;
    m_ready = false;
    update();
}

void WorldMapLoader::update() {
    if (m_ready || m_areaName.empty()) return;
    switch (m_progress) {
        case 0:
            if (m_worldMap.isFileReadyByName(CompositeMapGroup, m_areaName))
                m_progress = CompositeMapStep;
            return;
        case CompositeMapStep: {
            // An area without a composite map has nothing to wait for here.
            const std::int32_t group = m_worldMap.getGroupId(CompositeMapGroup);
            // The ids are looked up first because a texture the archive does not list could never
            // become ready and would hold the area at 33.
            if (group < 0 || m_worldMap.getFileId(group, m_areaName) < 0 ||
                m_worldMap.isFileReadyByName(CompositeTextureGroup, m_areaName)) {
                m_progress = CompositeTextureStep;
            }
            return;
        }
        case CompositeTextureStep:
            if (m_worldMap.isFileReadyByName(m_areaName, LabelsFile)) {
                m_progress = Done;
                m_ready = true;
            }
            return;
        default:
            return;
    }
}

}  // namespace mrth::tarnwick
