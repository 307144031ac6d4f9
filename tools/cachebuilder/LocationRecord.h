#pragma once
// Location files ("l" groups of the maps archive, before enciphering) from
// a list of placed locations: whole valid files, ids ascending and each
// id's positions ascending.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct PlacedLocation {
    std::int32_t id = 0;
    std::int32_t plane = 0;  // 0..3
    std::int32_t x = 0;      // inside the square, 0..63
    std::int32_t y = 0;
    std::int32_t shape = 0;  // 0..22
    std::int32_t rotation = 0;

    std::int32_t position() const { return plane << 12 | x << 6 | y; }
};

// Sorted by id then position; any order in.
[[nodiscard]] std::vector<std::uint8_t> EncodeLocationFile(std::vector<PlacedLocation> locations);

// The locations of one square of the sample region (SampleRegion.h): every
// shape kind over the sample definitions whose models are all present,
// spread over the square by the seed.
[[nodiscard]] std::vector<PlacedLocation> SampleRegionLocations(std::int32_t squareX,
                                                                std::int32_t squareY);

struct RegionGroupFile {
    std::string name;
    std::vector<std::uint8_t> data;
    bool enciphered = false;  // with the square's key from SampleRegion.h
};
// The location files of the sample region's squares ("l50_50", ...), plain.
[[nodiscard]] std::vector<RegionGroupFile> SampleRegionLocationFiles();

}  // namespace mrth::test
