/*
 * Turns measurements of a capture into effect settings, most of them held near the preset's
 * starting values, and then into a short text report. measureStereo supplies the figures that
 * steer width, imager, dlypp, hall and slam. applyMatchEffects also needs the finished equaliser
 * result, because the low cut, the filter and the asset rate come from it. matchResultLines reads
 * several values back from the writer, so it belongs after the writes.
 */
#include "match/MatchEffects.h"

#include "engine/ValueMappings.h"

#include <algorithm>
#include <cmath>

MatchStereoMeasures measureStereo(const MatchCapture& capture, int sampleCount)
{
    const float* left = capture.left.data();
    const float* right = capture.right.data();
    // One-pole coefficient for a 150 Hz corner, 942.48 being 2 pi times 150; lp then follows the
    // low part of the side.
    const float a = 1.0f - std::exp(-942.47784f / (float)matchSampleRate(capture.sampleRate));
    double sideSum = 0.0, midSum = 0.0, lowSum = 0.0, monoSum = 0.0, monoPeak = 0.0;
    float lp = 0.0f;
    for (int i = 0; i < sampleCount; ++i)
    {
        const float side = (left[i] - right[i]) * 0.5f;
        const float mid = (left[i] + right[i]) * 0.5f;
        sideSum += (double)side * side;
        midSum += (double)mid * mid;
        lp += a * (side - lp);
        lowSum += (double)lp * lp;
        const double m = ((double)left[i] + (double)right[i]) * 0.5;
        monoSum += m * m;
        monoPeak = std::max(monoPeak, std::abs(m));
    }
    MatchStereoMeasures s;
    // The small term keeps silence from dividing zero by zero, so a silent capture gives 0 here
    // and in lowSide.
    s.sideToMid = (float)std::sqrt(sideSum / (1e-12 + midSum));
    s.lowSide = (float)(lowSum / (1e-12 + sideSum));
    s.monoCrest = (float)(std::max(1e-9, monoPeak) / std::sqrt((1e-12 + monoSum) / sampleCount));
    s.sideEnergy = sideSum;
    return s;
}

float nearStart(float s, float c, float d) noexcept
{
    // The window is also cut to the normalised range: s = 0.1 with d = 0.2 allows 0 to 0.3, so c =
    // 0.5 comes back as 0.3.
    const float lo = std::max(s - d, 0.0f), hi = std::min(s + d, 1.0f);
    return c < lo ? lo : std::min(c, hi);
}

bool tempoIsKnown(const MatchFeatures& f) noexcept
{
    return f.tempoConfidence > 0.1f && f.tempo > 0.0f;
}

namespace
{

int delayDivision(const MatchFeatures& f)
{
    // The result indexes the divisions table in matchResultLines. Sparse onsets get long delays: a
    // rate of 1 gives 4, which is 1/4, and a rate of 6 or more gives 1, which is 1/16. Without a
    // tempo there is no beat to divide, hence 0 for FREE.
    if (!tempoIsKnown(f))
        return 0;
    if (f.onsetRate < 1.2f)
        return 4;
    if (f.onsetRate < 3.0f)
        return f.busy > 0.6f ? 3 : 2;
    if (f.onsetRate < 6.0f)
        return 2;
    return 1;
}

// A darker filter forces a lower asset rate; a character's own lower rate stays.
int assetEra(float lowPassHz, float startRate)
{
    // A 9000 Hz filter gives base 2 and a starting rate of 1/3 gives 1, so the result is 2. A
    // starting rate of 1 gives 3 whatever the filter.
    const int base = lowPassHz <= 7600.0f ? 3 : lowPassHz <= 9500.0f ? 2 : lowPassHz <= 12500.0f ? 1 : 0;
    return std::min(3, std::max(base, (int)std::lround(3.0f * startRate)));
}

float memcardBase(const StyleProfile& style)
{
    // The first match wins, so a style naming both DRUMS and BASS takes 0.42.
    if (style.nameHas("DRUMS"))
        return 0.42f;
    if (style.nameHas("BASS"))
        return 0.26f;
    if (style.nameHas("KEYS"))
        return 0.32f;
    if (style.nameHas("AIR"))
        return 0.2f;
    return 0.36f;
}

float hallAmount(const MatchFeatures& f, const StyleProfile& style, float sR, float s)
{
    // The start value s is a floor in every branch. A KEYS style with few onsets and sR = 0.4 gets
    // at least 0.24 - 0.04 = 0.2, and a wider capture a lower minimum.
    if ((style.nameHas("KEYS") || style.nameHas("AIR")) && f.onsetRate < 2.5f)
        return std::max(0.24f - 0.1f * sR, s);
    if (!style.nameHas("DRUMS") && f.busy < 0.4f)
        return std::max(0.14f, s);
    return s;
}

float slamAmount(const StyleProfile& style, float monoCrest, float s)
{
    // The crest is a plain factor: 5 is about 14 dB and 3.2 about 10 dB.
    if (monoCrest > 5.0f)
        return std::max(style.nameHas("DRUMS") ? 0.45f : 0.32f, s);
    if (monoCrest > 3.2f)
        return std::max(0.22f, s);
    return s;
}

int percent(float raw, float scale)
{
    return mapping::roundForReadout(raw * scale);
}
} // namespace

