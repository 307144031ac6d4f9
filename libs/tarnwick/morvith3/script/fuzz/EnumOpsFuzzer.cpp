// The enum lookups of client scripts (ops 3400, 3408 and 3411) over enum
// records of the input: the records become files of the config archive's
// enum group, decoded through the enum store as the client reads them, and
// each op runs on a script VM with its arguments pushed as a script would,
// its answer popped and checked against the stacks.
//
// Layout: byte 0: the number of enums (1 + value % 8), then each enum as a
// length (2 bytes, big-endian) and its record (enum ids 0 up). Then calls
// to the end: an opcode byte (value % 3: 3400, 3408, 3411) and its
// arguments: 3400 enum (1 byte) and key (4); 3408 key type (1), value type
// (1), enum (1) and key (4); 3411 enum (1). Enum ids past the records name
// enums without a file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/EnumType.h"
#include "tarnwick/morvith3/script/NullScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOps3400.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace {

using namespace mrth::tarnwick;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    std::uint32_t Bytes(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | (Empty() ? 0 : m_data[m_at++]);
        return value;
    }
    std::vector<std::uint8_t> Take(std::size_t count) {
        const std::size_t taken = m_size - m_at < count ? m_size - m_at : count;
        std::vector<std::uint8_t> bytes(m_data + m_at, m_data + m_at + taken);
        m_at += taken;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void Call(ScriptVM& vm, std::int32_t opcode) {
    const bool continued = ScriptOps3400::execute(vm, opcode, false) == ScriptOpResult::Continue;
    if (!continued || vm.intStackSize + vm.stringStackSize != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Reader in(data, size);
    const std::int32_t enums = 1 + static_cast<std::int32_t>(in.Bytes(1) % 8);
    std::vector<mrth::test::ConfigFile> files;
    for (std::int32_t id = 0; id < enums; ++id)
        files.push_back({ConfigGroups::Enum, id, in.Take(in.Bytes(2))});
    mrth::test::InMemoryArchive config(files, 2, ArchiveOptions{});
    setEnumTypeArchive(&config.archive());

    static ScriptLoader loader;
    static NullScriptHost host;
    static ScriptVM vm(loader, host);
    while (!in.Empty()) {
        vm.intStackSize = 0;
        vm.stringStackSize = 0;
        switch (in.Bytes(1) % 3) {
            case 0:
                vm.pushInt(static_cast<std::int32_t>(in.Bytes(1)));
                vm.pushInt(static_cast<std::int32_t>(in.Bytes(4)));
                Call(vm, 3400);
                static_cast<void>(vm.popString());
                break;
            case 1: {
                const auto keyType = static_cast<std::int32_t>(in.Bytes(1));
                const auto valueType = static_cast<std::int32_t>(in.Bytes(1));
                vm.pushInt(keyType);
                vm.pushInt(valueType);
                vm.pushInt(static_cast<std::int32_t>(in.Bytes(1)));
                vm.pushInt(static_cast<std::int32_t>(in.Bytes(4)));
                Call(vm, 3408);
                if (valueType == EnumType::StringType) {
                    static_cast<void>(vm.popString());
                } else {
                    static_cast<void>(vm.popInt());
                }
                break;
            }
            default:
                vm.pushInt(static_cast<std::int32_t>(in.Bytes(1)));
                Call(vm, 3411);
                if (vm.popInt() < 0) __builtin_trap();
                break;
        }
    }
    setEnumTypeArchive(nullptr);
    return 0;
}
