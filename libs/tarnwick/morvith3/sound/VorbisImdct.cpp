#include "tarnwick/morvith3/sound/VorbisImdct.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace mrth::tarnwick {

VorbisImdct::VorbisImdct(int n) : m_n(n) {
    const int half = n / 2;
    const int quarter = n / 4;
    m_twiddleCos.resize(static_cast<std::size_t>(quarter));
    m_twiddleSin.resize(static_cast<std::size_t>(quarter));
    for (int j = 0; j < quarter; ++j) {
        const double angle = std::numbers::pi * (j + 0.125) / half;
        m_twiddleCos[static_cast<std::size_t>(j)] = static_cast<float>(std::cos(angle));
        m_twiddleSin[static_cast<std::size_t>(j)] = static_cast<float>(std::sin(angle));
    }
    // Stage h of the FFT (h = 1, 2, 4 ... quarter/2) reads its h roots
    // e^(-2πi k / 2h) at [h, 2h), so each stage's loop reads them in order.
    m_rootCos.resize(static_cast<std::size_t>(quarter));
    m_rootSin.resize(static_cast<std::size_t>(quarter));
    for (int h = 1; h < quarter; h <<= 1) {
        for (int k = 0; k < h; ++k) {
            const double angle = std::numbers::pi * k / h;
            m_rootCos[static_cast<std::size_t>(h + k)] = static_cast<float>(std::cos(angle));
            m_rootSin[static_cast<std::size_t>(h + k)] = static_cast<float>(std::sin(angle));
        }
    }
    const int bits = std::countr_zero(static_cast<unsigned>(quarter));
    for (int i = 0; i < quarter; ++i) {
        unsigned reversed = 0;
        for (int b = 0; b < bits; ++b) reversed |= ((static_cast<unsigned>(i) >> b) & 1u) << (bits - 1 - b);
        if (static_cast<unsigned>(i) < reversed) {
            m_swaps.push_back(static_cast<std::uint16_t>(i));
            m_swaps.push_back(static_cast<std::uint16_t>(reversed));
        }
    }
}

void VorbisImdct::Fft(float* re, float* im) const {
    const int quarter = m_n / 4;
    for (std::size_t s = 0; s < m_swaps.size(); s += 2) {
        const std::uint16_t a = m_swaps[s];
        const std::uint16_t b = m_swaps[s + 1];
        std::swap(re[a], re[b]);
        std::swap(im[a], im[b]);
    }
    // The first two stages together: their roots are 1 and -i.
    for (int start = 0; start < quarter; start += 4) {
        float* r = re + start;
        float* i = im + start;
        const float r0 = r[0] + r[1], i0 = i[0] + i[1];
        const float r1 = r[0] - r[1], i1 = i[0] - i[1];
        const float r2 = r[2] + r[3], i2 = i[2] + i[3];
        const float r3 = r[2] - r[3], i3 = i[2] - i[3];
        r[0] = r0 + r2;
        i[0] = i0 + i2;
        r[2] = r0 - r2;
        i[2] = i0 - i2;
        // (r3 + i i3) × -i = i3 - i r3
        r[1] = r1 + i3;
        i[1] = i1 - r3;
        r[3] = r1 - i3;
        i[3] = i1 + r3;
    }
    for (int h = 4; h < quarter; h <<= 1) {
        const float* wc = m_rootCos.data() + h;
        const float* ws = m_rootSin.data() + h;
        for (int start = 0; start < quarter; start += 2 * h) {
            float* ar = re + start;
            float* ai = im + start;
            float* br = ar + h;
            float* bi = ai + h;
            for (int k = 0; k < h; ++k) {
                // b × e^(-iθ) = (br + i bi)(cos θ - i sin θ)
                const float tr = br[k] * wc[k] + bi[k] * ws[k];
                const float ti = bi[k] * wc[k] - br[k] * ws[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
    }
}

void VorbisImdct::Inverse(float* data, float* scratch) const {
    const int half = m_n / 2;
    const int quarter = m_n / 4;
    float* re = scratch;
    float* im = scratch + quarter;
    float* u = scratch + half;
    const float* tc = m_twiddleCos.data();
    const float* ts = m_twiddleSin.data();
    // c[j] = (X[2j] + i X[n/2 - 1 - 2j]) e^(-iα_j)
    for (int j = 0; j < quarter; ++j) {
        const float a = data[2 * j];
        const float b = data[half - 1 - 2 * j];
        re[j] = a * tc[j] + b * ts[j];
        im[j] = b * tc[j] - a * ts[j];
    }
    Fft(re, im);
    // Z[j] e^(-iα_j): the DCT-IV's even outputs are its real parts, the odd
    // ones from the top its negated imaginary parts.
    for (int j = 0; j < quarter; ++j) {
        const float zr = re[j] * tc[j] + im[j] * ts[j];
        const float zi = im[j] * tc[j] - re[j] * ts[j];
        u[2 * j] = zr;
        u[half - 1 - 2 * j] = -zi;
    }
    // y[i] = u[i + n/4] for i < n/4, -u[3n/4 - 1 - i] up to 3n/4, and
    // -u[i - 3n/4] above.
    const int threeQuarters = 3 * quarter;
    for (int i = 0; i < quarter; ++i) data[i] = u[i + quarter];
    for (int i = quarter; i < threeQuarters; ++i) data[i] = -u[threeQuarters - 1 - i];
    for (int i = threeQuarters; i < m_n; ++i) data[i] = -u[i - threeQuarters];
}

}  // namespace mrth::tarnwick
