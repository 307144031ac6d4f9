// Model files of 5,151 vertices and 10,000 faces in each of the four
// formats: decoded, and decoded then lit, per model and per megabyte of
// file, beside a memcpy of the same file bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cachebuilder/SampleModels.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"

namespace {

using namespace mrth::tarnwick;
using mrth::test::ModelFormat;

// 100 × 50 cells of two faces; FF FF and FF FD files also texture a face in
// eight with a mapped triangle.
const std::vector<std::uint8_t>& File(ModelFormat format) {
    static std::vector<std::uint8_t> files[4];
    std::vector<std::uint8_t>& file = files[static_cast<int>(format)];
    if (file.empty()) {
        mrth::test::ModelRecord record = mrth::test::GridModelRecord(100, 50);
        if (format == ModelFormat::Ff || format == ModelFormat::Fd) {
            record.triangleP = {0, 5};
            record.triangleM = {1, 6};
            record.triangleN = {101, 106};
            for (std::size_t f = 0; f < record.faceCount(); ++f) {
                record.textures.push_back(f % 8 == 0 ? 3 : -1);
                record.textureCoords.push_back(static_cast<std::uint8_t>(f % 16 == 0 ? 0 : 255));
            }
        }
        file = mrth::test::EncodeModel(record, format);
    }
    return file;
}

void Finish(benchmark::State& state, std::size_t bytes) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Decode(benchmark::State& state) {
    const auto format = static_cast<ModelFormat>(state.range(0));
    const std::vector<std::uint8_t>& file = File(format);
    std::string error;
    for (auto _ : state) {
        std::shared_ptr<ModelData> data = ModelData::decode(file, error);
        benchmark::DoNotOptimize(data.get());
    }
    state.SetLabel(mrth::test::ModelFormatName(format));
    Finish(state, file.size());
}

void BM_DecodeAndLight(benchmark::State& state) {
    const auto format = static_cast<ModelFormat>(state.range(0));
    const std::vector<std::uint8_t>& file = File(format);
    std::string error;
    for (auto _ : state) {
        std::shared_ptr<ModelData> data = ModelData::decode(file, error);
        std::shared_ptr<Model> lit = data->light(64, 768, -50, -10, -50);
        benchmark::DoNotOptimize(lit.get());
    }
    state.SetLabel(mrth::test::ModelFormatName(format));
    Finish(state, file.size());
}

// The reference: the file's bytes copied once.
void BM_MemcpyFile(benchmark::State& state) {
    const auto format = static_cast<ModelFormat>(state.range(0));
    const std::vector<std::uint8_t>& file = File(format);
    std::vector<std::uint8_t> copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetLabel(mrth::test::ModelFormatName(format));
    Finish(state, file.size());
}

BENCHMARK(BM_Decode)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAndLight)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
