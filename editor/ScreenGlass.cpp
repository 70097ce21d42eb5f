#include "editor/VekScreen.h"

#include "editor/DirectDraw.h"
#include "editor/PixelRows.h"

#include <cstring>

#include "editor/VectorPaths.h"

#if KORVALEN_VECTOR_AVX2
#include <immintrin.h>
#endif

juce::Path VekScreen::makeScreenOutline(juce::Rectangle<float> area, float inset)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    juce::Path outline;
    for (int i = 0; i < 72; ++i)
    {
        const float a = (float)i / 72.0f * 6.2831855f;
        const float c = std::cos(a), s = std::sin(a);
        float lo = 0.0f, hi = 1.6f;
        for (int step = 0; step < 16; ++step)
        {
            const float mid = (lo + hi) / 2.0f;
            if (tubeEdgeDistance(mid * c, mid * s) - 1.0f <= 0.0f)
                lo = mid;
            else
                hi = mid;
        }
        const float x = X + (lo * c + 1.0f) / 2.0f * W, y = Y + (lo * s + 1.0f) / 2.0f * H;
        if (i == 0)
            outline.startNewSubPath(x, y);
        else
            outline.lineTo(x, y);
    }
    outline.closeSubPath();

    if (inset > 0.0f)
        outline.applyTransform(juce::AffineTransform::scale((W - 2.0f * inset) / std::max(W, 1.0f),
                                                            (H - 2.0f * inset) / std::max(H, 1.0f),
                                                            X + W / 2.0f, Y + H / 2.0f));
    return outline;
}

namespace
{
// The glass over the picture: scanlines, reflections, rim light and edge.
// None of it depends on the picture, so it is drawn once per size.
void drawGlassOverlay(juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const float X = bounds.getX(), Y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    const auto white = juce::Colours::white;
    const auto clip = VekScreen::makeScreenOutline(bounds, 2.0f);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(clip);
        g.setColour(juce::Colours::black.withAlpha(0.055f));
        for (float y = 0.0f; y < H; y += 3.0f)
            g.fillRect(0.0f, y, W, 1.0f);
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(clip);
        {
            juce::Graphics::ScopedSaveState rotated(g);
            g.addTransform(juce::AffineTransform::rotation(-0.34f, X + 0.28f * W, Y + 0.24f * H));
            g.setGradientFill(juce::ColourGradient(white.withAlpha(0.085f), X + 0.28f * W, Y + 0.1f * H,
                                                   white.withAlpha(0.0f), X + 0.28f * W, Y + 0.58f * H,
                                                   true));
            g.fillEllipse(X - 0.14f * W, Y - 0.2f * H, 0.84f * W, 0.78f * H);
        }
        g.setGradientFill(juce::ColourGradient(white.withAlpha(0.05f), X + 0.8f * W, Y + 0.08f * H,
                                               white.withAlpha(0.0f), X + 0.8f * W, Y + 0.48f * H, true));
        g.fillEllipse(X + 0.52f * W, Y - 0.22f * H, 0.56f * W, 0.6f * H);
        g.setGradientFill(juce::ColourGradient(white.withAlpha(0.065f), X + 0.6f * W, Y + 0.18f * H,
                                               white.withAlpha(0.0f), X + 0.52f * W, Y + 0.74f * H, true));
        g.fillEllipse(X + 0.16f * W, Y - 0.08f * H, 0.88f * W, 0.62f * H);
        g.setColour(white.withAlpha(0.08f));
        g.fillRect(X + 0.1f * W, Y + H - 2.4f, 0.8f * W, 1.4f);
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(juce::Rectangle<float>(X, Y, W, std::max(0.55f * H, 0.0f)).toNearestInt());
        g.setColour(white.withAlpha(0.08f));
        g.strokePath(VekScreen::makeScreenOutline(bounds, 3.0f), juce::PathStrokeType(1.6f));
    }

    g.setColour(juce::Colours::black.withAlpha(0.48f));
    g.strokePath(VekScreen::makeScreenOutline(bounds, 0.4f), juce::PathStrokeType(1.3f));
}

