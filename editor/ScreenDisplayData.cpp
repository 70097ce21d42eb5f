/*
 * Turns the processor's parameters and scope rings into the arrays behind the screen's pages,
 * without painting anything. Frequencies become fractions of a logarithmic 30 Hz to 18 kHz axis,
 * and gains become heights where negative is up. updateEqCurves also places the EQ nodes, which
 * findEqNodeAt uses for its hit test. updatePersistence scales its beam by the scopeLevel that
 * updateScopeColumns smooths, and carries both the fading picture and the last beam position from
 * one call to the next.
 */
#include "editor/VekScreen.h"

#include "engine/ValueMappings.h"
#include "engine/VekAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t columns = VekScreen::pictureWidth;
constexpr int innerColumnEnd = VekScreen::pictureWidth - 1, innerRowEnd = VekScreen::pictureHeight - 1;
constexpr float zeroDbV = -0.08f; // where 0 dB lies on the gain axis
constexpr float aspect = 1.458f;

float axisFraction(float hz)
{
    // 30 Hz gives 0, 1 kHz about 0.548 and 18 kHz gives 1. hz must be above zero.
    return std::log(hz / 30.0f) / std::log(600.0f);
}

float gainToV(float db)
{
    // +12 dB lands at -0.68 and -12 dB at 0.52. bandGainNormalisedAt in the EQ editing code is the
    // inverse, so the scale and the zero line must change in both.
    return -0.05f * db + zeroDbV;
}

// The stereo rings keep one output sample in two: about 38 ms of output
// plus 64 ring samples per frame, so that the trace joins up from frame to frame.
uint32_t beamSampleCount(double rate)
{
    // 48 kHz gives 923 + 64 = 987 samples. The cap of 1920 takes effect a little above 96 kHz.
    return (uint32_t)std::min(64 + (int)(mapping::preparedRateOr48k(rate) / 52.0), 1920);
}

// The numbers are the raw values of the band type parameter, which typeOf rounds to, so they must
// keep this order.
enum BandType : int
{
    bell = 0,
    lowShelf = 1,
    highShelf = 2,
    notch = 3
};
} // namespace

void VekScreen::updateGridLines()
{
    constexpr float majorHz[3]{100.0f, 1000.0f, 10000.0f};
    constexpr float minorHz[5]{50.0f, 200.0f, 500.0f, 2000.0f, 5000.0f};
    for (size_t i = 0; i < gridMajor.size(); ++i)
        gridMajor[i] = axisFraction(majorHz[i]);
    for (size_t i = 0; i < gridMinor.size(); ++i)
        gridMinor[i] = axisFraction(minorHz[i]);
}

