#include "core/StartupTables.h"

namespace mrth {

std::vector<std::int32_t>& TileCornerTable() {
    static std::vector<std::int32_t> table(TileCornerEntries, 0);
    return table;
}

}  // namespace mrth
