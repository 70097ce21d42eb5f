/*
 * Checks the in-place transform against known spectra and against a slow sum of the definition in
 * double precision. Real and imaginary parts live in two separate arrays that the transform
 * overwrites, so a test computes its reference or keeps a copy before calling it. The
 * parameterised tests run over powers of two from 2 to 4096; the rest cover a realistic sine,
 * repeated use and sizes that must be left untouched.
 */
#include "engine/dsp/FftInPlace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using Spectrum = std::vector<std::complex<double>>;

// The definition, summed in double: slow but beyond doubt.
Spectrum referenceDft(const std::vector<float>& re, const std::vector<float>& im)
{
    const size_t n = re.size();
    Spectrum out(n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum = 0.0;
        for (size_t m = 0; m < n; ++m)
        {
            // Reducing k * m modulo n keeps the angle within one turn, which preserves its
            // precision. For n = 4096 and k = m = 4095 the product 16769025 reduces to 1.
            const double angle = -2.0 * M_PI * (double)((k * m) % n) / (double)n;
            sum += std::complex<double>(re[m], im[m]) * std::polar(1.0, angle);
        }
        out[k] = sum;
    }
    return out;
}

// Largest error of any bin, relative to the signal's total magnitude scale.
double worstRelativeError(const std::vector<float>& re, const std::vector<float>& im,
                          const Spectrum& expected)
{
    double scale = 0.0, worst = 0.0;
    for (const auto& x : expected)
        scale = std::max(scale, std::abs(x));
    for (size_t k = 0; k < expected.size(); ++k)
        worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - expected[k]));
    // The error is measured against the largest expected bin; the tiny floor prevents a division
    // by zero when the whole spectrum is zero.
    return worst / std::max(scale, 1e-30);
}

class FftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P(FftSizes, UnitImpulseGivesOneInEveryBin)
{
    const int n = GetParam();
    std::vector<float> re((size_t)n, 0.0f), im((size_t)n, 0.0f);
    re[0] = 1.0f;
    fftInPlace(re.data(), im.data(), n);
    for (size_t k = 0; k < re.size(); ++k)
    {
        EXPECT_NEAR(re[k], 1.0f, 1e-6f) << "bin " << k;
        EXPECT_NEAR(im[k], 0.0f, 1e-6f) << "bin " << k;
    }
}

TEST_P(FftSizes, ConstantGivesNInBinZeroOnly)
{
    const int n = GetParam();
    std::vector<float> re((size_t)n, 1.0f), im((size_t)n, 0.0f);
    fftInPlace(re.data(), im.data(), n);
    // The n ones add up to n, so the rounding error allowed grows with it: about 0.04 at 4096
    // points.
    const float tolerance = 1e-5f * (float)n;
    EXPECT_NEAR(re[0], (float)n, tolerance);
    EXPECT_NEAR(im[0], 0.0f, tolerance);
    for (size_t k = 1; k < re.size(); ++k)
    {
        EXPECT_NEAR(re[k], 0.0f, tolerance) << "bin " << k;
        EXPECT_NEAR(im[k], 0.0f, tolerance) << "bin " << k;
    }
}

TEST_P(FftSizes, RandomComplexInputMatchesTheDefinition)
{
    const int n = GetParam();
    // The seed depends only on the size, so a failing size gets the same input on every run.
    std::mt19937 gen(7u + (unsigned)n);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    std::vector<float> re((size_t)n), im((size_t)n);
    for (size_t i = 0; i < re.size(); ++i)
    {
        re[i] = uni(gen);
        im[i] = uni(gen);
    }
    // The reference has to come first, because the transform replaces its input.
    const auto expected = referenceDft(re, im);
    fftInPlace(re.data(), im.data(), n);
    EXPECT_LT(worstRelativeError(re, im, expected), 2e-6);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FftSizes, ::testing::Values(2, 4, 8, 16, 32, 64, 512, 2048, 4096),
                         [](const auto& param) { return "n" + std::to_string(param.param); });

// Off-bin sine with a phase, as the analysis feeds it: real input, imag zero.
TEST(FftInPlace, SineMatchesSlowDftAt4096Points)
{
    const size_t n = 4096;
    std::vector<float> re(n), im(n, 0.0f);
    // 213.37 cycles fall between two bins, so the sine leaks into its neighbours and beyond
    // instead of filling a single bin. The offset of 0.05 adds content to bin 0.
    for (size_t i = 0; i < n; ++i)
        re[i] = 0.7f * (float)std::sin(2.0 * M_PI * 213.37 * (double)i / (double)n + 0.4) + 0.05f;
    const auto expected = referenceDft(re, im);
    fftInPlace(re.data(), im.data(), (int)n);
    EXPECT_LT(worstRelativeError(re, im, expected), 1e-6);
    // A real input gives a conjugate-symmetric spectrum.
    for (size_t k = 1; k < n / 2; ++k)
    {
        EXPECT_NEAR(re[k], re[n - k], 2e-3f) << "bin " << k;
        EXPECT_NEAR(im[k], -im[n - k], 2e-3f) << "bin " << k;
    }
}

TEST(FftInPlace, RepeatedUseOfASizeGivesTheSameResult)
{
    const int n = 1024;
    std::vector<float> input((size_t)n);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float)std::cos(0.37 * (double)i) * (float)(i % 7);
    std::vector<float> re1 = input, im1((size_t)n, 0.0f), re2 = input, im2((size_t)n, 0.0f);
    fftInPlace(re1.data(), im1.data(), n);
    // A transform of another size runs in between, so anything kept from the first call for 1024
    // points would have to survive it. The results must then match bit for bit.
    std::vector<float> other(256, 1.0f), otherIm(256, 0.0f);
    fftInPlace(other.data(), otherIm.data(), 256);
    fftInPlace(re2.data(), im2.data(), n);
    EXPECT_EQ(re1, re2);
    EXPECT_EQ(im1, im2);
}

TEST(FftInPlace, SizesThatAreNoPowerOfTwoOrBelowTwoAreLeftAlone)
{
    for (int n : {0, 1, 3, 6, 100})
    {
        // For n = 0 the arrays still hold one element, which gives the call a real address and
        // shows that nothing is written there.
        const auto size = (size_t)std::max(n, 1);
        std::vector<float> re(size, 0.25f), im(size, -0.5f);
        const auto re0 = re, im0 = im;
        fftInPlace(re.data(), im.data(), n);
        EXPECT_EQ(re, re0) << "n " << n;
        EXPECT_EQ(im, im0) << "n " << n;
    }
}
} // namespace