struct GlowCopy
{
    int dx, dy;
    float opacity;
};
// The soft glow: faint copies of the picture, shifted by whole pixels.
constexpr GlowCopy glowCopies[]{{2, 1, 0.1f},   {-2, -1, 0.1f},   {1, -2, 0.1f},   {-1, 2, 0.1f},
                                {5, 3, 0.045f}, {-5, -3, 0.045f}, {3, -5, 0.045f}, {-3, 5, 0.045f}};

// An image's premultiplied channels as four planes A, R, G, B of w x h.
void toPlanes(const juce::Image& image, std::vector<uint16_t>& planes)
{
    const size_t w = (size_t)image.getWidth(), h = (size_t)image.getHeight(), n = w * h;
    planes.resize(4 * n);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (size_t y = 0; y < h; ++y)
    {
        const auto* src = reinterpret_cast<const uint32_t*>(data.getLinePointer((int)y));
        for (size_t k = 0; k < 4; ++k)
            for (size_t x = 0; x < w; ++x)
                planes[k * n + y * w + x] = (uint16_t)((src[x] >> (24 - 8 * k)) & 0xffu);
    }
}

// The level at which the framework blends an image drawn at an opacity.
uint32_t imageLevel(float opacity)
{
    const uint32_t alpha = juce::Colours::white.withAlpha(opacity).getAlpha();
    return (255u * (alpha + 1u)) >> 8;
}

// The source positions, in 8.8 fixed point, at which the framework's
// software renderer samples a stretched image for one row of output
// (pixel centres, stepped as its line interpolator steps them), so that
// the stretch below gives the framework's own pixels.
std::vector<int> samplePositions(float start, float end, int count)
{
    std::vector<int> positions((size_t)count);
    const int n1 = (int)(start * 256.0f), n2 = (int)(end * 256.0f);
    int step = (n2 - n1) / count;
    int remainder = (n2 - n1) % count, modulo = remainder;
    int n = n1 - 128;
    if (modulo <= 0)
    {
        modulo += count;
        remainder += count;
        --step;
    }
    modulo -= count;
    for (auto& p : positions)
    {
        p = n;
        modulo += remainder;
        n += step;
        if (modulo > 0)
        {
            modulo -= count;
            ++n;
        }
    }
    return positions;
}

// The glass's integer arithmetic, vectorised for AVX2: the same sums in the
// same order as the portable loops below, so the same pixels.
struct GlassFrame
{
    const juce::Image::BitmapData* picture;
    int width, height;
    const int* rowTaps;
    const int* columnTaps; // left, right, weight of the right, w each
    const int* blockBase;
    const uint8_t* blockShuffle;
    const int* blockWeights;
    const uint16_t* overlay;
    const uint8_t* overlayBytes; // the same planes, a byte per value
    uint16_t* across;
    uint16_t* ring;
    juce::Image::BitmapData* out;
    uint16_t nearLevel, farLevel;
    // With a backdrop the rows go over it into the opaque RGB picture instead.
    const juce::Image::BitmapData* backdrop = nullptr;
    juce::Point<int> backdropAt;
    juce::Image::BitmapData* opaque = nullptr;
    // Or, with a backdrop, straight into the window's ARGB pixels at this position.
    juce::Image::BitmapData* window = nullptr;
    juce::Point<int> windowAt;
};

#if KORVALEN_VECTOR_AVX2

constexpr int acrossStride = VekScreen::pictureWidth + 16;
constexpr int ringRows = 16, ringPlanes = 12; // stretched A, R, G, B, then near and far glow terms
// Each ring row has sixteen zero terms on either side: a glow copy that runs
// off the picture adds nothing there and keeps all (256), as if left out.
constexpr int ringPad = 16;

inline uint16_t* ringRow(const GlassFrame& f, int y, int plane)
{
    return f.ring +
           ((size_t)(y & (ringRows - 1)) * ringPlanes + (size_t)plane) * (size_t)(f.width + 2 * ringPad) +
           ringPad;
}

// One channel of eight pixels of two source rows, blended down.
__attribute__((target("avx2"), always_inline)) inline __m256i
blendRowsAvx2(__m256i top, __m256i bottom, __m128i shift, __m256i byte, __m256i weights)
{
    const __m256i t = _mm256_and_si256(_mm256_srl_epi32(top, shift), byte);
    const __m256i u = _mm256_and_si256(_mm256_srl_epi32(bottom, shift), byte);
    return _mm256_madd_epi16(_mm256_or_si256(t, _mm256_slli_epi32(u, 16)), weights);
}