MatchEffectResult applyMatchEffects(const MatchFeatures& f, const StyleProfile& style,
                                    const MatchStartingValues& s, const MatchEqResult& eq,
                                    const MatchStereoMeasures& stereo, MatchParameterWriter& writer)
{
    const bool known = tempoIsKnown(f);
    const float sR = stereo.sideToMid;
    MatchEffectResult result;
    result.delayDivision = delayDivision(f);
    result.era = assetEra(eq.lowPassHz, s[param::srate]);

    // The narrower the capture, the higher the target: sR = 0.1 gives 0.6, sR = 0.5 gives 0.44.
    const float widthTarget = sR < 0.06f ? 0.68f : sR < 0.18f ? 0.6f : sR > 0.45f ? 0.44f : 0.52f;
    float imager = std::clamp(0.3f * (f.brightness - 0.5f) + 1.8f * stereo.lowSide, 0.0f, 0.85f);
    // With next to no side signal, lowSide is a ratio of two tiny energies, so its pull on the
    // imager is capped.
    if (sR < 0.03f)
        imager = std::min(0.25f, imager);
    // A fundamental of 55 Hz puts the crossover at 121 Hz; at 40 Hz or below the fixed 160 Hz
    // applies.
    const float crossoverHz =
        f.fundamental > 40.0f ? std::clamp(2.2f * f.fundamental, 100.0f, 400.0f) : 160.0f;
    // A known tempo pulls the rate halfway towards its target: 140 BPM maps to 0.5, so a start of
    // 0.3 ends at 0.4. Without one, only busy nudges it.
    const float rate =
        known ? nearStart(s[param::rate],
                          s[param::rate] +
                              0.5f * (std::clamp((f.tempo - 50.0f) / 180.0f, 0.18f, 0.8f) - s[param::rate]),
                          0.18f)
              : nearStart(s[param::rate], s[param::rate] + 0.2f * (f.busy - 0.5f), 0.15f);
    const float noise =
        f.noisy ? std::min(0.05f, s[param::noise])
                : nearStart(s[param::noise], s[param::noise] + 0.1f * (0.5f - f.brightness), 0.1f);
    const float echo = f.busy > 0.6f ? nearStart(s[param::echo], s[param::echo] - 0.1f, 0.12f)
                                     : nearStart(s[param::echo], s[param::echo] + 0.05f, 0.12f);

    // All values are worked out before the first write. dlydiv and srate are choice indices
    // divided by their highest index, 5 and 3, so these divisors go with the two tables in
    // matchResultLines.
    const std::pair<const char*, float> writes[] = {
        {"locut", eq.lowCut},
        {"filter", eq.filter},
        {"drive", nearStart(s[param::drive], s[param::drive] + 0.16f * (f.dynamics - 0.5f), 0.12f)},
        {"amount", nearStart(s[param::amount], s[param::amount] + 0.16f * (0.5f - f.busy), 0.12f)},
        {"rate", rate},
        {"noise", noise},
        {"crush", s[param::crush]},
        {"wear", nearStart(s[param::wear], s[param::wear] + 0.12f * (0.5f - f.busy), 0.1f)},
        {"mix", s[param::mix]},
        {"pitch", s[param::pitch]},
        {"reverse", s[param::reverse]},
        {"echo", echo},
        {"verb",
         nearStart(s[param::verb], s[param::verb] + 0.25f * (0.5f - f.busy) + 0.05f * f.dynamics, 0.15f)},
        {"width", nearStart(s[param::width], widthTarget, 0.22f)},
        {"imager", nearStart(s[param::imager], imager, 0.3f)},
        {"imgxov", mapping::imagerCrossoverToNormalised(crossoverHz)},
        {"dlypp", known ? std::min(0.85f, std::max(0.25f + 0.7f * sR, s[param::dlypp])) : s[param::dlypp]},
        {"dlydiv", (float)result.delayDivision / 5.0f},
        {"srate", (float)result.era / 3.0f},
        {"adpcm", std::max(s[param::adpcm],
                           std::clamp(memcardBase(style) + 0.12f * (f.brightness - 0.5f), 0.0f, 0.75f))},
        {"hall", std::clamp(hallAmount(f, style, sR, s[param::hall]), 0.0f, 0.6f)},
        {"slam", std::clamp(slamAmount(style, stereo.monoCrest, s[param::slam]), 0.0f, 0.7f)},
        {"nspu", result.era > 0 ? 1.0f : s[param::nspu]},
        {"tvset", s[param::tvset]},
        {"skip", s[param::skip]},
    };
    for (const auto& [id, value] : writes)
        writer.setNormalised(id, value);
    return result;
}

