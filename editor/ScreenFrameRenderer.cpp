#include "editor/VekScreen.h"
#include "engine/ParameterChoices.h"

#include "engine/ParameterTable.h"
#include "engine/VekAudioProcessor.h"

namespace
{
constexpr int W = VekScreen::pictureWidth, H = VekScreen::pictureHeight;
constexpr int LW = VekScreen::layerWidth, LH = VekScreen::layerHeight;

struct Rgb
{
    float r, g, b;
};

inline float clamp01(float v)
{
    return juce::jlimit(0.0f, 1.0f, v);
}

inline int toByte(float v)
{
    return juce::jlimit(0, 255, (int)v);
}

inline bool layerPixelAt(const VekScreen::Layer& layer, float U, float V, uint32_t& pixel)
{
    const float lx = (float)LW * (U + 1.0f) / 2.0f;
    const float ly = (float)LH * (V + 1.0f) / 2.0f;
    if (!(lx >= 0.0f && lx < (float)LW && ly >= 0.0f && ly < (float)LH))
        return false;
    pixel = layer[(size_t)((int)ly * LW + (int)lx)];
    return true;
}

inline float channel(uint32_t p, int shift)
{
    return (float)((p >> shift) & 0xffu);
}

// What every frame shares: the tube's geometry per pixel, which depends on
// neither the frame nor the size of the component.
struct TubeGeometry
{
    std::array<float, W> nx{};
    std::array<float, H> ny{};
    std::vector<float> kb, vignette, osdX, osdY; // per pixel, row-major
    std::vector<int16_t> alpha;                  // per pixel; -1 outside the face
    std::array<int, H> first{}, end{};           // face columns of each row

    TubeGeometry()
    {
        kb.resize(W * H);
        vignette.resize(W * H);
        osdX.resize(W * H);
        osdY.resize(W * H);
        alpha.resize(W * H);
        for (int c = 0; c < W; ++c)
            nx[(size_t)c] = 2.0f * (float)c / (float)W - 1.0f;
        for (int r = 0; r < H; ++r)
        {
            const float y = 2.0f * (float)r / (float)H - 1.0f;
            ny[(size_t)r] = y;
            first[(size_t)r] = W;
            end[(size_t)r] = 0;
            for (int c = 0; c < W; ++c)
            {
                const size_t i = (size_t)(r * W + c);
                const float x = nx[(size_t)c];
                const float r2 = x * x + y * y;
                kb[i] = 0.9f + 0.1f * r2;
                const float sq = 0.965f + 0.035f * r2;
                osdX[i] = x * sq;
                osdY[i] = y * sq;
                const float d = tubeEdgeDistance(x, y);
                if (d > 1.0f)
                {
                    alpha[i] = -1;
                    continue;
                }
                first[(size_t)r] = std::min(first[(size_t)r], c);
                end[(size_t)r] = std::max(end[(size_t)r], c + 1);
                alpha[i] = (int16_t)juce::jlimit(0, 255, (int)(1020.0f * (1.0f - d)));
                const float ed = clamp01(2.5f * (1.0f - d));
                vignette[i] = (1.0f - 0.07f * r2) * (0.9f + 0.1f * ed);
            }
        }
    }
};

const TubeGeometry& tube()
{
    static const TubeGeometry geometry;
    return geometry;
}

// The framework's generator, stepped here so that the one draw per pixel of
// the copy costs no call; the sequence is juce::Random's own.
struct InlineRandom
{
    explicit InlineRandom(juce::Random& r) : owner(r), seed((uint64_t)r.getSeed()) {}
    ~InlineRandom() { owner.setSeed((juce::int64)seed); }