__attribute__((target("avx2"))) void stretchRowAvx2(const GlassFrame& f, int y)
{
    constexpr int pw = VekScreen::pictureWidth, ph = VekScreen::pictureHeight;
    const int w = f.width;
    const int tap = f.rowTaps[y];
    int lo = tap >> 8, hi = lo + 1, wHi = tap & 255, wLo = 256 - wHi;
    if (lo < 0 || lo >= ph - 1)
    {
        lo = hi = juce::jlimit(0, ph - 1, lo);
        wLo = 256;
        wHi = 0;
    }
    const auto* a = reinterpret_cast<const uint32_t*>(f.picture->getLinePointer(lo));
    const auto* b = reinterpret_cast<const uint32_t*>(f.picture->getLinePointer(hi));

    // Down: each channel of two source rows in one multiply-add.
    const __m256i rowWeights = _mm256_set1_epi32(wLo | (wHi << 16)), byte = _mm256_set1_epi32(0xff);
    for (int c = 0; c < pw; c += 16)
    {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + c));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + c + 8));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + c));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + c + 8));
        for (int k = 0; k < 4; ++k)
        {
            const __m128i shift = _mm_cvtsi32_si128(24 - 8 * k);
            const __m256i words =
                _mm256_permute4x64_epi64(_mm256_packus_epi32(blendRowsAvx2(a0, b0, shift, byte, rowWeights),
                                                             blendRowsAvx2(a1, b1, shift, byte, rowWeights)),
                                         0xd8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(f.across + k * acrossStride + c), words);
        }
    }

    // Across: the two taps of four output columns picked from one load, in
    // 8.8 fixed point offset by 32768 for the signed multiply-add.
    const __m256i flip = _mm256_set1_epi16((short)0x8000), bias = _mm256_set1_epi32(32768 * 257);
    const __m256i nearLevel = _mm256_set1_epi16((short)f.nearLevel),
                  farLevel = _mm256_set1_epi16((short)f.farLevel);
    const int quads = (w + 15) / 16;
    for (int k = 0; k < 4; ++k)
    {
        const uint16_t* plane = f.across + k * acrossStride;
        uint16_t* scaled = ringRow(f, y, k);
        uint16_t* nearTerm = ringRow(f, y, 4 + k);
        uint16_t* farTerm = ringRow(f, y, 8 + k);
        for (int q = 0; q < quads; ++q)
        {
            const int x = std::min(16 * q, w - 16);
            __m256i halves[2];
            for (int half = 0; half < 2; ++half)
            {
                const int block = 4 * q + 2 * half;
                const __m256i source = _mm256_xor_si256(
                    _mm256_inserti128_si256(
                        _mm256_castsi128_si256(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + f.blockBase[block]))),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + f.blockBase[block + 1])), 1),
                    flip);
                const __m256i taps = _mm256_shuffle_epi8(
                    source,
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.blockShuffle + 16 * block)));
                const __m256i weights =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.blockWeights + 4 * block));
                halves[half] =
                    _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(taps, weights), bias), 16);
            }
            const __m256i v = _mm256_permute4x64_epi64(_mm256_packus_epi32(halves[0], halves[1]), 0xd8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(scaled + x), v);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(nearTerm + x),
                                _mm256_srli_epi16(_mm256_mullo_epi16(v, nearLevel), 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(farTerm + x),
                                _mm256_srli_epi16(_mm256_mullo_epi16(v, farLevel), 8));
        }
    }
}