void VekScreen::updateEqCurves()
{
    const auto& p = *processor;
    const auto raw = [&p](int band, param::BandField field) { return p.raw(param::bandIndex(band, field)); };
    // std::clamp passes a NaN through and rounding one gives an unspecified number, so the second
    // clamp keeps the result a valid type.
    const auto typeOf = [&raw](int band)
    { return std::clamp((int)std::lroundf(std::clamp(raw(band, param::bandType), 0.0f, 3.0f)), 0, 3); };

    const float locut = p.raw(param::locut);
    // The square gives finer control at the low end: 0 is 30 Hz, 0.5 is 155 Hz and 1 is 530 Hz.
    lowCutHz = 30.0f + 500.0f * locut * locut;
    highCutHz = 170.0f * std::pow(62.0f, p.raw(param::filter));

    struct Band
    {
        float centreHz, k, gainSet, gainLive;
        int type;
    };
    Band bands[param::numBands];
    // Bands that are on are packed to the front, so the column loop below visits no others.
    int numOn = 0;
    for (int b = 0; b < param::numBands; ++b)
    {
        if (!(raw(b, param::bandOn) > 0.5f))
            continue;
        // The channel setting does not enter the curves; a spectral band shows its live gain.
        const float g = raw(b, param::bandGain);
        const bool dynamic = raw(b, param::bandDyn) > 0.5f;
        bands[numOn++] = {30.0f * std::pow(600.0f, raw(b, param::bandFreq)),
                          5.2f * raw(b, param::bandQ) + 0.9f, g,
                          dynamic ? p.liveBandGainDb[b].load(std::memory_order_relaxed) : g, typeOf(b)};
    }

    for (size_t c = 0; c < columns; ++c)
    {
        // The last column, 351, falls exactly on 18 kHz.
        const float hz = 30.0f * std::pow(600.0f, (float)c / 351.0f);
        float sumLive = 0.0f, sumSet = 0.0f;
        for (int i = 0; i < numOn; ++i)
        {
            const Band& band = bands[i];
            // Distance from the band's centre in octaves, negative below it.
            const float L = std::log2(hz / band.centreHz);
            if (band.type == notch)
            {
                // A notch ignores the band's gain: it takes off 26 dB at its centre and narrows as
                // k grows.
                const float depth = 26.0f / (2.4f * L * L * band.k * band.k + 1.0f);
                sumLive -= depth;
                sumSet -= depth;
                continue;
            }
            // The share of the band's gain that applies in this column. A bell with Q 0.45 has k =
            // 3.24, so one octave from its centre w is about 0.087. A shelf has 0.5 at its centre
            // and nears 1 on its own side.
            float w = 0.0f;
            if (band.type == bell)
                w = 1.0f / (L * L * band.k * band.k + 1.0f);
            else if (band.type == lowShelf)
                w = 1.0f / (std::exp((0.6f * band.k + 1.0f) * L) + 1.0f);
            else
                w = 1.0f / (std::exp(-(0.6f * band.k + 1.0f) * L) + 1.0f);
            sumLive += w * band.gainLive;
            sumSet += w * band.gainSet;
        }
        // The limit lies just past the screen's -1..1, so a curve that runs off the picture does
        // not stop visibly at its edge.
        curveLive[c] = std::clamp(gainToV(sumLive), -1.05f, 1.05f);
        curveSet[c] = std::clamp(gainToV(sumSet), -1.05f, 1.05f);
    }

    // Nodes 0 and 9 are the low and high cut; band b takes node b + 1.
    eqNodeU[0] = axisFraction(lowCutHz);
    eqNodeU[9] = axisFraction(highCutHz);
    eqNodeV[0] = eqNodeV[9] = zeroDbV;
    eqNodeShown[0] = eqNodeShown[9] = true;
    eqNodeDynamic[0] = eqNodeDynamic[9] = false;
    for (int b = 0; b < param::numBands; ++b)
    {
        const auto node = (size_t)(b + 1);
        const float f = raw(b, param::bandFreq);
        eqNodeU[node] = f;
        // A node rides on the set curve; a notch sits on the 0 dB line, its depth is fixed.
        const auto column = (size_t)std::clamp(std::roundf(351.0f * f), 0.0f, 351.0f);
        // Reads curveSet, so the column loop must have run first. Using the set curve keeps a node
        // still while a spectral band's live gain moves.
        eqNodeV[node] = typeOf(b) == notch ? zeroDbV : curveSet[column];
        eqNodeShown[node] = raw(b, param::bandOn) > 0.5f;
        eqNodeDynamic[node] = raw(b, param::bandDyn) > 0.5f;
    }
}

void VekScreen::updateScopeColumns()
{
    const auto& p = *processor;
    // The 1056 newest mono samples, three per column, oldest at the left.
    const uint32_t start = p.scopeMonoWriteCount.load(std::memory_order_relaxed) - 3u * (uint32_t)columns;
    float loudest = 0.0f;
    for (size_t c = 0; c < columns; ++c)
    {
        const uint32_t at = start + 3u * (uint32_t)c;
        const float s0 = p.scopeMonoRing.at(at), s1 = p.scopeMonoRing.at(at + 1u),
                    s2 = p.scopeMonoRing.at(at + 2u);
        const float pk = std::max({std::abs(s0), std::abs(s1), std::abs(s2)});
        loudest = std::max(loudest, pk);
        // The envelope is full from a peak of 0.8, while the trace shows only the newest of the
        // three samples.
        scopeEnvelope[c] = 0.86f * std::min(1.25f * pk, 1.0f);
        scopeTrace[c] = std::clamp(1.5f * s2, -1.0f, 1.0f);
    }
    // Each call covers 40 % of the way to the target: from 0 towards 1 it goes 0.4, then 0.64.
    scopeLevel += (std::min(1.3f * loudest, 1.0f) - scopeLevel) * 0.4f;
}

