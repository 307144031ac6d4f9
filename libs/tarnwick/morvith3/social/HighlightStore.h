#pragma once
// The player's highlights: for each of nine kinds, 32 slots with a drawing
// style each, and for every highlighted key (an NPC, an NPC type, a
// location or item id on a tile or everywhere, a player name, a tile, a
// group) the mask of the slots it belongs to. A key shows the lowest slot of
// its mask whose style draws anything; the store pushes that style into the
// NPCs, players, ground items, placed locations and scene tiles concerned,
// through its host. The keys of saved slots (flag 0x40) live on in the
// user's "Highlights" folder; styles are never saved, the scripts set them.
//
// HighlightStore.cpp: lifetime, styles, adding, removing and testing keys.
// HighlightStore_Scene.cpp: the refreshes, the scene hooks and instanced
// regions. HighlightStore_Files.cpp: saving and loading the files.
//
// Logic thread only. A slot outside 0..31 makes every operation do nothing
// (tests answer false).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/FilePath.h"
#include "tarnwick/morvith3/social/HighlightEntry.h"
#include "tarnwick/morvith3/social/HighlightGroup.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"

namespace mrth::tarnwick {

class HighlightHost;
struct GroundDecoration;
struct SceneGameObject;
struct WallDecoration;
struct WallObject;

// What the highlight files may bring into the store. A file is read up to
// its byte and record limits, an account's folder up to its own; what fits
// is kept, and the rest is left out with a log line naming the file.
struct HighlightFileLimits {
    static constexpr std::uint64_t MaxFileBytes = 1024 * 1024;
    static constexpr std::uint32_t MaxFileRecords = 65'536;
    static constexpr std::uint64_t MaxAccountBytes = 16 * 1024 * 1024;
    static constexpr std::uint32_t MaxAccountRecords = 131'072;
};

class HighlightStore {
public:
    // Map squares of 64 x 64 tiles: square index (y >> 6) x 100 + (x >> 6)
    // for x below 6400; coordinates from x 6400 up are the instance area.
    static constexpr std::int32_t SquareTiles = 64;
    static constexpr std::int32_t SquareColumns = 100;
    static constexpr std::int32_t SquareRows = 256;
    static constexpr std::int32_t SquareCount = SquareColumns * SquareRows;
    static constexpr std::int32_t InstanceAreaX = SquareColumns * SquareTiles;
    static constexpr std::int32_t RegionTiles = 104;
    // The fill scan stops one short of the region's last row and column.
    static constexpr std::int32_t ScanTiles = 103;
    static constexpr const char* FolderName = "Highlights";

    struct Square {
        std::int16_t x = 0;
        std::int16_t y = 0;
        bool operator==(const Square&) const = default;
    };

    explicit HighlightStore(HighlightHost& host);
    // Saves.
    ~HighlightStore();
    HighlightStore(const HighlightStore&) = delete;
    HighlightStore& operator=(const HighlightStore&) = delete;

    // The files live in the "Highlights" folder of this user folder from
    // now on (until the next call); without one nothing is saved or loaded.
    void useUserFolder(const FilePath& userFolder);
    const FilePath& folder() const { return m_folder; }

    // --- Styles and slots ---

    // Colour already 16-bit HSL; refreshes what the change affects. False
    // for a slot outside 0..31.
    bool setSlotStyle(HighlightKind kind, std::int32_t slot, std::uint16_t colour,
                      std::uint16_t width, std::uint8_t alpha, std::uint16_t flags);
    // Null for a slot outside 0..31.
    const HighlightStyle* getStyle(std::int32_t slot, HighlightKind kind) const;
    // The lowest slot of the mask whose style is visible; -1 when none.
    std::int32_t effectiveSlot(std::uint32_t mask, HighlightKind kind) const;
    // Removes the slot from every key of the kind.
    void clearSlot(HighlightKind kind, std::int32_t slot);

    // --- Keys (a slot is added, removed or tested); "loading" is true only
    // for the file reader, "templateCoord" maps an instance coordinate to
    // its template world coordinate before use ---

