#pragma once
// The sample world: a village the project draws itself (data/region.txt,
// models, textures and characters made in code), in the loading cache's
// shape, so that the local world serves it as it serves the builder's test
// cache and the client's loading stages and title find what they read.
//
// The content is made kind by kind (SampleWorld.cpp lists the kinds, each
// in a source file of its own, with its ids in SampleWorldIds.h) into a
// SampleWorldContent, then encoded with the cache builder's encoders.

#include <memory>
#include <string>
#include <string_view>

#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleCache.h"
#include "sampleworld/RegionMap.h"
#include "sampleworld/SampleWorldContent.h"

namespace mrth::test {

struct SampleWorld {
    RegionMap map;
    SampleWorldContent content;
};

// The sample world from a region text; false with the reason
// ("<name>:<line>:<column>: ...") when the text does not make a region.
[[nodiscard]] bool BuildSampleWorld(std::string_view regionText, std::string_view name,
                                    SampleWorld& world, std::string& error);

// The sample world from data/region.txt, built once per process; null with
// the reason when the map does not make a region.
[[nodiscard]] std::shared_ptr<const SampleWorld> TheSampleWorld(std::string& error);

// The content as the cache builder's plan takes it: every record encoded.
[[nodiscard]] CacheContent EncodeSampleWorld(const SampleWorldContent& content);

// What the sample world's cache asks of the cache builder beside its
// content: the rank icons.
[[nodiscard]] LoadingCacheOptions SampleWorldCacheOptions();

// The sample world's cache, built once per process (every call a copy),
// with SampleWorldCacheOptions; false with the reason when the map
// does not make a region.
[[nodiscard]] bool BuildSampleWorldCache(SampleCache& cache, std::string& error);

}  // namespace mrth::test