__attribute__((target("avx2"))) void composeAvx2(const GlassFrame& f)
{
    const int w = f.width, h = f.height;
    const size_t n = (size_t)w * (size_t)h;

    // The glow copies reach five rows either way: rows are stretched ahead of
    // the row being composed.
    int stretched = -1;
    const __m256i full = _mm256_set1_epi16(256);
    for (int y = 0; y < h; ++y)
    {
        while (stretched < std::min(h - 1, y + 5))
            stretchRowAvx2(f, ++stretched);

        const uint16_t* terms[8][4];
        int used = 0;
        for (const auto& copy : glowCopies)
        {
            const int sy = y - copy.dy;
            if (sy < 0 || sy >= h)
                continue;
            const int first = copy.opacity > 0.05f ? 4 : 8;
            for (int k = 0; k < 4; ++k)
                terms[used][k] = ringRow(f, sy, first + k) - copy.dx;
            ++used;
        }
        const size_t base = (size_t)y * (size_t)w;
        alignas(32) uint32_t row[1024];
        bool opaqueChunk[64];
        const bool overBackdrop = f.opaque != nullptr || f.window != nullptr;
        auto* out = overBackdrop ? row : reinterpret_cast<uint32_t*>(f.out->getLinePointer(y));

        // Sixteen columns at a time, the last sixteen ending at the last column.
        for (int chunk = 0; chunk < w; chunk += 16)
        {
            const int x = std::min(chunk, w - 16);
            __m256i d[4];
            for (int k = 0; k < 4; ++k)
                d[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ringRow(f, y, k) + x));
            for (int c = 0; c < used; ++c)
            {
                // Every sum stays within 255 (premultiplied channels never
                // exceed their alpha), so the framework's clamp never acts.
                const __m256i alphaTerm =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms[c][0] + x));
                const __m256i keep = _mm256_sub_epi16(full, alphaTerm);
                d[0] = _mm256_add_epi16(alphaTerm, _mm256_srli_epi16(_mm256_mullo_epi16(d[0], keep), 8));
                for (int k = 1; k < 4; ++k)
                    d[k] = _mm256_add_epi16(
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms[c][k] + x)),
                        _mm256_srli_epi16(_mm256_mullo_epi16(d[k], keep), 8));
            }
            __m256i glass[4];
            for (int k = 0; k < 4; ++k)
                glass[k] = _mm256_cvtepu8_epi16(_mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(f.overlayBytes + (size_t)k * n + base + x)));
            const __m256i keep = _mm256_sub_epi16(full, glass[0]);
            for (int k = 0; k < 4; ++k)
                d[k] = _mm256_add_epi16(glass[k], _mm256_srli_epi16(_mm256_mullo_epi16(d[k], keep), 8));
            opaqueChunk[chunk / 16] =
                _mm256_movemask_epi8(_mm256_cmpeq_epi16(d[0], _mm256_set1_epi16(255))) == -1;
            const __m256i blueGreen = _mm256_or_si256(d[3], _mm256_slli_epi16(d[2], 8));
            const __m256i redAlpha = _mm256_or_si256(d[1], _mm256_slli_epi16(d[0], 8));
            const __m256i low = _mm256_unpacklo_epi16(blueGreen, redAlpha);
            const __m256i high = _mm256_unpackhi_epi16(blueGreen, redAlpha);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8),
                                _mm256_permute2x128_si256(low, high, 0x31));
        }
        if (overBackdrop)
        {
            // Over the backdrop: where the glass is opaque the blend gives the glass itself.
            const auto* under = reinterpret_cast<const uint32_t*>(
                f.backdrop->getPixelPointer(f.backdropAt.x, f.backdropAt.y + y));
            auto* rgb = f.opaque != nullptr ? f.opaque->getLinePointer(y) : nullptr;
            auto* window =
                f.window != nullptr
                    ? reinterpret_cast<uint32_t*>(f.window->getPixelPointer(f.windowAt.x, f.windowAt.y + y))
                    : nullptr;
            const int chunks = (w + 15) / 16;
            for (int i = 0; i < chunks;)
            {
                int j = i;
                while (j + 1 < chunks && opaqueChunk[j + 1] == opaqueChunk[i])
                    ++j;
                const int from = std::min(16 * i, w - 16), to = std::min(16 * j, w - 16) + 16;
                // Over an opaque backdrop the blend's alpha is 255, as the
                // framework's copy of an RGB picture into ARGB sets it.
                if (window != nullptr && opaqueChunk[i])
                    std::memcpy(window + from, row + from, sizeof(uint32_t) * (size_t)(to - from));
                else if (window != nullptr)
                    pixelrows::blendOver(row + from, under + from, window + from, to - from);
                else if (opaqueChunk[i])
                    pixelrows::copyToRgb(row + from, rgb + 3 * from, to - from);
                else
                    pixelrows::blendOverToRgb(row + from, under + from, rgb + 3 * from, to - from);
                i = j + 1;
            }
        }
    }
}
#endif
} // namespace