    // Key low: NPC type id x 65536 + slot index; key high: spawn tag.
    void addNpcInstanceHighlight(std::uint32_t low, std::uint32_t high, std::int32_t slot);
    void removeNpcInstanceHighlight(std::uint32_t low, std::uint32_t high, std::int32_t slot);
    bool hasNpcInstanceHighlight(std::uint32_t low, std::uint32_t high, std::int32_t slot) const;

    void setNpcHighlight(std::int32_t typeId, std::int32_t slot, bool loading = false);
    void removeNpcHighlight(std::int32_t typeId, std::int32_t slot, bool loading = false);
    bool hasNpcHighlight(std::int32_t typeId, std::int32_t slot) const;

    void addLocAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                           bool templateCoord);
    void removeLocAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                              bool templateCoord);
    bool hasLocAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                           bool templateCoord);

    void setLocHighlight(std::int32_t id, std::int32_t slot, bool loading = false);
    void removeLocHighlight(std::int32_t id, std::int32_t slot, bool loading = false);
    bool hasLocHighlight(std::int32_t id, std::int32_t slot) const;

    void addObjAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                           bool templateCoord);
    void removeObjAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                              bool templateCoord);
    bool hasObjAtHighlight(std::int32_t id, std::int32_t coord, std::int32_t slot,
                           bool templateCoord);

    void setObjHighlight(std::int32_t id, std::int32_t slot, bool loading = false);
    void removeObjHighlight(std::int32_t id, std::int32_t slot, bool loading = false);
    bool hasObjHighlight(std::int32_t id, std::int32_t slot) const;

    // Display names, compared byte for byte.
    void setPlayerHighlight(std::string_view name, std::int32_t slot, bool loading = false);
    void removePlayerHighlight(std::string_view name, std::int32_t slot, bool loading = false);
    bool hasPlayerHighlight(std::string_view name, std::int32_t slot) const;

    void addTileHighlight(std::int32_t coord, std::int32_t slot, bool templateCoord);
    void removeTileHighlight(std::int32_t coord, std::int32_t slot, bool templateCoord);
    bool hasTileHighlight(std::int32_t coord, std::int32_t slot, bool templateCoord);

    void setGroupHighlight(const HighlightGroup& group, std::int32_t slot, bool loading = false);
    void removeGroupHighlight(const HighlightGroup& group, std::int32_t slot, bool loading = false);
    bool hasGroupHighlight(const HighlightGroup& group, std::int32_t slot) const;

    // The entry of an NPC type, location id or item id (kinds 1, 3, 5), or
    // of a group; null when absent.
    const HighlightEntry* findEntry(HighlightKind kind, std::int32_t id) const;
    const HighlightEntry* findGroupEntry(const HighlightGroup& group) const;
    // The keys of a kind, over every map of it.
    std::size_t keyCount(HighlightKind kind) const;

    // --- Region and lifecycle ---

    // The loaded region's squares; a region of the normal world empties the
    // instance maps.
    void setRegion(std::int32_t baseX, std::int32_t baseY);
    // Empties every map; styles, counters and changed squares stay.
    void reset();

    // --- Files (HighlightStore_Files.cpp) ---

    // Writes the files of every changed kind. Each file is written whole
    // beside the old one and renamed over it; a file that cannot be written
    // keeps its kind's count (and its square) for the next save.
    void save();
    // Reads the files of the folder into the store (loading): the kinds'
    // files first, then the squares' by name, within HighlightFileLimits.
    // Stale replacement files of them (left by a killed save) go first.
    void loadAll();
    // The name of a file the store writes ("npc.hl", "3_50.thl", ...).
    static bool isOwnFileName(std::string_view name);
    // What is left of an account's limits while its folder is read.
    struct ReadBudget {
        std::uint64_t bytes = HighlightFileLimits::MaxAccountBytes;
        std::uint32_t records = HighlightFileLimits::MaxAccountRecords;
        // Files not read at all once the account's limits were reached.
        std::uint32_t filesLeftOut = 0;
    };
    // One file's blocks: the handler gets each record (trimmed, not empty)
    // and its slot, up to the file's limits and what the budget has left
    // (which the file's bytes and records are taken from). True when the
    // end was reached, false when the file cannot be read, reading stopped
    // at a malformed header or brace, or a limit left records out.
    using RecordHandler = std::function<void(std::string_view record, std::int32_t slot)>;
    static bool readBlocks(const FilePath& path, const RecordHandler& handler, ReadBudget& budget);
    // A square file's stem "x_y": decimal square numbers, x below 100 and y
    // below 256.
    static bool parseSquareName(std::string_view stem, std::int32_t& squareX,
                                std::int32_t& squareY);
    // Pending changes per kind, and the squares of kinds 2, 4 and 7 to write.
    std::int32_t changeCount(HighlightKind kind) const {
        return m_changeCounts[static_cast<std::size_t>(kindIndex(kind))];
    }
    const std::vector<Square>& changedSquares(HighlightKind kind) const;

    // --- The scene (HighlightStore_Scene.cpp) ---

    // Re-choose and push the style of one NPC (a stale spawn tag erases the
    // key), of the location or items of an id at every local position of a
    // coordinate, of the players of a name, of a scene tile, of everything
    // an entry references.
    void refreshNpc(std::uint64_t key);
    void refreshLocAt(std::int32_t coord, std::int32_t id);
    void refreshObjAt(std::int32_t coord, std::int32_t itemId);
    void refreshPlayer(std::string_view name);
    void refreshTileAt(std::int32_t coord);
    void refreshEntry(HighlightEntry& entry);

    // Hooks: a new NPC in a free slot; an interactable location entered
    // into the scene on its layer; a ground item before it joins its tile
    // (answers the style it shows, or null); every tile of a built region;
    // an instanced region's template highlights, last.
    void applyToNpc(std::int32_t slot);
    void applyToWall(const std::shared_ptr<WallObject>& wall, std::int32_t id, std::int32_t plane,
                     std::int32_t x, std::int32_t y);
    void applyToWallDecoration(const std::shared_ptr<WallDecoration>& decoration, std::int32_t id,
                               std::int32_t plane, std::int32_t x, std::int32_t y);
    void applyToGroundDecoration(const std::shared_ptr<GroundDecoration>& decoration,
                                 std::int32_t id, std::int32_t plane, std::int32_t x,
                                 std::int32_t y);
    void applyToScenery(const std::shared_ptr<SceneGameObject>& object, std::int32_t id,
                        std::int32_t plane, std::int32_t x, std::int32_t y);
    const HighlightStyle* applyToGroundItem(const std::shared_ptr<const void>& item,
                                            std::int32_t itemId, std::int32_t plane, std::int32_t x,
                                            std::int32_t y);
    void applyToTile(std::int32_t plane, std::int32_t x, std::int32_t y);
    void reapplyInstanced();
    // The template squares of every complete zone: each key whose style
    // exists and lacks flag 0x200 is refreshed, per chosen kind.
    void reapplyTemplates(bool tiles, bool locations, bool items);
    // Re-applies the kinds whose deferred flag is set (instanced regions
    // only); the flags are cleared in every case.
    void flushDeferredRefresh();
    bool hasDeferredRefresh() const;

    // Calls visit (plane, x, y) for every local position of a world
    // coordinate: its own, or in an instanced region every zone copy of a
    // template coordinate, turned with the zone.
    void nextLocalCoord(
        std::int32_t coord,
        const std::function<void(std::int32_t, std::int32_t, std::int32_t)>& visit) const;

    static std::int32_t coordPlane(std::int32_t coord) { return coord >> 28 & 3; }
    static std::int32_t coordX(std::int32_t coord) { return coord >> 14 & 0x3FFF; }
    static std::int32_t coordY(std::int32_t coord) { return coord & 0x3FFF; }
    static std::int32_t packCoord(std::int32_t plane, std::int32_t x, std::int32_t y) {
        return plane << 28 | x << 14 | y;
    }

