// Highlight files: the first byte picks the file the rest becomes (the
// five kind files and the three square kinds of square 50_50); a store with
// every slot saved loads the folder, changes a key of each kind so that
// every kind is written, saves into a second folder and a fresh store loads
// that. Every line, field and name is checked: a failure is a skipped
// record or file, never a read outside the input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "highlightfiles/FakeHighlightHost.h"
#include "highlightfiles/HighlightFileBuilder.h"
#include "platform/FilePath.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "testsupport/TempDir.h"

namespace {

using mrth::test::HighlightFileKind;
using namespace mrth::tarnwick;

constexpr HighlightFileKind Kinds[] = {
    HighlightFileKind::Npc,    HighlightFileKind::Loc,  HighlightFileKind::Obj,
    HighlightFileKind::Groups, HighlightFileKind::Player, HighlightFileKind::Tile,
    HighlightFileKind::LocAt,  HighlightFileKind::ObjAt,
};

const mrth::test::TempDir& Folder() {
    static const mrth::test::TempDir folder;
    return folder;
}

void SaveEverySlot(HighlightStore& store) {
    for (std::int32_t kind = 0; kind < HighlightKindCount; ++kind) {
        for (std::int32_t slot = 0; slot < HighlightSlotCount; ++slot) {
            (void)store.setSlotStyle(static_cast<HighlightKind>(kind), slot, 1, 1, 1,
                                     HighlightStyle::OutlineTile | HighlightStyle::Saved);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Saves sync to disk: a memory-backed folder keeps the fuzzer fast.
    mrth::test::TempDir::PreferMemoryBacked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string first = Folder() / "first";
    const std::string second = Folder() / "second";
    std::error_code ignored;
    std::filesystem::remove_all(first, ignored);
    std::filesystem::remove_all(second, ignored);
    const HighlightFileKind kind = Kinds[data[0] % std::size(Kinds)];
    if (!mrth::test::WriteHighlightFile(
            first + "/" + HighlightStore::FolderName, mrth::test::HighlightFileName(kind, 50, 50),
            std::string(reinterpret_cast<const char*>(data + 1), size - 1)))
        return 0;

    // One host without a scene: the region scans of new entries are the
    // store tests' part, and over a whole scene they leave a few inputs a
    // second.
    static mrth::test::FakeHighlightHost& host = [] () -> mrth::test::FakeHighlightHost& {
        static mrth::test::FakeHighlightHost once;
        once.dropScene();
        return once;
    }();
    {
        HighlightStore store(host);
        store.setRegion(3200, 3200);
        SaveEverySlot(store);
        store.useUserFolder(mrth::FilePath(first.c_str()));
        store.loadAll();
        store.setNpcHighlight(1, 31);
        store.setLocHighlight(1, 31);
        store.setObjHighlight(1, 31);
        store.setPlayerHighlight("a", 31);
        store.setGroupHighlight(HighlightGroup::parse("2|a"), 31);
        store.useUserFolder(mrth::FilePath(second.c_str()));
        store.save();
    }
    HighlightStore reread(host);
    reread.useUserFolder(mrth::FilePath(second.c_str()));
    reread.loadAll();
    return 0;
}
