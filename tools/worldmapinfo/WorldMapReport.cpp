/*
 * Opens five archives of a cache, installs the location and map element definitions in their
 * process-wide tables, then walks the details group area by area and gathers text in one Report.
 * For each area the metadata comes first, then the composite map with its entries, elements and
 * texture. A missing tile file, ground texture or composite texture only changes the words of a
 * line, while missing or refused area records end the walk with an error. The definitions are
 * removed again on both outcomes, before the archives they read from close.
 */
#include "worldmapinfo/WorldMapReport.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "cachebuilder/SampleCacheArchives.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "tarnwick/morvith3/worldmap/SquareTexture.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapComposite.h"
#include "tarnwick/morvith3/worldmap/WorldmapSubarea.h"

namespace mrth::test {
namespace {

using namespace tarnwick;

// A further archive has to join both lists in ReportWorldMap: the one that opens the archives and
// the one that checks them before they are dereferenced.
constexpr std::int32_t ConfigArchiveId = 2;
constexpr std::int32_t SpriteArchiveId = 8;
constexpr std::int32_t GeographyArchiveId = 18;
constexpr std::int32_t WorldMapArchiveId = 19;
constexpr std::int32_t GroundArchiveId = 20;

class Report {
public:
    // The format attribute counts the implicit object as argument 1, hence 2 and 3. Text beyond
    // 511 characters is cut before the newline is added, so a very long name shortens its line and
    // cannot overrun the buffer.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[512];
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_text += text;
        m_text += '\n';
    }
    // Moves the text out, so it is called once, when the report is complete.
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// The order is plane, x, y: plane 0, x 2560, y 3200 gives "(0, 2560, 3200)".
std::string coordText(const Coord& coord) {
    if (coord.isNone()) return "none";
    return "(" + std::to_string(coord.plane) + ", " + std::to_string(coord.x) + ", " +
           std::to_string(coord.y) + ")";
}

// Any result but Ready becomes null, so callers have one thing to test whatever kept the file from
// them.
std::shared_ptr<Buffer> fileOf(Archive& archive, std::int32_t group, std::int32_t file) {
    std::shared_ptr<Buffer> out;
    if (archive.getFile(out, group, file, nullptr, true) != CacheResult::Ready) return nullptr;
    return out;
}

// The group's name has to resolve first, because file names are looked up within a group. A
// negative id means the name is unknown and ends in null as well.
std::shared_ptr<Buffer> namedFile(Archive& archive, const char* group, const std::string& name) {
    const std::int32_t groupId = archive.getGroupId(group);
    if (groupId < 0) return nullptr;
    const std::int32_t fileId = archive.getFileId(groupId, name);
    return fileId < 0 ? nullptr : fileOf(archive, groupId, fileId);
}

void reportArea(Report& out, const WorldmapAreaMetadata& area) {
    out.line("area %d \"%s\" (%s)%s", area.id(), area.internalName().c_str(), area.name().c_str(),
             area.isMain() ? ", main" : "");
    // The mask keeps the colour to six digits even if the signed value has its top bits set: -1
    // prints as 0xffffff.
    out.line("  origin %s, background 0x%06x, default zoom %d", coordText(area.origin()).c_str(),
             static_cast<unsigned>(area.backgroundColour()) & 0xFFFFFFu, area.defaultZoom());
    out.line("  display squares %d..%d x %d..%d: %d x %d tiles", area.minSquareX(),
             area.maxSquareX(), area.minSquareY(), area.maxSquareY(), area.widthInTiles(),
             area.heightInTiles());
    for (const auto& subarea : area.subareas()) {
        // Planes are stored as a first plane and a count, so the last one is their sum less one:
        // first 0 and count 4 print as 0..3.
        out.line("  sub-area of type %d on planes %d..%d", subarea->getType(), subarea->m_minPlane,
                 subarea->m_minPlane + subarea->m_planeCount - 1);
    }
    const Coord origin = area.origin();
    // The origin goes to display coordinates and back, so a disagreement between the two
    // conversions shows up in the line itself. An origin that no sub-area shows has no display
    // position and takes the other branch.
    if (const auto shown = area.toDisplayCoord(origin.plane, origin.x, origin.y)) {
        out.line("  the origin shows at display (%d, %d), which maps back to %s", shown->x,
                 shown->y, coordText(area.fromDisplayCoord(shown->x, shown->y)).c_str());
    } else {
        out.line("  the origin lies outside the area");
    }
}

// What one entry's tile file and ground texture hold.
void reportEntry(Report& out, MapSquareData& entry, const char* kind, Archive& geography,
                 Archive& ground) {
    // Capture keeps the reason for a refusal as text, so a bad tile file becomes part of the line
    // and the remaining entries are still reported. Whether the entry loaded is asked first, so
    // the refusal's message appears only for an entry that counts as loaded.
    ErrorStatus status(ErrorDetails::Capture);
    entry.loadTiles(geography, status);
    std::string tiles;
    if (!entry.isLoaded()) {
        tiles = "tile file missing";
    } else if (status.Failed()) {
        tiles = "tile file refused: " + status.Message();
    } else {
        std::int32_t underlays = 0;
        std::int32_t overlays = 0;
        std::int32_t locations = 0;
        std::int32_t withElements = 0;
        for (std::int32_t x = 0; x < MapSquareData::SquareSide; ++x) {
            for (std::int32_t y = 0; y < MapSquareData::SquareSide; ++y) {
                // Zero stands for no floor, since stored values are the definition id plus one.
                // Underlays have no plane and count once a tile, whereas overlays and locations
                // count on each plane of the entry.
                if (entry.underlay(x, y) != 0) ++underlays;
                for (std::int32_t plane = 0; plane < entry.planeCount(); ++plane) {
                    if (entry.overlay(plane, x, y) != 0) ++overlays;
                    for (const MapLocation& location : entry.locations(plane, x, y)) {
                        ++locations;
                        // A negative element id means the location has no icon. The lookup relies
                        // on the location archives that ReportWorldMap installs before any entry
                        // is reported.
                        if (getLocType(location.id)->m_mapElementId >= 0) ++withElements;
                    }
                }
            }
        }
        tiles = std::to_string(underlays) + " underlays, " + std::to_string(overlays) +
                " overlays, " + std::to_string(locations) + " locations (" +
                std::to_string(withElements) + " with map elements)";
    }
    std::shared_ptr<Buffer> textureFile;
    std::string texture = "no ground texture";
    // The ground archive is asked by group id alone, so zones that share a geography group report
    // the same texture.
    if (ground.getFileFlat(textureFile, entry.groupId(), true) == CacheResult::Ready &&
        textureFile) {
        texture = loadSquareTexture(*textureFile).empty() ? "unreadable ground texture"
                                                          : "ground texture";
    }
    out.line("  %s (%d, %d) -> display (%d, %d), planes %d..%d, group %d file %d: %s; %s", kind,
             entry.sourceSquareX(), entry.sourceSquareY(), entry.targetSquareX(),
             entry.targetSquareY(), entry.minPlane(), entry.minPlane() + entry.planeCount() - 1,
             entry.groupId(), entry.fileId(), tiles.c_str(), texture.c_str());
    // Tiles are dropped once their line is written, so a large area does not keep the tiles of all
    // its squares in memory together.
    entry.unloadTiles();
}

bool reportComposite(Report& out, Archive& worldMap, Archive& geography, Archive& ground,
                     const std::string& name, std::int32_t areaId, std::string& error) {
    const auto details = namedFile(worldMap, "details", name);
    const auto compositeMap = namedFile(worldMap, "compositemap", name);
    // The area's internal name is the file name in both groups. Without either file there is
    // nothing to unpack, so this fails the whole report, unlike a missing texture further down.
    if (!details || !compositeMap) {
        error = "area \"" + name + "\" has no details or composite map file";
        return false;
    }
    WorldMapComposite composite;
    ErrorStatus status(ErrorDetails::Capture);
    WorldMapAreaData::unpackCompositeMap(composite, *details, *compositeMap, areaId, true, status);
    if (status.Failed()) {
        error = "area \"" + name + "\": " + status.Message();
        return false;
    }
    out.line("  composite map: %zu square entries, %zu zone entries, %zu elements",
             composite.m_squares.size(), composite.m_zones.size(), composite.m_elements.size());
    for (const auto& entry : composite.m_squares)
        reportEntry(out, *entry, "square", geography, ground);
    for (const auto& entry : composite.m_zones) reportEntry(out, *entry, "zone", geography, ground);
    for (const auto& element : composite.m_elements) {
        // An element can name a definition the config archive does not have; it is then listed
        // with "?" for its name.
        const MapElementType* type = getMapElementType(element->getElementId());
        out.line("  element %d \"%s\" at display %s, world %s", element->getElementId(),
                 type != nullptr ? type->m_name.c_str() : "?",
                 coordText(element->m_displayCoord).c_str(),
                 coordText(composite.fromDisplayCoord(element->m_displayCoord.x,
                                                      element->m_displayCoord.y))
                     .c_str());
    }
    const auto texture = namedFile(worldMap, "compositetexture", name);
    std::shared_ptr<Sprite> image;
    if (texture) {
        // The image starts at the buffer's read position, so the span covers the remaining bytes
        // only. A file that does not decode leaves the sprite null and is reported like an absent
        // one.
        image = decodePngSprite(std::span<const std::uint8_t>(texture->data() + texture->position(),
                                                              texture->remaining()),
                                PngSource::CacheImage);
    }
    if (image) {
        out.line("  composite texture %d x %d", image->m_width, image->m_height);
    } else {
        out.line("  no composite texture");
    }
    // Labels are filed the other way round from the groups above: the area's name is the group and
    // "labels" the file. The group is tested first, so a negative id is not used for the file
    // lookup.
    const bool labels = worldMap.getGroupId(name) >= 0 &&
                        worldMap.getFileId(worldMap.getGroupId(name), "labels") >= 0;
    out.line("  %s", labels ? "labels present" : "no labels");
    return true;
}

}  // namespace

bool ReportWorldMap(const SampleCache& cache, std::string& report, std::string& error) {
    SampleCacheArchives archives(cache, {ConfigArchiveId, SpriteArchiveId, GeographyArchiveId,
                                         WorldMapArchiveId, GroundArchiveId});
    // Checked before any definition is installed, so this early return has nothing to undo.
    for (const std::int32_t id : {ConfigArchiveId, SpriteArchiveId, GeographyArchiveId,
                                  WorldMapArchiveId, GroundArchiveId}) {
        if (archives.archive(id) == nullptr) {
            error = "archive " + std::to_string(id) + " is missing or its index does not decode";
            return false;
        }
    }
    Archive& config = *archives.archive(ConfigArchiveId);
    Archive& worldMap = *archives.archive(WorldMapArchiveId);
    setLocTypeArchives(&config, nullptr, false);
    loadMapElementTypes(config, *archives.archive(SpriteArchiveId));

    Report out;
    bool ok = true;
    const std::int32_t detailsGroup = worldMap.getGroupId("details");
    std::vector<std::int32_t> areaIds;
    // Failures from here on clear ok and do not return, so that the definitions are still unloaded
    // at the end.
    if (detailsGroup < 0 || worldMap.getFileIds(areaIds, detailsGroup) != CacheResult::Ready) {
        error = "the world-map archive has no \"details\" group";
        ok = false;
    }
    for (std::size_t i = 0; ok && i < areaIds.size(); ++i) {
        const auto file = fileOf(worldMap, detailsGroup, areaIds[i]);
        WorldmapAreaMetadata area;
        ErrorStatus status(ErrorDetails::Capture);
        if (file) area.unpack(*file, areaIds[i], status);
        if (!file || status.Failed()) {
            error = "area " + std::to_string(areaIds[i]) + ": " +
                    (file ? status.Message() : std::string("no file"));
            ok = false;
            break;
        }
        reportArea(out, area);
        ok = reportComposite(out, worldMap, *archives.archive(GeographyArchiveId),
                             *archives.archive(GroundArchiveId), area.internalName(), area.id(),
                             error);
    }
    // The process-wide tables must let go of the archives before these are destroyed on return.
    unloadMapElementTypes();
    setLocTypeArchives(nullptr, nullptr, false);
    // The caller's report is replaced only on success; after a failure it keeps its old text and
    // the error tells why.
    if (ok) report = out.take();
    return ok;
}

}  // namespace mrth::test
