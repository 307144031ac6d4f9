// Seeds of fuzz_vorbis_setup: the archive's setup at three qualities (one,
// two and two other modes and codebook sets). Seeds of fuzz_vorbis_sample:
// sample files over the archive's mode: the test signals, a ping-pong loop
// stored as a negative loop end, one packet only, a count past the decode
// and a packet of 255 bytes.
#include "fuzzseeds/SeedSet.h"
#include "vorbissample/TestSignals.h"
#include "vorbissample/VorbisArchive.h"
#include "vorbissample/VorbisSample.h"

namespace mrth::test {

SeedSet VorbisSetupSeeds() {
    SeedSet seeds;
    for (const float quality : {0.0f, ArchiveQuality, 0.8f})
        seeds.AddRaw(VorbisArchiveEncoder(quality).Setup());
    return seeds;
}

SeedSet VorbisSampleSeeds() {
    SeedSet seeds;
    const VorbisArchiveEncoder encoder;
    const auto add = [&](const std::vector<float>& samples, const SampleLoop& loop) {
        EncodedSample encoded;
        std::string error;
        if (encoder.Encode(samples, loop, encoded, error)) seeds.AddRaw(encoded.file);
        return encoded.record;
    };
    add(SweepSignal(1.0, 60.0, 9000.0, 0.7), {});
    add(NoiseBurstSignal(), {});
    add(SilenceThenToneSignal(), {});
    SampleFileRecord tone = add(ToneSamples(330.0, 0.3, ArchiveRate, 1, 0.5f), {200, 6000, true});
    SampleFileRecord first = tone;
    first.packets.resize(1);
    seeds.AddRaw(EncodeSampleFile(first));
    SampleFileRecord longer = tone;
    longer.sampleCount += 3000;
    seeds.AddRaw(EncodeSampleFile(longer));
    SampleFileRecord long255 = tone;
    long255.packets.back().resize(255, 0x3C);
    seeds.AddRaw(EncodeSampleFile(long255));
    return seeds;
}

}  // namespace mrth::test
