// Finding scripts by id and trigger key in a scripts archive, and the cache.

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace mrth::tarnwick {
namespace {

std::string named(const std::string& name) {
    return ".name " + name + "\nreturn";
}

// A named scripts archive: group g holds the script named names[g].
struct NamedScripts {
    explicit NamedScripts(const std::map<std::int32_t, std::string>& names) {
        std::vector<test::ConfigFile> files;
        for (const auto& [group, name] : names)
            files.push_back({group, 0, test::AssembleScriptOrDie(named(name))});
        archive = std::make_unique<test::InMemoryArchive>(files, 12, ArchiveOptions{}, names);
        loader.setArchive(&archive->archive());
    }
    std::unique_ptr<test::InMemoryArchive> archive;
    ScriptLoader loader;
};

std::string nameOf(const ClientScriptHandle& script) {
    return script ? script->name : "none";
}

TEST(ScriptLookup, TriggerKeysAreTriedInOrder) {
    struct Case {
        std::map<std::int32_t, std::string> groups;
        std::int32_t trigger, id, category;
        std::string found;
    };
    const Case cases[] = {
        {{{1, "1353"}, {2, "-1207"}, {3, "-439"}}, 73, 5, 2, "1353"},
        {{{2, "-1207"}, {3, "-439"}}, 73, 5, 2, "-1207"},
        {{{3, "-439"}}, 73, 5, 2, "-439"},
        {{{4, "17"}}, 73, 5, 2, "none"},
        {{{1, "-215"}, {2, "-471"}}, 41, -1, -1, "-215"},
        {{{2, "-471"}}, 41, -1, -1, "-471"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        NamedScripts scripts(c.groups);
        const ClientScriptHandle script =
            scripts.loader.findTriggerScript(c.trigger, c.id, c.category);
        EXPECT_EQ(nameOf(script), c.found);
        if (script) {
            EXPECT_EQ(script->trigger, c.trigger);
            EXPECT_EQ(script->key, ClientScript::keyOfTriggerKey(std::stoi(c.found)));
        }
    }
}

TEST(ScriptLookup, APendingGroupGivesTheScriptOnALaterCall) {
    test::InMemoryArchive archive({{7, 0, test::AssembleScriptOrDie(named("seven"))}}, 12, {});
    ScriptLoader loader;
    loader.setArchive(&archive.archive());
    archive.hold(7);
    EXPECT_FALSE(loader.getClientScript(7));
    archive.release(7);
    const ClientScriptHandle script = loader.getClientScript(7);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->name, "seven");
    EXPECT_EQ(script->key, 7);
    EXPECT_EQ(loader.getClientScript(7), script);  // from the cache
    EXPECT_FALSE(loader.getClientScript(8));
    EXPECT_FALSE(loader.getClientScript(-1));
}

TEST(ScriptLookup, AMalformedFileGivesTheEmptyHandle) {
    std::vector<std::uint8_t> file = test::AssembleScriptOrDie(named("cut"));
    file.back() = 0x40;  // L beyond the file
    test::InMemoryArchive archive({{3, 0, file}}, 12, {});
    ScriptLoader loader;
    loader.setArchive(&archive.archive());
    EXPECT_FALSE(loader.getClientScript(3));
    EXPECT_FALSE(loader.getClientScript(3));
}

TEST(ScriptCache, The129thScriptEvictsTheLeastUsed) {
    ScriptCache cache;
    ClientScriptHandle running;
    for (std::int64_t key = 0; key < ScriptCache::Capacity; ++key) {
        auto script = std::make_shared<ClientScript>();
        script->key = key;
        const ClientScriptHandle stored = cache.put(key, script);
        if (key == 1) running = stored;  // a frame still runs script 1
    }
    EXPECT_TRUE(cache.get(0));  // 0 is now more recent than 1
    cache.put(1000, std::make_shared<ClientScript>());
    EXPECT_EQ(cache.size(), 128u);
    EXPECT_FALSE(cache.contains(1));
    EXPECT_TRUE(cache.contains(0));
    EXPECT_TRUE(cache.contains(1000));
    ASSERT_TRUE(running);
    EXPECT_EQ(running->key, 1);

    // Asked for again and again, a script keeps its place as the most
    // recent: the next one out is the least recent of the others.
    EXPECT_TRUE(cache.get(2));
    EXPECT_TRUE(cache.get(2));
    EXPECT_TRUE(cache.get(3));
    EXPECT_TRUE(cache.get(2));
    cache.put(1001, std::make_shared<ClientScript>());
    EXPECT_FALSE(cache.contains(4));
    EXPECT_TRUE(cache.contains(2));
    EXPECT_TRUE(cache.contains(3));

    // Trigger keys and ids never meet: key -471 << 16 is not id -471.
    cache.put(ClientScript::keyOfTriggerKey(-471), std::make_shared<ClientScript>());
    EXPECT_TRUE(cache.contains(ClientScript::keyOfTriggerKey(-471)));
    EXPECT_FALSE(cache.contains(-471));
}

// A script found again is the one stored now: a replaced or cleared entry
// is never handed out, and a miss is not remembered.
TEST(ScriptCache, AScriptFoundAgainIsTheOneStoredNow) {
    ScriptCache cache;
    const ClientScriptHandle first = cache.put(5, std::make_shared<ClientScript>());
    EXPECT_EQ(cache.get(5), first);
    EXPECT_EQ(cache.get(5), first);
    const ClientScriptHandle second = cache.put(5, std::make_shared<ClientScript>());
    EXPECT_EQ(cache.get(5), second);
    cache.clear();
    EXPECT_FALSE(cache.get(5));
    EXPECT_FALSE(cache.get(7));
    const ClientScriptHandle third = cache.put(7, std::make_shared<ClientScript>());
    EXPECT_EQ(cache.get(7), third);
}

}  // namespace
}  // namespace mrth::tarnwick