    float nextFloat() noexcept
    {
        seed = (seed * 0x5deece66dull + 11u) & 0xffffffffffffull;
        const float result = (float)(uint32_t)(seed >> 16) / 4294967296.0f;
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    juce::Random& owner;
    uint64_t seed;
};

void shiftRowRight(uint32_t* row, int s)
{
    for (int c = W - 1; c >= s; --c)
        row[c] = row[c - s];
}
} // namespace

void VekScreen::renderFrame()
{
    auto& f = frame;
    ++renderedFrames;

    // 1. Frame inputs and the power-state factors.
    f.amount = amountParam != nullptr ? amountParam->getValue() : 0.5f;
    f.rate = rateParam != nullptr ? rateParam->getValue() : 0.62f;
    const int s = powerState;
    const float t = stateTime;
    const float p = clamp01(t / 0.32f);
    f.lineWidth = s == lineState ? juce::jlimit(0.03f, 1.0f, t / 0.16f) : 0.0f;
    f.brightness = s == flashState ? (t < 0.07f ? 1.9f : 1.0f) : s == collapseState ? 1.0f + 3.0f * p : 1.0f;
    f.verticalScale = s == collapseState ? std::max(std::pow(1.0f - p, 2.3f), 0.012f) : 1.0f;
    f.horizontalScale = s == collapseState && p >= 0.7f ? std::max(1.0f - (p - 0.7f) / 0.26f, 0.03f) : 1.0f;
    f.iH = 1.0f / f.horizontalScale;
    f.iV = 1.0f / f.verticalScale;
    f.screenOn = s == onState || s == collapseState;
    f.matchState = processor->matchState.load();
    f.matchProgress = clamp01(processor->matchProgress.load(std::memory_order_relaxed));

    // By index, as the engine reads them: no id is looked up per frame.
    const auto raw = [this](int index) { return processor->raw(index); };
    f.echo = raw(param::echo);
    f.dlypp = raw(param::dlypp);
    f.width = raw(param::width);
    f.imager = raw(param::imager);
    f.division = (int)juce::jlimit(0L, 5L, std::lround(raw(param::dlydiv)));
    f.crossoverX = std::log(80.0f * std::pow(7.5f, raw(param::imgxov)) / 30.0f) / std::log(600.0f);
    f.echoDelayMs = processor->echoDelayMs.load(std::memory_order_relaxed);
    f.corr = juce::jlimit(-1.0f, 1.0f, processor->stereoCorrelation.load(std::memory_order_relaxed));
    {
        const auto& item = tweakItems[(size_t)juce::jlimit(0, numTweakItems - 1, tweakIndex)];
        const auto* tp = parameters->getParameter(param::idOf(item.parameter));
        f.tv = tp != nullptr ? tp->getValue() : 0.0f;
    }

    // 2. Layer signatures of the shown page.
    if (f.screenOn)
    {
        if (page == delayPage || page == stereoPage || page == imagerPage)
        {
            double key = 1000.0 * page + 7.0 * f.echo + 13.0 * f.dlypp + 17.0 * f.width + 23.0 * f.imager +
                         31.0 * f.division + 41.0 * f.crossoverX + 0.37 * std::trunc(0.05f * f.echoDelayMs) +
                         97.0 * fxDragControl;
            // The STEREO readout shows the correlation with two decimals, so the
            // layer follows it at that step and no finer.
            if (page == stereoPage)
                key += 0.29 * std::lround(100.0f * f.corr);
            if (std::abs(key - fxLayerKey) > 0.0001)
            {
                fxLayerKey = key;
                drawFxLayer();
            }
        }
        else if (page == tweakPage && std::abs(f.tv - tweakValue) > 0.004f)
        {
            drawTweakLayer();
        }
    }

    // 3. Display data.
    if (f.screenOn)
    {
        if (page == eqPage || page == imagerPage)
            updateGridLines();
        if (page == eqPage)
        {
            updateEqCurves();
            double key = (matchLines.isEmpty() ? 0.0 : 999.0) + 977.0 * eqDragNode + lowCutHz +
                         3.1 * highCutHz + 37.7 * nodeMenuBand + 17.3 * nodeMenuHover + 0.11 * nodeMenuX +
                         0.13 * nodeMenuY + 61.1 * editBoxBand + 13.9 * editBoxHover + 0.17 * editBoxX +
                         0.19 * editBoxY + 211.7 * matchLinesVersion;
            for (int b = 0; b < param::numBands; ++b)
            {
                const auto field = [&raw, b](param::BandField name)
                { return raw(param::bandIndex(b, name)); };
                const double type = juce::jlimit(0L, 3L, std::lround(field(param::bandType)));
                const double chan = juce::jlimit(0L, 2L, std::lround(field(param::bandChannel)));
                key += (11.0 + 13.0 * b) *
                       (field(param::bandFreq) + 0.7 * field(param::bandGain) + 0.3 * field(param::bandQ) +
                        (field(param::bandOn) > 0.5f ? 100.0 : 0.0) +
                        (field(param::bandDyn) > 0.5f ? 55.0 : 0.0) + 7.7 * type + 3.3 * chan);
            }
            if (std::abs(key - eqLayerKey) > 0.0001)
            {
                eqLayerKey = key;
                drawEqLayer();
            }
        }
        if (page == playPage || page == scopePage)
            updateScopeColumns();
    }
    if (f.screenOn && powerOn && ((page == scopePage && scopeMode == oscilloscopeView) || page == stereoPage))
        updatePersistence();
    else
        beamPrevValid = false;

    // 4. Pointer and PLAY dot.
    const float w = (float)getWidth(), h = (float)getHeight();
    f.pointerValid = f.screenOn && pointerX > -100.0f && w > 0.0f && h > 0.0f;
    if (f.pointerValid)
    {
        const float pu = 2.0f * pointerX / w - 1.0f, pv = 2.0f * pointerY / h - 1.0f;
        const float barrel = 0.9f + 0.1f * (pu * pu + pv * pv);
        f.pu = pu * barrel;
        f.pv = pv * barrel;
    }
    else
    {
        f.pu = f.pv = 0.0f;
    }
    f.aspect = h > 0.0f ? w / h : 1.42f;
    f.dotX = 2.0f * f.amount - 1.0f;
    f.dotY = 1.0f - 2.0f * f.rate;
    if (xyDragging && f.pointerValid)
    {
        f.dotX = f.pu * f.iH;
        f.dotY = f.pv * f.iV;
    }
    f.aA = 0.11f * animPhase;
    f.aB = 0.07f * animPhase;

    // 5. Composition, row by row.
    const auto& geo = tube();
    ScreenRow row;
    const Layer* layer = nullptr;
    bool overMode = false;
    Rgb base{4.0f, 6.0f, 8.0f};
    switch (page)
    {
    case setupPage:
        layer = &setupLayer;
        break;
    case tweakPage:
        layer = &tweakLayer;
        base = {5.0f, 9.0f, 7.0f};
        break;
    case scopePage:
        base = {4.0f, 4.0f, 6.0f};
        break;
    case eqPage:
    case delayPage:
    case stereoPage:
    case imagerPage:
        layer = page == eqPage ? &eqLayer : &fxLayer;
        overMode = true;
        break;
    default:
        break;
    }
    const float iH = f.iH, iV = f.iV;
    const float ls = 0.055f * f.lineWidth * f.lineWidth + 0.0012f;
    const float linePeak = 2.5f - 1.4f * f.lineWidth;
    const float br = f.brightness;

    for (int r = 0; r < H; ++r)
    {
        rowJitter[(size_t)r] = 0.8f * rowJitter[(size_t)r] + 0.004f * (random.nextFloat() - 0.5f);
        const float rollD = ((float)r - rollY) / 26.0f;
        const float roll = 0.05f * std::exp(-(rollD * rollD));
        const float jitter = rowJitter[(size_t)r];
        const float ny = geo.ny[(size_t)r];
        const int c0 = geo.first[(size_t)r], c1 = geo.end[(size_t)r];
        row.r = r;
        row.ny = ny;
        row.first = c0;
        row.end = c1;

        uint32_t* work = framePixels.data() + (size_t)(r * W);
        uint8_t* bright = brightnessMap.data() + (size_t)(r * W);
        std::fill(work, work + c0, 0u);
        std::fill(bright, bright + c0, (uint8_t)0);
        if (c1 < W)
        {
            std::fill(work + c1, work + W, 0u);
            std::fill(bright + c1, bright + W, (uint8_t)0);
        }
        if (c0 >= c1)
            continue;

        const size_t rowStart = (size_t)(r * W);
        const float* kb = geo.kb.data() + rowStart;
        const float* vignette = geo.vignette.data() + rowStart;
        float widest = 0.0f;
        for (int c = c0; c < c1; ++c)
        {
            const size_t i = (size_t)c;
            const float nx = geo.nx[i];
            row.nx[i] = nx;
            row.kb[i] = kb[c];
            const float U = (nx * kb[c] + jitter) * iH, V = (ny * kb[c]) * iV;
            row.U[i] = U;
            row.V[i] = V;
            row.xf[i] = (U + 1.0f) / 2.0f;
            row.T[i] = (V + 1.0f) / 2.0f;
            widest = std::max(widest, std::max(std::abs(U), std::abs(V)));
            bright[c] = (uint8_t)juce::jlimit(0, 255, (int)(255.0f * (vignette[c] + roll)));
        }

        const auto fill = [&row, c0, c1](Rgb colour)
        {
            std::fill(row.red.begin() + c0, row.red.begin() + c1, colour.r);
            std::fill(row.green.begin() + c0, row.green.begin() + c1, colour.g);
            std::fill(row.blue.begin() + c0, row.blue.begin() + c1, colour.b);
        };

        if (s == offState)
            fill({10.0f, 11.0f, 14.0f});
        else if (s == lineState)
        {
            for (int c = c0; c < c1; ++c)
            {
                const float v = ny * kb[c];
                const float e = 255.0f * std::min(std::exp(-(v * v) / ls) * linePeak, 1.0f);
                row.red[(size_t)c] = row.green[(size_t)c] = e;
                row.blue[(size_t)c] = std::min(1.03f * e, 255.0f);
            }
        }
        else if (s == flashState)
        {
            for (int c = c0; c < c1; ++c)
            {
                if (widest > 1.12f &&
                    (std::abs(row.U[(size_t)c]) > 1.12f || std::abs(row.V[(size_t)c]) > 1.12f))
                {
                    row.red[(size_t)c] = row.green[(size_t)c] = 3.0f;
                    row.blue[(size_t)c] = 5.0f;
                    continue;
                }
                const float T = row.T[(size_t)c];
                row.red[(size_t)c] = 43.0f - 21.0f * T;
                row.green[(size_t)c] = 58.0f - 26.0f * T;
                row.blue[(size_t)c] = 196.0f - 58.0f * T;
                uint32_t px;
                if (layerPixelAt(splashLayer, row.U[(size_t)c], row.V[(size_t)c], px) && (px >> 24) > 120u)
                {
                    row.red[(size_t)c] = 244.0f;
                    row.green[(size_t)c] = 245.0f;
                    row.blue[(size_t)c] = 248.0f;
                }
            }
        }
        else
        {
            if (page == setupPage)
            {
                for (int c = c0; c < c1; ++c)
                {
                    const float T = row.T[(size_t)c];
                    row.red[(size_t)c] = 38.0f - 20.0f * T;
                    row.green[(size_t)c] = 56.0f - 28.0f * T;
                    row.blue[(size_t)c] = 190.0f - 60.0f * T;
                }
            }
            else if (page != playPage)
                fill(base);

            switch (page)
            {
            case playPage:
                drawPlayPicture(row);
                break;
            case scopePage:
                drawScopePicture(row);
                break;
            case tweakPage:
                drawTweakPicture(row);
                break;
            case eqPage:
                drawEqPicture(row);
                break;
            case delayPage:
                drawDelayPicture(row);
                break;
            case stereoPage:
                drawStereoPicture(row);
                break;
            case imagerPage:
                drawImagerPicture(row);
                break;
            default:
                break;
            }

            const bool outerPixels = widest > 1.12f;
            for (int c = c0; c < c1; ++c)
            {
                const float U = row.U[(size_t)c], V = row.V[(size_t)c];
                if (outerPixels && (std::abs(U) > 1.12f || std::abs(V) > 1.12f))
                {
                    row.red[(size_t)c] = 3.0f;
                    row.green[(size_t)c] = 3.0f;
                    row.blue[(size_t)c] = 5.0f;
                    continue;
                }
                uint32_t px;
                if (layer == nullptr || !layerPixelAt(*layer, U, V, px))
                    continue;
                if (overMode)
                {
                    const float a = (float)(px >> 24) / 255.0f;
                    if (a > 0.06f)
                    {
                        row.red[(size_t)c] = channel(px, 16) + row.red[(size_t)c] * (1.0f - a);
                        row.green[(size_t)c] = channel(px, 8) + row.green[(size_t)c] * (1.0f - a);
                        row.blue[(size_t)c] = channel(px, 0) + row.blue[(size_t)c] * (1.0f - a);
                    }
                }
                else if ((px >> 24) > 120u)
                {
                    row.red[(size_t)c] = channel(px, 16);
                    row.green[(size_t)c] = channel(px, 8);
                    row.blue[(size_t)c] = channel(px, 0);
                }
            }

            if (s == onState || s == collapseState)
            {
                if (f.matchState != (int)MatchState::idle)
                    drawListenProgressOverlay(row);

                // The SCOPE page shows its messages where the PLAY page does, in
                // the same style; with none showing it has nothing to draw.
                const Layer* osdLayer =
                    page == playPage ? &playLayer
                                     : (page == scopePage && toastVisible ? &scopeMessageLayer : nullptr);
                if (osdLayer != nullptr)
                {
                    const float* osdX = geo.osdX.data() + rowStart;
                    const float* osdY = geo.osdY.data() + rowStart;
                    for (int c = c0; c < c1; ++c)
                    {
                        uint32_t px;
                        if (!layerPixelAt(*osdLayer, osdX[c] * iH, osdY[c] * iV, px))
                            continue;
                        const uint32_t a = px >> 24;
                        if (a <= 90u)
                            continue;
                        const bool light = 2u * ((px >> 8) & 0xffu) > (a & ~1u);
                        const Rgb text = light ? Rgb{246.0f, 246.0f, 250.0f} : Rgb{8.0f, 8.0f, 10.0f};
                        row.red[(size_t)c] += 0.94f * (text.r - row.red[(size_t)c]);
                        row.green[(size_t)c] += 0.94f * (text.g - row.green[(size_t)c]);
                        row.blue[(size_t)c] += 0.94f * (text.b - row.blue[(size_t)c]);
                    }
                }

                if (f.pointerValid)
                    drawPointerOverlay(row);
            }
        }

        const int16_t* alpha = geo.alpha.data() + rowStart;
        for (int c = c0; c < c1; ++c)
        {
            if (alpha[c] < 0)
            {
                work[c] = 0u;
                bright[c] = 0;
                continue;
            }
            work[c] = (uint32_t)alpha[c] << 24 | (uint32_t)toByte(row.red[(size_t)c] * br) << 16 |
                      (uint32_t)toByte(row.green[(size_t)c] * br) << 8 |
                      (uint32_t)toByte(row.blue[(size_t)c] * br);
        }
    }

    // 6. Glitches.
    if (s == flashState || s == onState)
    {
        if (random.nextFloat() < 0.045f * f.rate + 0.018f)
        {
            const int y0 = random.nextInt(H);
            const int n = random.nextInt(3) + 1;
            const int shift = random.nextInt(9) + 3;
            for (int y = y0; y < std::min(y0 + n, H); ++y)
                shiftRowRight(framePixels.data() + (size_t)(y * W), shift);
        }
        if (burstFrames <= 0 && random.nextFloat() < 0.009f * f.rate + 0.005f)
        {
            burstFrames = random.nextInt(5) + 2;
            burstRow = random.nextInt(192);
            burstHeight = random.nextInt(44) + 14;
            burstSeed = random.nextInt(1073741824);
            burstAmp = 8.0f + 30.0f * random.nextFloat();
        }
        if (burstFrames > 0)
        {
            const uint32_t k = (uint32_t)--burstFrames;
            const uint32_t seed = (uint32_t)burstSeed;
            for (int m = 0; m < burstHeight; ++m)
            {
                const int r = burstRow + m;
                if (r >= H)
                    break;
                const uint32_t hh = (uint32_t)(m / 6) * 374761393u ^ k * 668265263u ^ seed;
                const int shift = (int)((screenHashMix(hh) + 0.3f) * burstAmp) & ~3;
                if (shift <= 0)
                    continue;
                uint32_t* line = framePixels.data() + (size_t)(r * W);
                shiftRowRight(line, shift);
                for (int c = W - 1; c >= 6; --c)
                    line[c] = (line[c] & 0xffffff00u) | (line[c - 6] & 0xffu);
            }
            for (uint32_t j = 0; j <= (seed & 1u); ++j)
            {
                const uint32_t h0 = (seed & 0xFFFFu) * 668265263u ^ j * 374761393u;
                const float fa = screenHashMix(h0 ^ 0x71u), fb = screenHashMix(h0 ^ 0x93u);
                const int x0 = (int)(256.0f * fa) & ~7;
                const int y0 = juce::jlimit(0, 216, (burstRow - (int)(-60.0f * (fb - 0.3f))) & ~7);
                const int y1 = std::min(y0 + 16 + ((int)(24.0f * fa) & ~7), H);
                const int x1 = std::min(x0 + 48 + ((int)(72.0f * fb) & ~7), W);
                for (int by = y0; by + 8 <= y1; by += 8)
                    for (int bx = x0; bx + 8 <= x1; bx += 8)
                    {
                        uint32_t sr = 0, sg = 0, sb = 0;
                        for (int y = by; y < by + 8; ++y)
                            for (int x = bx; x < bx + 8; ++x)
                            {
                                const uint32_t px = framePixels[(size_t)(y * W + x)];
                                sr += (px >> 16) & 0xffu;
                                sg += (px >> 8) & 0xffu;
                                sb += px & 0xffu;
                            }
                        const uint32_t mean = (sr >> 6) << 16 | (sg >> 6) << 8 | (sb >> 6);
                        for (int y = by; y < by + 8; ++y)
                            for (int x = bx; x < bx + 8; ++x)
                            {
                                auto& px = framePixels[(size_t)(y * W + x)];
                                px = (px & 0xff000000u) | mean;
                            }
                    }
            }
        }
    }

    // 7. Copy through the tube's colour processing; 8. spill colours.
    std::array<uint32_t, 192 * 3> cellSum{};
    std::array<uint32_t, 192> cellCount{};
    uint32_t totalSum[3]{}, totalCount = 0;
    {
        // Grille gains by column (c mod 3) for red, green and blue.
        static const auto grille = []
        {
            std::array<std::array<float, W>, 3> gains{};
            for (int c = 0; c < W; ++c)
                for (int k = 0; k < 3; ++k)
                    gains[(size_t)k][(size_t)c] = c % 3 == k ? 1.06f : 0.962f;
            return gains;
        }();
        InlineRandom noise(random);
        juce::Image::BitmapData out(picture, juce::Image::BitmapData::writeOnly);
        for (int r = 0; r < H; ++r)
        {
            const uint32_t* work = framePixels.data() + (size_t)(r * W);
            const uint8_t* bright = brightnessMap.data() + (size_t)(r * W);
            auto* dest = reinterpret_cast<uint32_t*>(out.getLinePointer(r));
            const float rowGain = (r & 1) != 0 ? 0.87f : 1.02f;
            const bool sampledRow = (r & 7) == 0;
            for (int c = 0; c < W; ++c)
            {
                const uint32_t px = work[c];
                const uint32_t a = px >> 24;
                if (a == 0)
                {
                    dest[c] = 0u;
                    continue;
                }
                const float b = (float)bright[c] / 255.0f * rowGain;
                const uint32_t right = work[c + 1 < W ? c + 1 : W - 1], left = work[c > 0 ? c - 1 : 0];
                const float red = (channel(px, 16) + channel(right, 16)) / 2.0f;
                const float green = channel(px, 8);
                const float blue = (channel(px, 0) + channel(left, 0)) / 2.0f;
                const float n = 9.0f * (noise.nextFloat() - 0.5f);
                uint32_t R = (uint32_t)toByte(red * b * grille[0][(size_t)c] + n);
                uint32_t G = (uint32_t)toByte(green * b * grille[1][(size_t)c] + n);
                uint32_t B = (uint32_t)toByte(blue * b * grille[2][(size_t)c] + n);
                if (sampledRow && (c & 7) == 0)
                {
                    const int cell = std::min(12 * r / H, 11) * 16 + std::min(16 * c / W, 15);
                    cellSum[(size_t)cell * 3] += R;
                    cellSum[(size_t)cell * 3 + 1] += G;
                    cellSum[(size_t)cell * 3 + 2] += B;
                    ++cellCount[(size_t)cell];
                    totalSum[0] += R;
                    totalSum[1] += G;
                    totalSum[2] += B;
                    ++totalCount;
                }
                if (a < 255)
                {
                    R = R * a / 255;
                    G = G * a / 255;
                    B = B * a / 255;
                }
                dest[c] = a << 24 | R << 16 | G << 8 | B;
            }
        }
    }

    if (totalCount > 0)
        spillTint = juce::Colour((uint8_t)(totalSum[0] / totalCount), (uint8_t)(totalSum[1] / totalCount),
                                 (uint8_t)(totalSum[2] / totalCount));
    for (size_t i = 0; i < spillGrid.size(); ++i)
    {
        const uint32_t n = cellCount[i];
        spillGrid[i] = n > 0 ? juce::Colour((uint8_t)(cellSum[i * 3] / n), (uint8_t)(cellSum[i * 3 + 1] / n),
                                            (uint8_t)(cellSum[i * 3 + 2] / n))
                                   .getARGB()
                             : spillTint.getARGB();
    }
}
