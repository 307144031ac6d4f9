/*
 * Decodes a tone's pole/zero filter and runs it over the tone's samples in place. Decode fills
 * both end points of the pairs in use and reads points into the caller's envelope when the record
 * has them. Apply resets that envelope, steps it along with the outputs and at intervals turns its
 * level into a position, from which ComputeCoefficients works out gain and taps. These live in a
 * structure local to Apply, so filtering changes the samples and the envelope but not the filter.
 */
#include "tarnwick/morvith3/sound/SoundFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/SoundEnvelope.h"
#include "tarnwick/morvith3/sound/SynthesisTables.h"

namespace mrth::tarnwick {
namespace {

constexpr float UnityScale = 0.000152587890625F;       // 1 / 6553.6
constexpr float MagnitudeScale = -0.0000762939453125F;  // -1 / 13107.2
// 2 pi × 32.7 Hz / 22050.
constexpr float LowestAngle = 0.00931883230805397F;

}  // namespace

SoundEffectRefusal SoundFilter::Decode(Buffer& file, SoundEnvelope& envelope) {
    const int packed = file.readUnsignedByte();
    if (file.hasOverrun()) return SoundEffectRefusal::Truncated;
    // The high four bits count the feedforward pairs, the low four the feedback pairs: 0x21 means
    // 2 and 1.
    pairs = {packed >> 4, packed & 15};
    if (packed == 0) {
        unity = {0, 0};
        return SoundEffectRefusal::None;
    }
    // Four bits can say 15 but the arrays hold MaxPairs, so this must come before the loops that
    // index by pair.
    if (pairs[0] > MaxPairs || pairs[1] > MaxPairs) return SoundEffectRefusal::TooManyPairs;
    unity[0] = file.readUnsignedShort();
    unity[1] = file.readUnsignedShort();
    const int mask = file.readUnsignedByte();
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t p = 0; p < static_cast<std::size_t>(pairs[f]); ++p) {
            angle[f][0][p] = file.readUnsignedShort();
            magnitude[f][0][p] = file.readUnsignedShort();
        }
    }
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t p = 0; p < static_cast<std::size_t>(pairs[f]); ++p) {
            // One bit a pair, filter 1 starting at bit 4: its pair 1 is bit 5. A clear bit repeats
            // end point 0, so that pair stands still.
            if ((mask & 1 << (f * 4 + p)) != 0) {
                angle[f][1][p] = file.readUnsignedShort();
                magnitude[f][1][p] = file.readUnsignedShort();
            } else {
                angle[f][1][p] = angle[f][0][p];
                magnitude[f][1][p] = magnitude[f][0][p];
            }
        }
    }
    // Points follow only if a mask bit is set or the two gains differ; otherwise the envelope is
    // left as it was.
    if ((mask != 0 || unity[1] != unity[0]) && !envelope.DecodeSegments(file))
        return SoundEffectRefusal::Truncated;
    return file.hasOverrun() ? SoundEffectRefusal::Truncated : SoundEffectRefusal::None;
}

