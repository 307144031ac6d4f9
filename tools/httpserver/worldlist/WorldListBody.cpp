#include "httpserver/worldlist/WorldListBody.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeWorldList(const std::vector<WorldListRecord>& worlds,
                                          std::int32_t leadingWord) {
    using tarnwick::Buffer;
    std::uint64_t size = 4 + 2;
    for (const WorldListRecord& world : worlds)
        size += 2 + 4 + Buffer::stringBytes(world.address) + Buffer::stringBytes(world.activity) +
                1 + 2;
    Buffer buffer(size);
    buffer.writeInt(leadingWord);
    buffer.writeShort(static_cast<int>(worlds.size()));
    for (const WorldListRecord& world : worlds) {
        buffer.writeShort(world.id);
        buffer.writeInt(world.flags);
        buffer.writeString(world.address);
        buffer.writeString(world.activity);
        buffer.writeByte(world.location);
        buffer.writeShort(world.playerCount);
    }
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.position());
}

std::vector<WorldListRecord> SampleWorldList(std::int32_t count, const std::string& host) {
    static const char* const Activities[] = {"-", "Trade", "Skill total 1500", "Quests",
                                             "Caf\xC3\xA9 games"};
    static const std::int32_t Flags[] = {0,       1,      1 | 4, 1 << 25, 1 | (1 << 29),
                                         1 << 30, 1 << 8, 1 | 8};
    std::vector<WorldListRecord> worlds;
    worlds.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::int32_t i = 0; i < count; ++i) {
        WorldListRecord world;
        world.id = 301 + i;
        world.flags = Flags[i % std::size(Flags)];
        world.address = host;
        world.activity = Activities[i % std::size(Activities)];
        world.location = (i * 7) % 8;
        world.playerCount = i % 13 == 5 ? -1 : (i * 37) % 2000;
        worlds.push_back(std::move(world));
    }
    return worlds;
}

}  // namespace mrth::test