juce::StringArray matchResultLines(const MatchFeatures& f, const StyleProfile& style,
                                   const MatchStartingValues& start, const MatchEqResult& eq,
                                   const MatchEffectResult& effects, const MatchParameterWriter& writer)
{
    // Indexed by delayDivision and era, so the order of the entries has to agree with the numbers
    // those helpers return.
    static const char* const divisions[] = {"FREE", "1/16", "1/8", "1/8D", "1/4", "1/2"};
    static const char* const eras[] = {"OFF", "32K", "24K", "22K"};

    juce::StringArray lines;
    lines.add("AI MATCH DONE");
    if (start.presetName.isNotEmpty())
        lines.add("STYLE " + start.presetName.toUpperCase());
    lines.add("TARGET " + juce::String(style.name) + " " + juce::String(eq.lowPassHz / 1000.0f, 1) + "K");
    lines.add("ROOT " + f.rootName + "   BPM " +
              (tempoIsKnown(f) ? juce::String(mapping::roundForReadout(f.tempo)) : juce::String("--")));
    lines.add(juce::String(eq.bandsUsed()) + " EQ MOVES + FX SET");

    juce::String delayAndWidth;
    if (effects.delayDivision > 0)
        delayAndWidth << "DLY " << divisions[effects.delayDivision] << "   ";
    // The scale of 200 makes a normalised width of 0.5 read as 100%.
    delayAndWidth << "WIDTH " << percent(writer.rawValue("width"), 200.0f) << "%";
    lines.add(delayAndWidth);

    juce::String character;
    character << "ERA " << eras[effects.era] << "  MC " << percent(writer.rawValue("adpcm"), 100.0f);
    // The test is on the rounded figure, so an amount that would read as 0 is left out.
    if (const int hall = percent(writer.rawValue("hall"), 100.0f); hall > 0)
        character << "  HALL " << hall;
    if (const int slam = percent(writer.rawValue("slam"), 100.0f); slam > 0)
        character << "  SLAM " << slam;
    lines.add(character);
    lines.add("CLICK TO CLOSE");
    return lines;
}