std::int32_t SoundFilter::ComputeCoefficients(std::int32_t f, float x,
                                              FilterCoefficients& out) const {
    const std::size_t filter = static_cast<std::size_t>(f);
    if (f == 0) {
        const float u = static_cast<float>(unity[1] - unity[0]) * x + static_cast<float>(unity[0]);
        // Each 6553.6 units divide the gain by 10, so 13107.2 gives 0.01. This comes before the
        // test for no pairs, as Apply uses the gain even then.
        out.gain = std::pow(0.1F, u * UnityScale);
        out.gainInt = static_cast<std::int32_t>(out.gain * 65536.0F);
    }
    const std::int32_t count = pairs[filter];
    if (count == 0) return 0;
    const auto radius = [&](std::size_t p) {
        const float m = static_cast<float>(magnitude[filter][1][p] - magnitude[filter][0][p]) * x +
                        static_cast<float>(magnitude[filter][0][p]);
        // Magnitude 0 gives radius 0, 13107.2 gives 0.9 and 65535 about 0.99999.
        return 1.0F - std::pow(10.0F, m * MagnitudeScale);
    };
    const auto theta = [&](std::size_t p) {
        const float a = static_cast<float>(angle[filter][1][p] - angle[filter][0][p]) * x +
                        static_cast<float>(angle[filter][0][p]);
        // Each 8192 units double the angle, an octave up from LowestAngle.
        return std::pow(2.0F, a / 8192.0F) * LowestAngle;
    };
    std::array<float, 8>& c = out.c[filter];
    const float r0 = radius(0);
    c[0] = -2.0F * r0 * std::cos(theta(0));
    c[1] = r0 * r0;
    // Multiplies the polynomial so far by 1 + g z^-1 + d z^-2; its leading 1 is not stored.
    // Working from the highest tap down keeps the lower ones at their old values until they have
    // been read.
    for (std::size_t p = 1; p < static_cast<std::size_t>(count); ++p) {
        const float r = radius(p);
        const float g = -2.0F * r * std::cos(theta(p));
        const float d = r * r;
        c[2 * p + 1] = d * c[2 * p - 1];
        c[2 * p] = d * c[2 * p - 2] + g * c[2 * p - 1];
        for (std::size_t k = 2 * p - 1; k >= 2; --k) c[k] += g * c[k - 1] + d * c[k - 2];
        c[1] += g * c[0] + d;
        c[0] += g;
    }
    const std::size_t order = 2 * static_cast<std::size_t>(count);
    for (std::size_t k = 0; k < order; ++k) {
        // Apply gives gainInt to the newest input only, so the other feedforward taps must carry
        // the gain themselves.
        if (f == 0) c[k] *= out.gain;
        out.cInt[filter][k] = static_cast<std::int32_t>(c[k] * 65536.0F);
    }
    return static_cast<std::int32_t>(order);
}

void SoundFilter::Apply(std::span<std::int32_t> samples, SoundEnvelope& envelope) const {
    const auto n = static_cast<std::int32_t>(samples.size());
    std::int32_t* const s = samples.data();
    FilterCoefficients co;
    envelope.Reset();
    std::int32_t level = envelope.Step(n + 1);
    const auto refresh = [&] {
        const float x = static_cast<float>(level) / 65536.0F;
        const std::int32_t p = ComputeCoefficients(0, x, co);
        return std::pair{p, ComputeCoefficients(1, x, co)};
    };
    const auto [P, Q] = refresh();
    // A sound this short stays unfiltered. Past this test the tail loop starts at n - P, which is
    // at least Q, so its feedback never reads before sample 0.
    if (n < P + Q) return;
    // These point into co, so each refresh shows through them. The orders P and Q depend on the
    // pair counts alone and stay fixed.
    const std::int32_t* const a = co.cInt[0].data();
    const std::int32_t* const b = co.cInt[1].data();
    // Output j replaces sample j: the inputs it reads lie at j and after,
    // the outputs at j - 1 and before.
    const auto feedback = [&](std::int32_t j, std::int32_t taps) {
        std::int64_t sum = 0;
        for (std::int32_t k = 0; k < taps; ++k) sum += (std::int64_t{b[k]} * s[j - k - 1]) >> 16;
        return sum;
    };
    const std::int32_t main = n - P;
    for (std::int32_t j = 0; j < main; ++j) {
        // With P = 2, output 0 is the gain times s[2], plus a[0] s[1] and a[1] s[0].
        std::int64_t y = (std::int64_t{s[j + P]} * co.gainInt) >> 16;
        for (std::int32_t k = 0; k < P; ++k) y += (std::int64_t{a[k]} * s[j + P - k - 1]) >> 16;
        // The first Q outputs have fewer than Q outputs before them, hence the smaller tap count.
        y -= feedback(j, std::min(j, Q));
        s[j] = SynthesisTables::Saturated(y);
        level = envelope.Step(n + 1);
        if ((j + 1) % RefreshOutputs == 0) (void)refresh();
    }
    // The last P outputs have no input at j + P.
    for (std::int32_t j = main; j < n; ++j) {
        std::int64_t y = 0;
        for (std::int32_t k = 0; k < P; ++k) {
            // With n = 100 and P = 2, output 99 skips sample 100 and takes only sample 99. The
            // coefficients stay as last refreshed.
            if (j + P - k - 1 < n) y += (std::int64_t{a[k]} * s[j + P - k - 1]) >> 16;
        }
        y -= feedback(j, Q);
        s[j] = SynthesisTables::Saturated(y);
    }
}

}  // namespace mrth::tarnwick
