/*
 * Blends, converts and compares rows of pixels eight at a time where AVX2 is available, and one at
 * a time for what remains. The functions in pixelrows start an index x at the row's beginning (or
 * at `from`), let a vector helper advance it if the processor allows, and finish with a scalar
 * loop from the x it returns. Both loops must therefore give identical pixels, so a change to the
 * arithmetic of one belongs in the other too. No state is kept between calls, and a count of zero
 * touches no pixels.
 */
#include "editor/PixelRows.h"

#include <algorithm>

#include "editor/VectorPaths.h"

#if KORVALEN_VECTOR_AVX2
#include <immintrin.h>
#endif

namespace
{
inline uint32_t blendPixel(uint32_t s, uint32_t d)
{
    // Counting from 256 rather than 255 makes both ends exact: alpha 0 keeps the backdrop channel
    // whole, and alpha 255 leaves a factor of 1, which the shift by 8 turns into 0.
    const uint32_t keep = 256u - (s >> 24);
    uint32_t pixel = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8)
    {
        // Source channels are already multiplied by alpha, so they are added as they are: 64 at
        // alpha 128 over 200 gives 64 + (200 * 128 >> 8) = 164. The clamp below matters when a
        // channel exceeds its alpha; without it the sum would carry into the next channel.
        const uint32_t v = ((s >> shift) & 0xffu) + ((((d >> shift) & 0xffu) * keep) >> 8);
        pixel |= std::min(v, 255u) << shift;
    }
    return pixel;
}

inline void storeRgb(uint32_t pixel, uint8_t* out)
{
    out[0] = (uint8_t)pixel;
    out[1] = (uint8_t)(pixel >> 8);
    out[2] = (uint8_t)(pixel >> 16);
}

#if KORVALEN_VECTOR_AVX2

// Eight pixels of source over backdrop, in 16-bit lanes; the saturating pack
// is the framework's clamp to 255.
__attribute__((target("avx2"), always_inline)) inline __m256i blendEight(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
    const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
    const __m256i dLow = _mm256_unpacklo_epi8(d, zero), dHigh = _mm256_unpackhi_epi8(d, zero);
    // Copies the alpha word of both pixels in each 128-bit half over their four channels, so that
    // one multiplication scales a whole pixel, alpha included.
    const __m256i aLow = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLow, 0xff), 0xff);
    const __m256i aHigh = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHigh, 0xff), 0xff);
    // The product is at most 255 * 256 = 65280, which fits an unsigned 16-bit lane, so the shift
    // has to be the logical one; an arithmetic shift would take large products for negative.
    const __m256i low =
        _mm256_add_epi16(sLow, _mm256_srli_epi16(_mm256_mullo_epi16(dLow, _mm256_sub_epi16(full, aLow)), 8));
    const __m256i high = _mm256_add_epi16(
        sHigh, _mm256_srli_epi16(_mm256_mullo_epi16(dHigh, _mm256_sub_epi16(full, aHigh)), 8));
    // Unpacking and packing both work within 128-bit halves, so the pixels come back in their
    // original order without a permute.
    return _mm256_packus_epi16(low, high);
}

// Eight pixels as 24 bytes of RGB; each half writes sixteen bytes, of which
// the last four are overwritten by what follows.
__attribute__((target("avx2"), always_inline)) inline void storeEightRgb(__m256i pixels, uint8_t* out)
{
    // Drops the alpha byte of each pixel and closes the gaps within each 128-bit half; the -1
    // entries write zeros into the four spare bytes.
    const __m256i pick = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(pixels, pick);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(packed, 1));
}

// The vector loops leave the last pixels to the scalar ones: the sixteen-byte
// stores must not run past the row.
constexpr int rgbTail = 10;

// Returns the index of the first pixel not yet written, which is where the caller's scalar loop
// takes over. Whole pixels go in and out, so the loop may run right up to the last full eight.
__attribute__((target("avx2"))) int blendOverAvx2(const uint32_t* source, const uint32_t* backdrop,
                                                  uint32_t* out, int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            blendEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x)),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(backdrop + x))));
    return x;
}

