// Writes a synthetic sample cache (as loose files with a manifest, and/or as
// the client's data-and-index file store), or the cache fuzzer's seed inputs.
//   cachebuilder [--out <folder>] [--store <folder>] [--seed <n>] [--groups <n>]
//                [--loading]
// --loading writes the cache the game client's loading stages run over.
//   cachebuilder --corpus <folder> [--seed <n>]
//   cachebuilder --huffman-corpus <folder> [--seed <n>]
// The corpora are the seeds of the cache fuzzer and of the chat codec's (the
// definition fuzzer's come from fuzzseeds fuzz_config).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cachebuilder/FuzzSeeds.h"
#include "cachebuilder/HuffmanFuzzSeeds.h"
#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleCache.h"
#include "cachebuilder/SampleStore.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: cachebuilder [--out <folder>] [--store <folder>] [--seed <n>] [--groups <n>]\n"
        "                    [--loading]\n"
        "       cachebuilder --corpus <folder> [--seed <n>]\n"
        "       cachebuilder --huffman-corpus <folder> [--seed <n>]\n");
    return 2;
}

bool ParseNumber(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::string store;
    std::string corpus;
    std::string huffmanCorpus;
    mrth::test::SampleCacheOptions options;
    bool loading = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--loading") {
            loading = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        std::uint64_t number = 0;
        if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--store") {
            store = argv[++i];
        } else if (arg == "--corpus") {
            corpus = argv[++i];
        } else if (arg == "--huffman-corpus") {
            huffmanCorpus = argv[++i];
        } else if (arg == "--seed" && ParseNumber(argv[i + 1], number)) {
            options.seed = number;
            ++i;
        } else if (arg == "--groups" && ParseNumber(argv[i + 1], number) && number > 0 &&
                   number <= 1000) {
            options.groupsPerArchive = static_cast<std::uint32_t>(number);
            ++i;
        } else {
            return Usage();
        }
    }
    const int outputs =
        int{!out.empty() || !store.empty()} + int{!corpus.empty()} + int{!huffmanCorpus.empty()};
    if (outputs != 1) return Usage();

    std::string error;
    const std::string& folder = !corpus.empty() ? corpus : huffmanCorpus;
    if (!folder.empty()) {
        const std::vector<std::vector<std::uint8_t>> seeds =
            !corpus.empty() ? mrth::test::BuildFuzzSeeds(options.seed)
                            : mrth::test::BuildHuffmanFuzzSeeds(options.seed);
        if (!mrth::test::WriteFuzzSeeds(seeds, folder, error)) {
            std::fprintf(stderr, "cachebuilder: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %zu seeds to %s\n", seeds.size(), folder.c_str());
        return 0;
    }
    mrth::test::LoadingCacheOptions loadingOptions;
    loadingOptions.seed = options.seed;
    const mrth::test::SampleCache cache = loading ? mrth::test::BuildLoadingCache(loadingOptions)
                                                  : mrth::test::BuildSampleCache(options);
    if (!out.empty()) {
        if (!mrth::test::WriteSampleCache(cache, out, error)) {
            std::fprintf(stderr, "cachebuilder: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %zu archives, %zu groups and %zu files to %s\n", cache.archives.size(),
                    cache.groups.size(), cache.files.size(), out.c_str());
    }
    if (!store.empty()) {
        if (!mrth::test::WriteSampleStore(cache, store, error)) {
            std::fprintf(stderr, "cachebuilder: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote a file store of %zu archives and %zu groups to %s\n",
                    cache.archives.size(), cache.groups.size(), store.c_str());
    }
    return 0;
}
