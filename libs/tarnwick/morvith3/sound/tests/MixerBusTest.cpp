/*
 * Checks how a mixer bus turns the float frames in its ring into 16-bit output, and how its volume
 * combines with its parent's. The render tests write frames with Produce, hand RenderTo a borrowed
 * view over a plain array and compare that array with the expected samples. The volume test makes
 * its buses without a ring, so it renders nothing.
 */
#include <gtest/gtest.h>

#include <array>

#include "tarnwick/morvith3/sound/MixerBus.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t BusPeriod = 1024;

// Puts frames into the bus ring at its write end, left = value, right = -value.
void Produce(MixerBus& bus, const std::vector<float>& values) {
    AudioBuffer& ring = *bus.Ring();
    for (std::uint32_t f = 0; f < values.size(); ++f) {
        ring.AddSample(values[f], 0, f);
        ring.AddSample(-values[f], 1, f);
    }
    // One commit after the loop: f counts from the write end, which a commit inside the loop would
    // move.
    ring.Commit(static_cast<std::uint32_t>(values.size()));
}

TEST(MixerBusRender, ShortBusFillsThePeriodWithSilenceAndEmpties) {
    MixerBus bus(0, 22050, 2, 1.0f, 4096, MixerBus::RingMode::Make);
    // The read position near the ring's end: the copy wraps.
    bus.Ring()->Commit(4050);
    bus.Ring()->Consume(4050);
    // With 4096 frames of storage, 46 of these values lie before the ring's end and 54 after it.
    std::vector<float> values(100);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i + 1) / 1000.0f;
    Produce(bus, values);

    std::array<std::int16_t, 2 * BusPeriod> memory;
    // A nonzero filler, so the zeros expected after frame 99 have to be written by the render.
    memory.fill(77);
    AudioBuffer view(memory.data(), BusPeriod, 2, 22050, SampleFormats::Signed16Interleaved,
                     AudioBuffer::Borrowed{});
    bus.RenderTo(view);
    EXPECT_EQ(view.Readable(0), BusPeriod) << "the period counts as written";
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(memory[2 * i], static_cast<std::int16_t>(values[i] * 32767.0f)) << i;
        ASSERT_EQ(memory[2 * i + 1], static_cast<std::int16_t>(-values[i] * 32767.0f)) << i;
    }
    for (std::size_t i = 2 * values.size(); i < memory.size(); ++i) ASSERT_EQ(memory[i], 0) << i;
    EXPECT_EQ(bus.Ring()->Readable(0), 0u);
    // The storage itself must be zero again, not just unreadable: frames are added into it, so a
    // leftover would be summed into a later one.
    for (std::uint32_t c = 0; c < 2; ++c) {
        for (const float value : bus.Ring()->ChannelData(c)) ASSERT_EQ(value, 0.0f);
    }
    // An empty bus: a silent period.
    memory.fill(77);
    bus.RenderTo(view);
    for (const std::int16_t sample : memory) ASSERT_EQ(sample, 0);
}

TEST(MixerBusRender, SixteenBitConversionTruncatesAndClamps) {
    struct Case {
        float value;
        std::int16_t sample;
    };
    // Scaled by 32767, held to the 16-bit range and cut toward zero: 0.5 gives 16383.5, so 16383;
    // -1.5 gives -49150.5, so -32768. Clamping the input to -1 first would give -32767, the result
    // for -1.0.
    const Case cases[] = {{0.5f, 16383},   {-0.5f, -16383}, {1.0f, 32767}, {1.5f, 32767},
                          {-1.5f, -32768}, {-1.0f, -32767}, {0.0f, 0}};
    MixerBus bus(0, 22050, 2, 1.0f, 4096, MixerBus::RingMode::Make);
    std::vector<float> values;
    for (const Case& c : cases) values.push_back(c.value);
    // A full period's worth, so nothing of it is silence.
    values.resize(BusPeriod, 0.25f);
    Produce(bus, values);
    std::array<std::int16_t, 2 * BusPeriod> memory{};
    AudioBuffer view(memory.data(), BusPeriod, 2, 22050, SampleFormats::Signed16Interleaved,
                     AudioBuffer::Borrowed{});
    bus.RenderTo(view);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(memory[2 * i], cases[i].sample) << cases[i].value;
    }
    EXPECT_EQ(memory[2 * (BusPeriod - 1)], 8191);
}

TEST(MixerBus, EffectiveVolumeIsTheParentsProductClamped) {
    auto parent = std::make_shared<MixerBus>(1, 22050, 2, 1.0f, 0, MixerBus::RingMode::None);
    MixerBus child(2, 22050, 2, 0.5f, 0, MixerBus::RingMode::None);
    child.SetParent(parent);
    parent->SetVolume(0.5f);
    child.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(child.EffectiveVolume(), 0.25f);
    // 4 × 1 comes out as 1; the provider's -2, taken up by RefreshVolume, as 0.
    child.SetVolume(4.0f);
    parent->SetVolume(1.0f);
    EXPECT_FLOAT_EQ(child.EffectiveVolume(), 1.0f);
    child.SetVolumeProvider([] { return -2.0f; });
    EXPECT_TRUE(child.RefreshVolume());
    EXPECT_FLOAT_EQ(child.EffectiveVolume(), 0.0f);
    EXPECT_EQ(child.Ring(), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
