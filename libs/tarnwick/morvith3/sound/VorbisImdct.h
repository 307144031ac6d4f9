#pragma once
// The inverse MDCT of Vorbis I for one block size n: n/2 coefficients give
// n samples, y[i] = sum over k of X[k] cos(2π/n (i + 1/2 + n/4)(k + 1/2)).
// It runs as a DCT-IV of n/2 points through an n/4-point complex FFT with
// twiddles before and after, unfolded by the DCT-IV's symmetries. The
// tables are made once with the setup: the twiddles (n/2 floats), the
// FFT's roots (n/4 floats) and its bit-reversal swaps.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class VorbisImdct {
public:
    // n a power of two from 64 to 8192.
    explicit VorbisImdct(int n);

    [[nodiscard]] int Size() const { return m_n; }

    // data holds n/2 coefficients on entry and the n samples on return.
    // scratch holds at least n floats.
    void Inverse(float* data, float* scratch) const;

private:
    void Fft(float* re, float* im) const;

    int m_n;
    std::vector<float> m_twiddleCos;  // n/4: cos(π (j + 1/8) / (n/2))
    std::vector<float> m_twiddleSin;  // n/4: sin of the same
    std::vector<float> m_rootCos;     // n/8: cos(2π k / (n/4))
    std::vector<float> m_rootSin;     // n/8: sin of the same
    std::vector<std::uint16_t> m_swaps;  // pairs of indices the bit reversal exchanges
};

}  // namespace mrth::tarnwick