void VekScreen::updatePersistence()
{
    const bool vectorTrace = page == stereoPage;
    if (persistence.empty())
        persistence.assign((size_t)picturePixels, 0.0f);
    // Fading comes before the new beam is added, so fresh light starts at full strength. After ten
    // calls about 11 % of a cell is left.
    for (auto& cell : persistence)
        cell *= 0.8f;

    const auto& p = *processor;
    const uint32_t n = beamSampleCount(p.getSampleRate());
    const uint32_t first = p.scopeStereoWriteCount.load(std::memory_order_relaxed) - n;

    // The tiny start value makes silence count as mono, since 0.04 * sum is then still above a
    // difference of 0.
    float sum = 0.000001f, difference = 0.0f;
    for (uint32_t k = 0; k < n; k += 4)
    {
        const float l = p.scopeLeftRing.at(first + k), r = p.scopeRightRing.at(first + k);
        sum += std::abs(l) + std::abs(r);
        difference += std::abs(l - r);
    }
    // A mono signal would draw a diagonal line: it is drawn against itself
    // 90 ring samples earlier, which makes a figure.
    const bool mono = 0.04f * sum > difference;
    const float gain = 1.35f * (0.95f + 0.55f * scopeLevel);

    for (uint32_t k = 0; k < n; ++k)
    {
        const uint32_t i = first + k;
        const float l = p.scopeLeftRing.at(i);
        const float r = mono ? p.scopeLeftRing.at(i - 90u) : p.scopeRightRing.at(i);
        float x, y;
        if (vectorTrace)
        {
            // Turns the figure by 45 degrees: the difference of the channels goes across and their
            // sum goes up.
            x = std::clamp(0.75f * 0.7071f * gain * (l - r), -0.49999997f, 0.49999997f);
            y = std::clamp(-0.75f * 0.7071f * gain * (l + r), -0.49999997f, 0.49999997f) + 0.02f;
        }
        else
        {
            x = std::clamp(gain * l, -1.38f, 1.38f);
            y = std::clamp(-gain * r, -0.92f, 0.92f);
        }
        // Maps the screen's width and height to cells 0..351 and 0..247; x is divided by the
        // aspect so that both axes keep the same scale.
        const float px = (x / aspect + 1.0f) * 175.5f;
        const float py = (y + 1.0f) * 123.5f;
        // A non-finite sample breaks the line, and the next finite one only sets a new starting
        // point. Without this the casts to int below would be undefined.
        if (!std::isfinite(px) || !std::isfinite(py))
        {
            beamPrevValid = false;
            continue;
        }
        if (beamPrevValid)
        {
            // Fast movements leave less light per cell; long jumps take at most 72 dots.
            const float dx = px - beamPrevX, dy = py - beamPrevY;
            const float length = std::sqrt(dx * dx + dy * dy);
            const int steps = std::min((int)length + 1, 72);
            // A beam at rest gives the capped 0.8 per dot, a step of 10 cells about 0.2.
            const float energy = std::min(2.4f / (length + 2.2f), 0.8f);
            for (int j = 1; j <= steps; ++j)
            {
                const int qx = (int)(beamPrevX + dx * (float)j / (float)steps);
                const int qy = (int)(beamPrevY + dy * (float)j / (float)steps);
                // Leaves the outermost cells dark and also keeps the index inside the picture.
                if (qx >= 1 && qx < innerColumnEnd && qy >= 1 && qy < innerRowEnd)
                {
                    auto& cell = persistence[(size_t)(qy * pictureWidth + qx)];
                    cell = std::min(cell + energy, 2.6f);
                }
            }
        }
        beamPrevX = px;
        beamPrevY = py;
        beamPrevValid = true;
    }
}