void VekScreen::setBackdrop(const juce::Image& image, juce::Point<int> position)
{
    backdrop = image;
    backdropPosition = position;
}

bool VekScreen::coversBounds(juce::Graphics& g) const
{
    return backdrop.isValid() && backdrop.getFormat() == juce::Image::ARGB &&
           backdrop.getBounds().contains(getLocalBounds() + backdropPosition) &&
           g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

void VekScreen::drawComposed(juce::Graphics& g)
{
    if (!coversBounds(g))
    {
        directdraw::drawImageAt(g, glass.composed, 0, 0);
        return;
    }
    // The framework would blend the glass onto the backdrop the same way: the
    // result is opaque, and an opaque picture draws for less.
    const int w = getWidth(), h = getHeight();
    if (!glass.opaque.isValid() || glass.opaque.getWidth() != w || glass.opaque.getHeight() != h)
        glass.opaque = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData over(glass.composed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData under(backdrop, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(glass.opaque, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        pixelrows::blendOverToRgb(reinterpret_cast<const uint32_t*>(over.getLinePointer(y)),
                                  reinterpret_cast<const uint32_t*>(
                                      under.getPixelPointer(backdropPosition.x, backdropPosition.y + y)),
                                  out.getLinePointer(y), w);
    directdraw::drawImageAt(g, glass.opaque, 0, 0);
}

void VekScreen::paint(juce::Graphics& g)
{
    ++paintCount;
    const auto bounds = getLocalBounds().toFloat();
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const size_t n = (size_t)w * (size_t)h;
    constexpr int pw = pictureWidth, ph = pictureHeight;

    if (glass.width != w || glass.height != h)
    {
        glass.width = w;
        glass.height = h;
        juce::Image overlay(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics og(overlay);
            drawGlassOverlay(og, bounds);
        }
        toPlanes(overlay, glass.overlay);
        glass.composed = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        glass.scaled.assign(4 * n, 0);
        glass.rowBlend.assign(4 * (size_t)pw, 0u);

        const auto inverse =
            juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                .getTransformToFit(juce::Rectangle<float>(0.0f, 0.0f, (float)pw, (float)ph), bounds)
                .inverted();
        float x1 = 0.5f, y1 = 0.5f, x2 = 0.5f + (float)w, y2 = 0.5f;
        inverse.transformPoints(x1, y1, x2, y2);
        // Per output column: left source column, right source column, weight of the right one.
        const auto columns = samplePositions(x1, x2, w);
        glass.columnTaps.resize(3 * (size_t)w);
        for (size_t x = 0; x < (size_t)w; ++x)
        {
            const int lo = columns[x] >> 8;
            const bool inside = lo >= 0 && lo < pw - 1;
            glass.columnTaps[x] = inside ? lo : juce::jlimit(0, pw - 1, lo);
            glass.columnTaps[x + (size_t)w] = inside ? lo + 1 : glass.columnTaps[x];
            glass.columnTaps[x + 2 * (size_t)w] = inside ? (columns[x] & 255) : 0;
        }
        glass.rowTaps.resize((size_t)h);
        for (int y = 0; y < h; ++y)
        {
            float rx = 0.5f, ry = (float)y + 0.5f, ex = 0.5f + (float)w, ey = ry;
            inverse.transformPoints(rx, ry, ex, ey);
            glass.rowTaps[(size_t)y] = samplePositions(ry, ey, 1).front();
        }

        // The vector path reads four output columns' taps from eight source
        // columns in one go: it serves every size at which that suffices.
        // Sixteen columns at a time, the last sixteen ending at the last column.
        const int blocks = 4 * ((w + 15) / 16);
        glass.blockBase.assign((size_t)blocks, 0);
        glass.blockWeights.assign(4 * (size_t)blocks, 0);
        glass.blockShuffle.assign(16 * (size_t)blocks, 0);
        glass.vectorised = w >= 16 && w <= 1024;
        for (int b = 0; glass.vectorised && b < blocks; ++b)
        {
            const int start = std::min(4 * b, w - 16 + 4 * (b % 4));
            const int first = glass.columnTaps[(size_t)start];
            glass.blockBase[(size_t)b] = first;
            for (int j = 0; j < 4; ++j)
            {
                const auto x = (size_t)(start + j);
                const int offset = glass.columnTaps[x] - first;
                glass.vectorised = glass.vectorised && offset >= 0 && offset <= 6;
                const int wr = glass.columnTaps[x + 2 * (size_t)w];
                glass.blockWeights[(size_t)(4 * b + j)] = (256 - wr) | (wr << 16);
                for (int k = 0; k < 4; ++k)
                    glass.blockShuffle[(size_t)(16 * b + 4 * j + k)] =
                        (uint8_t)juce::jlimit(0, 15, 2 * offset + k);
            }
        }
        glass.overlayBytes.resize(4 * n);
        for (size_t i = 0; i < 4 * n; ++i)
            glass.overlayBytes[i] = (uint8_t)glass.overlay[i];
        glass.across.assign(4 * (size_t)(pw + 16), 0);
        glass.ring.assign(16 * 12 * (size_t)(w + 32), 0);
    }

    static const uint16_t nearLevel = (uint16_t)imageLevel(0.1f), farLevel = (uint16_t)imageLevel(0.045f);
#if KORVALEN_VECTOR_AVX2
    if (glass.vectorised && !glass.portableOnly && cpuHasAvx2())
    {
        const juce::Image::BitmapData src(picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst(glass.composed, juce::Image::BitmapData::writeOnly);
        GlassFrame work{&src,
                        w,
                        h,
                        glass.rowTaps.data(),
                        glass.columnTaps.data(),
                        glass.blockBase.data(),
                        glass.blockShuffle.data(),
                        glass.blockWeights.data(),
                        glass.overlay.data(),
                        glass.overlayBytes.data(),
                        glass.across.data(),
                        glass.ring.data(),
                        &dst,
                        nearLevel,
                        farLevel,
                        nullptr,
                        {},
                        nullptr,
                        nullptr,
                        {}};
        if (!coversBounds(g))
        {
            composeAvx2(work);
            directdraw::drawImageAt(g, glass.composed, 0, 0);
            return;
        }
        const juce::Image::BitmapData under(backdrop, juce::Image::BitmapData::readOnly);
        work.backdrop = &under;
        work.backdropAt = backdropPosition;
        // Where the whole face may be drawn into the window's pixels, the rows go straight there.
        if (const auto target = directdraw::targetOf(g);
            target.isValid() && target.image.getFormat() == juce::Image::ARGB &&
            target.image.getBounds().contains(getLocalBounds() + target.origin) &&
            target.clip.containsRectangle(getLocalBounds() + target.origin))
        {
            juce::Image::BitmapData window(target.image, juce::Image::BitmapData::readWrite);
            work.window = &window;
            work.windowAt = target.origin;
            composeAvx2(work);
            return;
        }
        if (!glass.opaque.isValid() || glass.opaque.getWidth() != w || glass.opaque.getHeight() != h)
            glass.opaque = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        juce::Image::BitmapData opaque(glass.opaque, juce::Image::BitmapData::writeOnly);
        work.opaque = &opaque;
        composeAvx2(work);
        directdraw::drawImageAt(g, glass.opaque, 0, 0);
        return;
    }
#endif

    // 1. The picture stretched over the whole face with bilinear filtering,
    // as the framework's medium quality does: a vertical blend of two
    // source rows, then a horizontal blend of two columns; the integer sums
    // are the framework's four-tap sums.
    {
        const juce::Image::BitmapData src(picture, juce::Image::BitmapData::readOnly);
        uint32_t* blend = glass.rowBlend.data();
        const int* left = glass.columnTaps.data();
        const int* right = left + w;
        const int* wRight = right + w;
        for (int y = 0; y < h; ++y)
        {
            const int tap = glass.rowTaps[(size_t)y];
            int lo = tap >> 8, hi = lo + 1;
            uint32_t wHi = (uint32_t)(tap & 255), wLo = 256 - wHi;
            if (lo < 0 || lo >= ph - 1)
            {
                lo = hi = juce::jlimit(0, ph - 1, lo);
                wLo = 256;
                wHi = 0;
            }
            const auto* a = reinterpret_cast<const uint32_t*>(src.getLinePointer(lo));
            const auto* b = reinterpret_cast<const uint32_t*>(src.getLinePointer(hi));
            // Interleaved: the four channels of a source column side by side.
            for (size_t c = 0; c < (size_t)pw; ++c)
                for (size_t k = 0; k < 4; ++k)
                {
                    const uint32_t shift = 24 - 8 * (uint32_t)k;
                    blend[4 * c + k] = ((a[c] >> shift) & 0xffu) * wLo + ((b[c] >> shift) & 0xffu) * wHi;
                }
            uint16_t* out[4];
            for (size_t k = 0; k < 4; ++k)
                out[k] = glass.scaled.data() + k * n + (size_t)y * (size_t)w;
            for (size_t x = 0; x < (size_t)w; ++x)
            {
                const uint32_t wr = (uint32_t)wRight[x], wl = 256u - wr;
                const uint32_t* l = blend + 4 * (size_t)left[x];
                const uint32_t* r = blend + 4 * (size_t)right[x];
                for (size_t k = 0; k < 4; ++k)
                    out[k][x] = (uint16_t)((l[k] * wl + r[k] * wr + 32768u) >> 16);
            }
        }
    }

    // 2. The glow copies, whole-pixel shifts of the one stretched picture,
    // blended at their opacity, then the glass over the sum. Blending is
    // associative, so the composition goes onto the background in one go.
    // The arithmetic is the framework's own blend, channel by channel, so
    // the pixels are those drawing each copy in turn would give.
    const juce::Image::BitmapData dst(glass.composed, juce::Image::BitmapData::writeOnly);
    const uint16_t* scaled = glass.scaled.data();
    const uint16_t* overlay = glass.overlay.data();
    uint16_t row[4][1024], keep[1024];
    const size_t rowLength = std::min((size_t)w, sizeof(row[0]) / sizeof(row[0][0]));
    for (int y = 0; y < h; ++y)
    {
        const size_t base = (size_t)y * (size_t)w;
        for (size_t k = 0; k < 4; ++k)
            std::memcpy(row[k], scaled + k * n + base, rowLength * sizeof(uint16_t));
        for (const auto& copy : glowCopies)
        {
            const int sy = y - copy.dy;
            if (sy < 0 || sy >= h)
                continue;
            const uint16_t level = copy.opacity > 0.05f ? nearLevel : farLevel;
            const size_t x0 = (size_t)std::max(0, copy.dx), x1 = std::min(rowLength, (size_t)(w + copy.dx));
            const uint16_t* s = scaled + (size_t)sy * (size_t)w - copy.dx;
            for (size_t x = x0; x < x1; ++x)
                keep[x] = (uint16_t)(256u - (uint16_t)(level * s[x]) / 256u);
            for (size_t k = 0; k < 4; ++k)
            {
                const uint16_t* sk = s + k * n;
                uint16_t* d = row[k];
                for (size_t x = x0; x < x1; ++x)
                {
                    const uint16_t v =
                        (uint16_t)((uint16_t)(level * sk[x]) / 256u + (uint16_t)(d[x] * keep[x]) / 256u);
                    d[x] = v > 255 ? (uint16_t)255 : v;
                }
            }
        }
        const uint16_t* o = overlay + base;
        for (size_t x = 0; x < rowLength; ++x)
            keep[x] = (uint16_t)(256u - o[x]);
        for (size_t k = 0; k < 4; ++k)
        {
            const uint16_t* ok = o + k * n;
            uint16_t* d = row[k];
            for (size_t x = 0; x < rowLength; ++x)
            {
                const uint16_t v = (uint16_t)(ok[x] + (uint16_t)(d[x] * keep[x]) / 256u);
                d[x] = v > 255 ? (uint16_t)255 : v;
            }
        }
        auto* out = reinterpret_cast<uint32_t*>(dst.getLinePointer(y));
        for (size_t x = 0; x < rowLength; ++x)
            out[x] =
                (uint32_t)row[0][x] << 24 | (uint32_t)row[1][x] << 16 | (uint32_t)row[2][x] << 8 | row[3][x];
    }

    drawComposed(g);
}