__attribute__((target("avx2"))) int blendOverToRgbAvx2(const uint32_t* source, const uint32_t* backdrop,
                                                       uint8_t* out, int count)
{
    int x = 0;
    // A pass advances eight pixels but writes 12 + 16 = 28 bytes, four beyond its own 24. Nine
    // pixels left are 27 bytes, one too few; ten are 30, hence the bound. The spare zeros land on
    // pixels that the next pass or the scalar loop writes afterwards, so the row must be filled
    // from left to right.
    for (; x + rgbTail <= count; x += 8)
        storeEightRgb(blendEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(backdrop + x))),
                      out + 3 * x);
    return x;
}

__attribute__((target("avx2"))) int copyToRgbAvx2(const uint32_t* source, uint8_t* out, int count)
{
    int x = 0;
    for (; x + rgbTail <= count; x += 8)
        storeEightRgb(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x)), out + 3 * x);
    return x;
}

__attribute__((target("avx2"))) int rgbToOpaqueAvx2(const uint8_t* source, uint32_t* out, int count)
{
    // Four pixels from each sixteen-byte load, of which the last four bytes are the next pixels'.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32((int)0xff000000u);
    int x = 0;
    for (; x + rgbTail <= count; x += 8)
    {
        // The shuffle cannot move bytes between 128-bit halves, so each half gets its own load,
        // the second starting four pixels (12 bytes) in. Together they read 28 bytes, which is why
        // this loop needs the same tail as the RGB stores.
        const auto* in = source + 3 * x;
        const __m256i bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread), alpha));
    }
    return x;
}

__attribute__((target("avx2"))) int nextDifferenceAvx2(const uint32_t* a, const uint32_t* b, int from,
                                                       int count)
{
    int x = from;
    for (; x + 8 <= count; x += 8)
    {
        // One bit per pixel, set where the two are equal; 0xff means that the whole block matches.
        const int same = _mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)))));
        // The lowest clear bit is the first difference: a mask of 11110111 inverts to 00001000,
        // whose three trailing zeros give x + 3.
        if (same != 0xff)
            return x + __builtin_ctz((unsigned)~same & 0xffu);
    }
    return x;
}
#endif
} // namespace

namespace pixelrows
{
void blendOver(const uint32_t* source, const uint32_t* backdrop, uint32_t* out, int count)
{
    int x = 0;
#if KORVALEN_VECTOR_AVX2
    // The helpers are compiled for AVX2 whatever the rest of the program targets, so calling one
    // without this check could stop the program on an illegal instruction.
    if (cpuHasAvx2())
        x = blendOverAvx2(source, backdrop, out, count);
#endif
    for (; x < count; ++x)
        out[x] = blendPixel(source[x], backdrop[x]);
}

void blendOverToRgb(const uint32_t* source, const uint32_t* backdrop, uint8_t* out, int count)
{
    int x = 0;
#if KORVALEN_VECTOR_AVX2
    if (cpuHasAvx2())
        x = blendOverToRgbAvx2(source, backdrop, out, count);
#endif
    // Dropping the blended alpha loses nothing over an opaque backdrop: a + (255 * (256 - a) >> 8)
    // is 255 for any source alpha a.
    for (; x < count; ++x)
        storeRgb(blendPixel(source[x], backdrop[x]), out + 3 * x);
}

void copyToRgb(const uint32_t* source, uint8_t* out, int count)
{
    int x = 0;
#if KORVALEN_VECTOR_AVX2
    if (cpuHasAvx2())
        x = copyToRgbAvx2(source, out, count);
#endif
    for (; x < count; ++x)
        storeRgb(source[x], out + 3 * x);
}

void rgbToOpaque(const uint8_t* source, uint32_t* out, int count)
{
    int x = 0;
#if KORVALEN_VECTOR_AVX2
    if (cpuHasAvx2())
        x = rgbToOpaqueAvx2(source, out, count);
#endif
    for (; x < count; ++x)
    {
        const uint8_t* p = source + 3 * x;
        out[x] = 0xff000000u | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
    }
}

int nextDifference(const uint32_t* a, const uint32_t* b, int from, int count)
{
    int x = from;
#if KORVALEN_VECTOR_AVX2
    if (cpuHasAvx2())
    {
        // The helper stops either at a difference or at the start of the last, unexamined pixels,
        // fewer than eight; the test tells the two apart, and the loop below searches the rest.
        x = nextDifferenceAvx2(a, b, from, count);
        if (x < count && a[x] != b[x])
            return x;
    }
#endif
    while (x < count && a[x] == b[x])
        ++x;
    return x;
}
} // namespace pixelrows