private:
    using MaskMap = std::unordered_map<std::uint64_t, std::uint32_t>;
    using EntryMap = std::unordered_map<std::int32_t, HighlightEntry>;
    using GroupMap = std::unordered_map<HighlightGroup, HighlightEntry, HighlightGroupHash>;
    struct NameHash {
        std::size_t operator()(const std::string& name) const;
    };
    using PlayerMap = std::unordered_map<std::string, std::uint32_t, NameHash>;

    // The square maps of a coordinate kind (2, 4 or 7), made on first use,
    // and its instance map. Tile keys are the coordinate; LocAt and ObjAt
    // keys are id << 32 | coordinate.
    struct CoordMaps {
        std::vector<std::unique_ptr<MaskMap>> squares;
        MaskMap instance;

        MaskMap* find(std::int32_t coord);
        const MaskMap* find(std::int32_t coord) const;
        MaskMap& get(std::int32_t coord);
        MaskMap* square(std::int32_t squareX, std::int32_t squareY) const;
        void clear();
    };
    struct RegionSquares {
        std::int32_t firstX = 0;
        std::int32_t lastX = 0;
        std::int32_t firstY = 0;
        std::int32_t lastY = 0;
    };

    // Scene refreshes run inside operations whose maps they read; the piles
    // they rebuild (which run trigger scripts) wait until the outermost
    // operation ends.
    class Operation {
    public:
        explicit Operation(HighlightStore& store) : m_store(store) { ++m_store.m_depth; }
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        HighlightStore& m_store;
    };

    static bool validSlot(std::int32_t slot) { return slot >= 0 && slot < HighlightSlotCount; }
    static std::uint32_t slotBit(std::int32_t slot) { return 1u << slot; }
    static std::uint64_t idKey(std::int32_t id, std::int32_t coord) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32 |
               static_cast<std::uint32_t>(coord);
    }
    static std::int32_t keyCoord(std::uint64_t key) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
    }
    static std::int32_t keyId(std::uint64_t key) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32));
    }

    HighlightStyle& style(HighlightKind kind, std::int32_t slot) {
        return m_styles[static_cast<std::size_t>(kindIndex(kind))][static_cast<std::size_t>(slot)];
    }
    const HighlightStyle& style(HighlightKind kind, std::int32_t slot) const {
        return m_styles[static_cast<std::size_t>(kindIndex(kind))][static_cast<std::size_t>(slot)];
    }
    // The style of a mask's effective slot, or null.
    const HighlightStyle* effectiveStyle(std::uint32_t mask, HighlightKind kind) const;
    bool isSaved(HighlightKind kind, std::int32_t slot) const {
        return (style(kind, slot).flags & HighlightStyle::Saved) != 0;
    }
    // Whether a style change of the slot alters what the mask shows.
    bool isAffected(std::uint32_t mask, HighlightKind kind, std::int32_t slot,
                    bool wasVisible) const;
    void countChange(HighlightKind kind, std::int32_t slot, bool loading);
    void recordSquare(HighlightKind kind, std::int32_t slot, std::int32_t coord);

    EntryMap& entries(HighlightKind kind);
    const EntryMap& entries(HighlightKind kind) const;
    CoordMaps& coordMaps(HighlightKind kind);
    const CoordMaps& coordMaps(HighlightKind kind) const;
    std::int32_t deferredIndex(HighlightKind kind) const;

    // The shared steps of adding and removing a slot; refresh runs when
    // what is shown changed.
    bool addToMask(std::uint32_t& mask, HighlightKind kind, std::int32_t slot) const;
    // Clears the slot; erase is set when it was the mask's only bit (the
    // caller erases the key, the mask is left as it was).
    bool removeFromMask(std::uint32_t& mask, HighlightKind kind, std::int32_t slot,
                        bool& erase) const;
    void addToEntry(HighlightKind kind, HighlightEntry& entry, bool created, std::int32_t slot,
                    bool loading, const std::function<void(HighlightEntry&)>& fill);
    template <class Map, class Key>
    void removeFromEntry(HighlightKind kind, Map& map, const Key& key, std::int32_t slot,
                         bool loading);
    // Kinds 1, 3 and 5: one path for NPC types, location and item ids.
    void setIdHighlight(HighlightKind kind, std::int32_t id, std::int32_t slot, bool loading);
    void removeIdHighlight(HighlightKind kind, std::int32_t id, std::int32_t slot, bool loading);
    bool hasIdHighlight(HighlightKind kind, std::int32_t id, std::int32_t slot) const;
    void addCoordKey(HighlightKind kind, std::int32_t id, std::int32_t coord, std::int32_t slot,
                     bool templateCoord);
    void removeCoordKey(HighlightKind kind, std::int32_t id, std::int32_t coord, std::int32_t slot,
                        bool templateCoord);
    bool hasCoordKey(HighlightKind kind, std::int32_t id, std::int32_t coord, std::int32_t slot,
                     bool templateCoord);
    void refreshCoordKey(HighlightKind kind, std::uint64_t key);
    std::uint64_t coordKey(HighlightKind kind, std::int32_t id, std::int32_t coord) const {
        return kind == HighlightKind::Tile ? static_cast<std::uint32_t>(coord) : idKey(id, coord);
    }

    // Filling a new entry by the region scan (HighlightStore_Scene.cpp).
    void fillNpcEntry(HighlightEntry& entry, std::int32_t typeId);
    void fillLocEntry(HighlightEntry& entry, std::int32_t id);
    void fillObjEntry(HighlightEntry& entry, std::int32_t itemId);
    void fillGroupEntry(HighlightEntry& entry, const HighlightGroup& group);
    // The slot shown at a world coordinate of the region for a coordinate
    // kind: in the instance area also its template key counts.
    std::int32_t shownSlot(HighlightKind kind, std::int32_t id, std::int32_t world) const;
    // The style of the key in the map of its coordinate (no template).
    const HighlightStyle* ownStyle(HighlightKind kind, std::int32_t id, std::int32_t world) const;
    const HighlightStyle* entryStyle(HighlightKind kind, std::int32_t id) const;
    const HighlightStyle* groupStyle(const HighlightGroup& group) const;
    // The group style a thing shows: the lowest slot among the stored
    // groups equal to its own group or holding a reference to it (the scan
    // of a new group entry matches patterns, which equality alone misses).
    const HighlightStyle* memberGroupStyle(
        const HighlightGroup& own,
        const std::function<bool(const HighlightEntry&)>& references) const;
    // The same for a placed location or item by its references in layers
    // firstLayer..lastLayer.
    const HighlightStyle* placedGroupStyle(const HighlightGroup& own, HighlightLayer firstLayer,
                                           HighlightLayer lastLayer, std::int32_t world,
                                           std::int32_t id) const;
    template <class Object>
    void applyToLocation(const std::shared_ptr<Object>& object, HighlightLayer layer,
                         std::int32_t id, std::int32_t plane, std::int32_t x, std::int32_t y);
    void queuePileRebuild(std::int32_t x, std::int32_t y);
    void rebuildQueuedPiles();

    // Files (HighlightStore_Files.cpp).
    bool writeBlocks(const FilePath& path, std::size_t keyCount, HighlightKind kind,
                     const std::function<void(std::string&, std::int32_t)>& writeRecords) const;
    bool writeSquareFile(HighlightKind kind, const Square& square);
    bool writeKindFile(HighlightKind kind);
    void readFile(const FilePath& path, std::string_view name, ReadBudget& budget);

    HighlightHost& m_host;
    FilePath m_folder;
    std::array<std::array<HighlightStyle, HighlightSlotCount>, HighlightKindCount> m_styles{};

    MaskMap m_npcInstances;
    EntryMap m_npcs;
    EntryMap m_locs;
    EntryMap m_objs;
    PlayerMap m_players;
    GroupMap m_groups;
    CoordMaps m_locAts;
    CoordMaps m_objAts;
    CoordMaps m_tiles;

    std::array<std::int32_t, HighlightKindCount> m_changeCounts{};
    // Kinds 2, 4 and 7.
    std::array<std::vector<Square>, 3> m_changedSquares;
    std::array<bool, 3> m_deferred{};
    RegionSquares m_region;

    std::int32_t m_depth = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_pendingPiles;
};

}  // namespace mrth::tarnwick
