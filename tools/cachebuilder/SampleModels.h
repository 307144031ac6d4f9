#pragma once
// Model records for tests, seeds, benchmarks and the sample caches: random
// ones that use every feature of a format, a regular grid, and the model
// file the builder's caches hold for each model id.

#include <cstdint>
#include <vector>

#include "cachebuilder/ModelRecord.h"
#include "cachebuilder/SeededRandom.h"

namespace mrth::test {

struct ModelShape {
    std::size_t vertices = 12;  // at least 3
    std::size_t faces = 16;
    std::size_t triangles = 3;
};

// Faces in strips of every kind, vertices close enough for the deltas, and
// each optional array of the format present or not by the generator (all
// present with every). Indices, coordinates and mappings are all valid.
[[nodiscard]] ModelRecord RandomModelRecord(SeededRandom& random, ModelFormat format,
                                            const ModelShape& shape, bool every = false);

// A ground-like grid of columns × rows cells, two faces a cell, with
// per-face priorities, alphas and labels.
[[nodiscard]] ModelRecord GridModelRecord(std::uint32_t columns, std::uint32_t rows);

// The file the builder's models archive holds for a model id: a small random
// model, in the four formats in turn.
[[nodiscard]] std::vector<std::uint8_t> SampleModelFile(std::int32_t modelId);

}  // namespace mrth::test
