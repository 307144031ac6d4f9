// Hosts the client's own peers on 127.0.0.1 and writes the settings file
// that points the client at them.
//   localworld [--test-content] [--cache <folder>] [--staff]
//              [--damaged-region-keys] [--damage-bytes <n>] [--damage-seed <s>]
//              [--close-while-loading]
//   localworld --settings-corpus <folder>
// It serves the sample world (tools/sampleworld), or with --test-content the
// cache builder's test content (the loading cache, the guard and the coins).
// --cache serves a builder cache folder (sampleworld --out <folder>, or
// cachebuilder --out <folder> --loading with --test-content); without it
// the content's cache is built into the local world's own folder.
// --staff logs every player in with staff level 2 (the console's staff
// commands). --damaged-region-keys, --damage-bytes and --close-while-loading
// make the game server hostile: the login's region packet carries keys with
// a bit changed in each, one bit in about n bytes it sends after its
// handshake is flipped (which ones follows s, 0 by default), or it closes the
// connection once the client loads a region.
// Prints "local world ready: --settings <file>" once it serves, then logs
// the cache-download requests. Ends on SIGINT, SIGTERM or when standard
// input closes (so it ends with whoever started it), removing what it made.
// --settings-corpus writes the settings decoder's fuzz seeds.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "localworld/DeploymentSettingsWriter.h"
#include "localworld/LocalWorld.h"
#include "testsupport/StopRequest.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: localworld [--test-content] [--cache <folder>] [--staff]\n"
                 "                  [--damaged-region-keys] [--damage-bytes <n>] [--damage-seed <s>]\n"
                 "                  [--close-while-loading]\n"
                 "       localworld --settings-corpus <folder>\n");
    return 2;
}

// A whole decimal number; false for anything else.
template <class Number>
bool ReadNumber(std::string_view text, Number& out) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), out);
    return status == std::errc() && end == text.data() + text.size();
}

int WriteCorpus(const std::string& folder) {
    int written = 0;
    for (const auto& [name, text] : mrth::test::DeploymentSettingsSeeds()) {
        std::string error;
        if (!mrth::test::WritePrivateFile(folder + "/" + name, text, error)) {
            std::fprintf(stderr, "localworld: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("wrote %d seeds to %s\n", written, folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    mrth::test::LocalWorld::Options options;
    options.content = mrth::test::LocalWorld::Content::SampleWorld;
    std::string corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--test-content") {
            options.content = mrth::test::LocalWorld::Content::TestContent;
            continue;
        }
        if (arg == "--staff") {
            options.staffLevel = mrth::test::LocalWorld::StaffLevel;
            continue;
        }
        if (arg == "--damaged-region-keys") {
            options.damagedRegionKeys = true;
            continue;
        }
        if (arg == "--close-while-loading") {
            options.closeWhileLoading = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        if (arg == "--cache") {
            options.cacheFolder = argv[++i];
        } else if (arg == "--damage-bytes") {
            if (!ReadNumber(argv[++i], options.damageOneByteIn) || options.damageOneByteIn == 0)
                return Usage();
        } else if (arg == "--damage-seed") {
            if (!ReadNumber(argv[++i], options.damageSeed)) return Usage();
        } else if (arg == "--settings-corpus") {
            corpus = argv[++i];
        } else {
            return Usage();
        }
    }
    if (!corpus.empty()) return options.cacheFolder.empty() ? WriteCorpus(corpus) : Usage();

    // Caught from the start: a stop while the cache is built still cleans up.
    mrth::test::CatchStopSignals();
    std::string error;
    auto world = mrth::test::LocalWorld::Start(options, error);
    if (!world) {
        std::fprintf(stderr, "localworld: %s\n", error.c_str());
        return 1;
    }
    world->SetEcho(true);
    std::printf("local world ready: --settings %s\n", world->SettingsFile().c_str());
    std::fflush(stdout);
    if (!mrth::test::StopSignalled()) mrth::test::WaitForStopRequest(true);
    world.reset();
    std::printf("local world stopped\n");
    return 0;
}
