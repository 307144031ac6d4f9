/*
 * Keeps one process-wide vector of tile entries, built on first use, which each reset brings to
 * full size and zeroes.
 */
#include "core/StartupTables.h"

#include <algorithm>
#include <cstring>

namespace mrth {

std::vector<TileCornerEntry>& TileCornerTable() {
    static std::vector<TileCornerEntry> table;
    return table;
}

void clearTileCornerEntries(std::vector<TileCornerEntry>& entries) {
    std::fill(entries.begin(), entries.end(), TileCornerEntry{});
}

void initTileCornerTable() {
    resetTileCornerTable();
}

void resetTileCornerTable() {
    auto& table = TileCornerTable();
    // Resizing happens only when the size is off, so later resets normally keep the storage and
    // pointers into it stay valid.
    if (table.size() != TileCornerEntries) table.resize(TileCornerEntries);
    clearTileCornerEntries(table);
}

bool blocksEqual8000(const void* a, const void* b) {
    return std::memcmp(a, b, 8000) == 0;
}

bool blocksDiffer8000(const void* a, const void* b) {
    return !blocksEqual8000(a, b);
}

}  // namespace mrth
