#include "editor/TubeGrain.h"

#include "editor/VectorPaths.h"

#include <algorithm>
#include <limits>

#if KORVALEN_VECTOR_AVX2
#include <immintrin.h>
#endif

namespace
{
constexpr uint64_t multiplier = 0x5deece66dull, increment = 11u, mask = 0xffffffffffffull;

constexpr uint64_t step(uint64_t state)
{
    return (state * multiplier + increment) & mask;
}

// The generator n draws at a time is again a multiply and an add.
struct Stride
{
    uint64_t a, c;
};

constexpr Stride doubled(Stride s)
{
    return {(s.a * s.a) & mask, (s.a * s.c + s.c) & mask};
}

constexpr Stride stride1{multiplier, increment}, stride4 = doubled(doubled(stride1)),
                                                 stride8 = doubled(stride4);

inline float toFloat(uint64_t state)
{
    const float result = (float)(uint32_t)(state >> 16) / 4294967296.0f;
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}

// The next count draws: four chains of the generator side by side.
void nextFloats(uint64_t& seed, float* out, int count)
{
    int k = 0;
    if (count >= 8)
    {
        uint64_t lanes[4];
        for (auto& lane : lanes)
            lane = seed = step(seed);
        for (; k + 4 <= count; k += 4)
            for (int j = 0; j < 4; ++j)
            {
                out[k + j] = toFloat(lanes[j]);
                seed = lanes[j];
                lanes[j] = (lanes[j] * stride4.a + stride4.c) & mask;
            }
    }
    for (; k < count; ++k)
        out[k] = toFloat(seed = step(seed));
}

#if KORVALEN_VECTOR_AVX2
// Four chains, each state a 48-bit value in a 64-bit lane: the product
// modulo 2^64 from 32-bit halves, of which the high halves' product lies
// beyond it.
__attribute__((target("avx2"), always_inline)) inline __m256i
stepLanes(__m256i state, __m256i aLow, __m256i aHigh, __m256i c, __m256i laneMask)
{
    const __m256i low = _mm256_mul_epu32(state, aLow);
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(state, 32), aLow),
                                           _mm256_mul_epu32(state, aHigh));
    return _mm256_and_si256(_mm256_add_epi64(_mm256_add_epi64(low, _mm256_slli_epi64(cross, 32)), c),
                            laneMask);
}

// Grain for whole groups of eight draws; returns how many it wrote. One
// register holds draws 0, 1, 4 and 5 of a group, the other 2, 3, 6 and 7, so
// that one shuffle puts the eight in order.
__attribute__((target("avx2"))) int grainsAvx2(uint64_t& seed, float* out, int count)
{
    if (count < 8)
        return 0;
    uint64_t first[8];
    uint64_t s = seed;
    for (auto& state : first)
        state = s = step(s);
    const uint64_t even[4]{first[0], first[1], first[4], first[5]},
        odd[4]{first[2], first[3], first[6], first[7]};
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(even));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(odd));
    const __m256i aLow = _mm256_set1_epi64x((long long)(stride8.a & 0xffffffffu)),
                  aHigh = _mm256_set1_epi64x((long long)(stride8.a >> 32)),
                  c = _mm256_set1_epi64x((long long)stride8.c),
                  laneMask = _mm256_set1_epi64x((long long)mask), low16 = _mm256_set1_epi32(0xffff);
    const __m256 scale16 = _mm256_set1_ps(65536.0f), scale = _mm256_set1_ps(1.0f / 4294967296.0f),
                 one = _mm256_set1_ps(1.0f),
                 belowOne = _mm256_set1_ps(1.0f - std::numeric_limits<float>::epsilon()),
                 half = _mm256_set1_ps(0.5f), nine = _mm256_set1_ps(9.0f);
    __m256i last = y;
    int k = 0;
    for (; k + 8 <= count; k += 8)
    {
        const __m256i bits = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(_mm256_srli_epi64(x, 16)),
                              _mm256_castsi256_ps(_mm256_srli_epi64(y, 16)), _MM_SHUFFLE(2, 0, 2, 0)));
        // The unsigned conversion from two exact halves, rounded once by the add.
        const __m256 value =
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(bits, 16)), scale16),
                          _mm256_cvtepi32_ps(_mm256_and_si256(bits, low16)));
        __m256 draw = _mm256_mul_ps(value, scale);
        draw = _mm256_blendv_ps(draw, belowOne, _mm256_cmp_ps(draw, one, _CMP_EQ_OQ));
        _mm256_storeu_ps(out + k, _mm256_mul_ps(nine, _mm256_sub_ps(draw, half)));
        last = y;
        x = stepLanes(x, aLow, aHigh, c, laneMask);
        y = stepLanes(y, aLow, aHigh, c, laneMask);
    }
    seed = (uint64_t)_mm256_extract_epi64(last, 3);
    return k;
}
#endif
} // namespace

TubeGrain::TubeGrain(juce::Random& random, bool vectorPath)
    : owner(random), seed((uint64_t)random.getSeed()), vector(vectorPath)
{
}

TubeGrain::~TubeGrain()
{
    owner.setSeed((juce::int64)seed);
}

void TubeGrain::nextGrains(float* out, int count)
{
    int k = 0;
#if KORVALEN_VECTOR_AVX2
    if (vector && cpuHasAvx2())
        k = grainsAvx2(seed, out, count);
#endif
    nextFloats(seed, out + k, count - k);
    for (; k < count; ++k)
        out[k] = 9.0f * (out[k] - 0.5f);
}

// The visible pixels are one run but where a glitch tore the row; the run's
// draws then go straight into place.
std::pair<int, int> TubeGrain::row(const uint32_t* work, float* grain)
{
    int a = 0, b = width;
    while (a < width && (work[a] >> 24) == 0)
        ++a;
    while (b > a && (work[b - 1] >> 24) == 0)
        --b;
    int visible = 0;
    for (int c = a; c < b; ++c)
        visible += (work[c] >> 24) != 0 ? 1 : 0;
    std::fill(grain, grain + a, 0.0f);
    std::fill(grain + b, grain + width, 0.0f);
    if (visible == b - a)
    {
        nextGrains(grain + a, visible);
        return {a, b};
    }
    nextGrains(draws.data(), visible);
    for (int c = a, k = 0; c < b; ++c)
        grain[c] = (work[c] >> 24) != 0 ? draws[(size_t)k++] : 0.0f;
    return {a, b};
}
