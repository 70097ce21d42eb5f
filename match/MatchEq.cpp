/*
 * Fits an equaliser to a capture by comparing its band levels with a style's target curve.
 * applyMatchEq first settles the low cut and the low-pass filter, then works out the deviation
 * that remains with that filter in place. Bands are spent in a fixed order: shelves, cuts at
 * narrow peaks, then broad bells on what is left. BandFill writes each band to the parameters and
 * records it in result.moves, and that record is what the later steps use to predict the remaining
 * error.
 */
#include "match/MatchEq.h"
#include "engine/ParameterChoices.h"

#include "engine/ValueMappings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int bands = MatchFeatures::bandCount;
constexpr int lastBin = MatchFeatures::binCount - 1;
using BandValues = std::array<float, bands>;

juce::String bandId(int band, const char* suffix)
{
    return "eq" + juce::String(band) + suffix;
}

// An unsigned distance, so the order of the arguments does not matter; 100 and 200 Hz are 1 apart
// either way.
float octaves(float a, float b)
{
    return std::abs(std::log2(a / b));
}

// Mean of value(b) over the bands that qualify; nothing when none does.
template<typename Qualifies, typename Value>
std::optional<float> bandMean(Qualifies&& qualifies, Value&& value)
{
    double sum = 0.0;
    int count = 0;
    for (int b = 0; b < bands; ++b)
        if (qualifies(b))
        {
            sum += value(b);
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    return (float)(sum / count);
}

// The level offset between what was measured and the target, from the loud
// bands of a middle range, else from every band that is not near silence.
float targetOffset(const MatchFeatures& f, float upperHz, const BandValues& excess, float fallback)
{
    const float loud = f.maxMeanLevel - 40.0f, audible = f.maxMeanLevel - 32.0f;
    const auto value = [&](int b) { return excess[(size_t)b]; };
    // The upper limit keeps bands the low-pass will pull down from dragging the offset with them.
    // The second call in applyMatchEq passes the first offset as fallback.
    if (auto mid = bandMean(
            [&](int b)
            {
                const float c = f.bandCentreHz[(size_t)b];
                return c > 100.0f && c < upperHz && f.meanLevel[(size_t)b] > loud;
            },
            value))
        return *mid;
    if (auto all = bandMean([&](int b) { return f.meanLevel[(size_t)b] > audible; }, value))
        return *all;
    return fallback;
}

float lowPassResponseDb(float centre, float lowPassHz)
{
    // x is the squared frequency ratio, and each q adds one second-order low-pass in dB. At the
    // cutoff x = 1 and the five together give about -9 dB; an octave above, x = 4 and they give
    // about -61 dB.
    const float x = (centre / lowPassHz) * (centre / lowPassHz);
    float sum = 0.0f;
    for (float q : {0.51f, 0.56f, 0.71f, 1.1f, 1.6f})
        sum += 10.0f * std::log10(x / (q * q) + (1.0f - x) * (1.0f - x));
    return -sum;
}

bool nearFundamental(float hz, float f0)
{
    // For f0 = 100 Hz this covers roughly 82 to 122 Hz and 174 to 230 Hz. With f0 = 0 the distance
    // is infinite, so nothing counts as near.
    return octaves(hz, f0) < 0.29f || octaves(hz, 2.0f * f0) < 0.2f;
}

bool nearHarmonic(float hz, float f0)
{
    // The windows narrow from the third harmonic on because harmonics lie closer together in
    // octaves. At f0 = 100 Hz the fifth ends near 547 Hz and the sixth begins near 548 Hz, so
    // wider ones would overlap.
    for (int h = 1; h <= 6; ++h)
        if (octaves(hz, (float)h * f0) < (h <= 2 ? 0.25f : 0.13f))
            return true;
    return false;
}

} // namespace

void sortPeaksByProminence(std::vector<MatchPeak>& peaks)
{
    // The stable sort keeps equally prominent peaks in the order they were found, that is by
    // rising frequency.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const MatchPeak& a, const MatchPeak& b) { return a.prominence > b.prominence; });
}

std::vector<MatchPeak> findMatchPeaks(const MatchFeatures& f, float lowPassHz)
{
    std::array<float, MatchFeatures::binCount> spectrum{};
    float maxSpectrum = -120.0f;
    // Dividing by frameCount makes the levels independent of the capture's length; it has to be
    // above zero.
    const double scale = 4.0 / ((double)f.frameCount * MatchFeatures::transformLength);
    for (int k = 1; k <= lastBin; ++k)
    {
        // The added 1e-9 holds an empty bin at -180 dB instead of minus infinity. As maxSpectrum
        // starts at -120, a silent spectrum falls under the 45 dB test below and yields no peaks.
        spectrum[(size_t)k] = 20.0f * std::log10((float)(f.magnitudeSum[(size_t)k] * scale) + 1e-9f);
        maxSpectrum = std::max(maxSpectrum, spectrum[(size_t)k]);
    }
    const float* s = spectrum.data();

    std::vector<MatchPeak> peaks;
    // Starting at bin 2 or higher leaves a lower neighbour to compare with, and the upper limit
    // stays clear of what the low-pass removes.
    const int first = std::max(2, (int)(80.0 / f.binHz));
    const int last = std::min(lastBin - 1, (int)(std::min(0.9f * lowPassHz, 8000.0f) / f.binHz));
    for (int k = first; k <= last; ++k)
    {
        if (s[k] < maxSpectrum - 45.0f)
            continue;
        // Prominence is the height over the mean of the surrounding octave, half an octave to each
        // side. Bin 100 is compared with bins 70 to 141, itself included.
        const int lo = std::max(1, (int)(0.7071 * k)), hi = std::min(lastBin, (int)(1.4142 * k));
        double around = 0.0;
        for (int j = lo; j <= hi; ++j)
            around += s[j];
        const float prominence = s[k] - (float)(around / (hi - lo + 1));
        if (prominence < 5.5f)
            continue;
        // The bin must also be the highest within about three per cent to either side; a tie still
        // passes.
        bool highest = true;
        for (int j = std::max(1, (int)(0.971 * k)); j <= std::min(lastBin, (int)(1.03 * k)) && highest; ++j)
            highest = s[j] <= s[k];
        if (!highest)
            continue;

        // The edges are where the level falls 3 dB below the peak, and Q is frequency over that
        // width: a 1000 Hz peak ten bins of 10 Hz wide gets 10. The clamp keeps a one-bin peak
        // from asking for an extreme Q.
        const float threshold = s[k] - 3.0f;
        int kl = k, kr = k;
        while (kl > 1 && s[kl - 1] > threshold)
            --kl;
        while (kr < lastBin && s[kr + 1] > threshold)
            ++kr;
        const float hz = (float)(k * f.binHz);
        const float q = std::clamp(hz / (float)std::max(1.0, (kr - kl + 1) * f.binHz), 0.7f, 14.0f);
        // Picks the last band whose centre lies below the peak, or band 0 if none does. The last
        // band is the default when no later centre reaches the peak.
        int band = bands - 1;
        for (int b = 0; b < bands - 1; ++b)
            if (f.bandCentreHz[(size_t)b + 1] >= hz)
            {
                band = b;
                break;
            }
        peaks.push_back({hz, prominence, q, f.balance[(size_t)band], f.presence[(size_t)band]});
        k = kr + 1; // the scan resumes two bins past the right edge
    }

    sortPeaksByProminence(peaks);
    // The list is sorted strongest first, so each peak kept removes the weaker ones within a third
    // of an octave of it, and the survivors stay sorted.
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        const float keep = peaks[i].frequency;
        peaks.erase(std::remove_if(peaks.begin() + (long)i + 1, peaks.end(),
                                   [keep](const MatchPeak& p)
                                   { return octaves(p.frequency, keep) < 0.333f; }),
                    peaks.end());
    }
    return peaks;
}

namespace
{
// One pass over the eight bands, filled from band 1 upwards.
class BandFill
{
public:
    // Both arguments are held by reference and must outlive this object. The move list is
    // result.moves, so every band placed here shows up there at once.
    BandFill(MatchParameterWriter& w, std::vector<MatchEqMove>& moveList) : writer(w), moves(moveList) {}

    // Every band off, BELL, STEREO, 0 dB, not spectral; frequencies and Qs stay.
    void reset()
    {
        for (int n = 1; n <= param::numBands; ++n)
        {
            set(n, "on", 0.0f);
            set(n, "t", 0.0f);
            set(n, "ch", 0.0f);
            set(n, "g", 0.5f);
            set(n, "dyn", 0.0f);
        }
    }

    // One past param::numBands means all bands are taken. The placing methods do not check this,
    // so the caller has to.
    int nextBand() const noexcept { return next; }

    void shelf(int kind, float hz, float gainDb)
    {
        set(next, "on", 1.0f);
        set(next, "t", kind == MatchEqMove::lowShelf ? 1.0f / 3.0f : 2.0f / 3.0f);
        set(next, "f", mapping::bandFrequencyToNormalised(hz));
        set(next, "q", 0.4f);
        writer.setGainDb(bandId(next, "g"), gainDb);
        // Moves hold Q as the normalised value, not the real one; the width formula in
        // residualAfter relies on that.
        moves.push_back({hz, gainDb, 0.4f, kind});
        ++next;
    }

    void peakBell(const MatchPeak& peak)
    {
        // Peaks are only ever cut. A prominence of 10 dB gives -6 dB, and the 7.5 dB limit is
        // reached at 12.5.
        const float g = -std::clamp(0.6f * peak.prominence, 1.5f, 7.5f);
        const bool spectral = peak.presence < 0.45f && peak.prominence > 7.0f;
        const int channel = peak.balance > 5.0f ? 1 : (peak.balance < -5.0f ? 2 : 0);
        const float qn = mapping::bandQToNormalised(peak.q);
        set(next, "on", 1.0f);
        set(next, "f", mapping::bandFrequencyToNormalised(peak.frequency));
        set(next, "q", qn);
        writer.setGainDb(bandId(next, "g"), g);
        set(next, "dyn", spectral ? 1.0f : 0.0f);
        set(next, "ch", (float)channel * 0.5f);
        // A spectral band cuts only while the peak sounds.
        moves.push_back({peak.frequency, spectral ? g * peak.presence : g, qn, MatchEqMove::bell});
        ++next;
    }

    void broadBell(float hz, float q, float gainDb)
    {
        const float qn = mapping::bandQToNormalised(q);
        set(next, "on", 1.0f);
        set(next, "f", mapping::bandFrequencyToNormalised(hz));
        set(next, "q", qn);
        writer.setGainDb(bandId(next, "g"), gainDb);
        moves.push_back({hz, gainDb, qn, MatchEqMove::bell});
        ++next;
    }

private:
    void set(int band, const char* suffix, float normalised)
    {
        writer.setNormalised(bandId(band, suffix), normalised);
    }

    MatchParameterWriter& writer;
    std::vector<MatchEqMove>& moves;
    int next = 1;
};

float meanOverRange(const MatchFeatures& f, const BandValues& values, float fromHz, float toHz)
{
    // An empty range gives 0, which reads as no deviation and so places no shelf.
    return bandMean(
               [&](int k)
               {
                   const float centre = f.bandCentreHz[(size_t)k];
                   return centre >= fromHz && centre <= toHz;
               },
               [&](int k) { return values[(size_t)k]; })
        .value_or(0.0f);
}

// The low cut only ever rises; the filter moves at most 0.3 from where the
// character had it.
void chooseLowCutAndFilter(MatchEqResult& result, const StyleProfile& style, const MatchStartingValues& start,
                           float lowExcess)
{
    const float hp = style.highPassHz;
    // a is the ceiling, from 1.6 times the style's high-pass; b, further down, is the floor, from
    // the high-pass itself. For 60 Hz they are about 0.363 and 0.245. A low excess of 4 dB asks
    // for c = 0.52, which the ceiling brings back to 0.363.
    const float a = std::min(std::sqrt(std::max((std::max(1.6f * hp, 45.0f) - 30.0f) / 500.0f, 0.0f)), 0.62f);
    float c = 0.3f;
    if (lowExcess > 2.0f)
    {
        const float v = 0.38f + 0.035f * lowExcess;
        c = v < 0.3f ? 0.3f : std::min(v, 0.62f);
    }
    const float b = std::min(std::sqrt(std::max((hp - 30.0f) / 500.0f, 0.0f)), 0.55f);
    result.lowCut = std::max(start[param::locut], std::max(b, std::min(c, a)));

    const float x = mapping::filterToNormalised(style.lowPassHz);
    const float sFilter = start[param::filter];
    const float lo = std::max(sFilter - 0.3f, 0.0f);
    result.filter = x < lo ? lo : std::min({sFilter + 0.3f, 1.0f, x});
    // The Hz figures are derived from the final control values, so the later steps work with what
    // the controls will really do.
    result.lowCutHz = mapping::lowCutHz(result.lowCut);
    result.lowPassHz = mapping::filterHz(result.filter);
}

// What is left after the moves, as the bands would hear them.
BandValues residualAfter(const MatchFeatures& f, const BandValues& deviation,
                         const std::vector<MatchEqMove>& moves)
{
    BandValues residual = deviation;
    for (int k = 0; k < bands; ++k)
        for (const auto& move : moves)
        {
            const float l = std::log2(f.bandCentreHz[(size_t)k] / move.frequency);
            const float w = 5.2f * move.q + 0.9f;
            // A bell has full gain at its centre and half of it 1/w octaves away. The shelves have
            // half their gain at the corner: with q = 0.4 a low shelf keeps about 94% an octave
            // below and 6% an octave above, and the high shelf mirrors that.
            float shape = (l * w) * (l * w);
            if (move.kind == MatchEqMove::lowShelf)
                shape = std::exp((0.6f * w + 1.0f) * l);
            else if (move.kind == MatchEqMove::highShelf)
                shape = std::exp(-(0.6f * w + 1.0f) * l);
            residual[(size_t)k] += move.gainDb / (1.0f + shape);
        }
    return residual;
}

// Broad bells for the largest regions of residual, until the bands run out
// or nothing above 1.2 dB is left. Every pass uses a band or clears a region.
void fillBroadBells(BandFill& fill, BandValues& residual, const MatchFeatures& f, const StyleProfile& style,
                    const MatchEqResult& result)
{
    const float top = std::min(result.lowPassHz, 9000.0f);
    while (fill.nextBand() <= param::numBands)
    {
        int peakBand = -1;
        float largest = 1.2f;
        // The outermost bands cannot be the peak of a region, but a region may still grow into
        // them.
        for (int k = 1; k <= bands - 2; ++k)
        {
            const float centre = f.bandCentreHz[(size_t)k];
            if (centre >= 60.0f && centre <= top && std::abs(residual[(size_t)k]) > largest)
            {
                largest = std::abs(residual[(size_t)k]);
                peakBand = k;
            }
        }
        if (peakBand < 0)
            return;

        const float e = residual[(size_t)peakBand];
        // A neighbour joins if it errs in the same direction by more than 35% of the peak, so one
        // bell never spans both a boost and a cut.
        const auto joins = [&](int k)
        { return residual[(size_t)k] * e > 0.0f && std::abs(residual[(size_t)k]) > 0.35f * std::abs(e); };
        int from = peakBand, to = peakBand;
        while (from > 0 && joins(from - 1))
            --from;
        while (to < bands - 1 && joins(to + 1))
            ++to;

        double weight = 0.0, weightedLog = 0.0, sum = 0.0;
        for (int k = from; k <= to; ++k)
        {
            const float r = residual[(size_t)k];
            weight += std::abs(r);
            weightedLog += std::abs(r) * std::log(f.bandCentreHz[(size_t)k]);
            sum += r;
        }
        const int count = to - from + 1;
        // The centre is the mean of the log frequencies weighted by error: equal errors at 200 and
        // 800 Hz put it at 400 Hz.
        const float hz = (float)std::exp(weightedLog / std::max(weight, 1e-9));
        // Wider regions get a lower Q: five bands give 1.35 / 0.92, about 1.47, while one or two
        // bands both give about 3.65.
        const float q = std::clamp(1.35f / std::max(0.184f * (float)count, 0.37f), 0.55f, 6.0f);
        // The bell undoes 90% of the mean error, so an average of +4 dB becomes -3.6 dB, within
        // the style's limits.
        float g = std::clamp(-0.9f * (float)(sum / count), style.maxCutDb, style.maxBoostDb);

        bool reject = std::any_of(result.moves.begin(), result.moves.end(),
                                  [hz](const MatchEqMove& m) {
                                      return m.kind == MatchEqMove::bell && octaves(hz, m.frequency) < 0.33f;
                                  });
        // Near the fundamental or its octave a broad cut is held to 2 dB.
        if (g < 0.0f && nearFundamental(hz, f.fundamental))
            g = std::max(g, -2.0f);
        // A boost close to the low cut would work against it, and a change under 1 dB is not worth
        // a band.
        reject = reject || (g > 0.0f && hz < 1.2f * result.lowCutHz) || std::abs(g) < 1.0f;
        if (reject)
        {
            // Clearing the region keeps the next pass from choosing it again; without this the
            // loop would not end.
            for (int k = from; k <= to; ++k)
                residual[(size_t)k] = 0.0f;
            continue;
        }

        fill.broadBell(hz, q, g);
        // broadBell has just appended to result.moves through the shared reference, so back() is
        // this bell. Its curve is added to all bands, as in residualAfter, before the next region
        // is sought.
        const float width = 5.2f * result.moves.back().q + 0.9f;
        for (int k = 0; k < bands; ++k)
        {
            const float l = std::log2(f.bandCentreHz[(size_t)k] / hz) * width;
            residual[(size_t)k] += g / (1.0f + l * l);
        }
    }
}
} // namespace

MatchEqResult applyMatchEq(const MatchFeatures& f, const StyleProfile& style,
                           const MatchStartingValues& start, MatchParameterWriter& writer)
{
    MatchEqResult result;
    BandValues excess{};
    for (int b = 0; b < bands; ++b)
        excess[(size_t)b] = f.meanLevel[(size_t)b] - interpolateLogTable(style, f.bandCentreHz[(size_t)b]);
    // This offset is provisional, since the filter is not chosen yet. It only serves to judge the
    // low end, and is taken again below once the filter's response is known.
    const float off1 = targetOffset(f, 2500.0f, excess, 0.0f);
    chooseLowCutAndFilter(result, style, start, 0.5f * (excess[0] + excess[1]) - off1);
    const float Fc = result.lowCutHz, Fl = result.lowPassHz;

    BandValues response{}, filtered{}, deviation{};
    for (int k = 0; k < bands; ++k)
    {
        // Adding the filter's loss first means the bands are not asked to cut highs that the
        // low-pass already removes.
        response[(size_t)k] = lowPassResponseDb(f.bandCentreHz[(size_t)k], Fl);
        filtered[(size_t)k] = excess[(size_t)k] + response[(size_t)k];
    }
    const float off2 = targetOffset(f, std::min(0.5f * Fl, 2500.0f), filtered, off1);
    for (int k = 0; k < bands; ++k)
    {
        float d = filtered[(size_t)k] - off2;
        if (f.meanLevel[(size_t)k] < f.maxMeanLevel - 32.0f)
            d = std::max(d, 0.0f); // near-silent bands never ask for a boost
        if (response[(size_t)k] < -24.0f)
            d = 0.0f; // deep in the filter's stop band
        deviation[(size_t)k] = d;
    }

    result.peaks = findMatchPeaks(f, Fl);

    BandFill fill(writer, result.moves);
    // Bands not used afterwards stay off, so settings from before the match cannot remain active.
    fill.reset();

    const float lowDev = meanOverRange(f, deviation, 60.0f, 200.0f);
    // A low boost is made only while the low cut is at 100 Hz or below, as it would otherwise lift
    // what the cut takes away. A deviation of +4 dB gives a shelf of -3.4 dB.
    if (std::abs(lowDev) > 1.0f && (lowDev >= 0.0f || Fc <= 100.0f))
        fill.shelf(MatchEqMove::lowShelf, 110.0f,
                   std::clamp(-0.85f * lowDev, style.maxCutDb, style.maxBoostDb));

    const float highDev =
        meanOverRange(f, deviation, std::min(0.45f * Fl, 3000.0f), std::min(0.95f * Fl, 13000.0f));
    if (std::abs(highDev) > 1.0f)
        fill.shelf(MatchEqMove::highShelf, std::min(0.55f * Fl, 6500.0f),
                   std::clamp(-0.85f * highDev, style.maxCutDb, style.maxBoostDb));

    // The fundamental and its octave are never cut, nor, in harmonic
    // material, the harmonics up to the sixth.
    int made = 0;
    for (const auto& peak : result.peaks)
    {
        // With up to two shelves and three peaks, the bands from the sixth on stay free for the
        // broad bells. Peaks passed over as protected do not count towards the three.
        if (fill.nextBand() > 5 || made >= 3)
            break;
        if (nearFundamental(peak.frequency, f.fundamental) ||
            (f.harmonicShare >= 0.5f && nearHarmonic(peak.frequency, f.fundamental)))
            continue;
        ++made;
        fill.peakBell(peak);
    }

    // Taken only now, so that the broad bells correct what the shelves and peak cuts leave rather
    // than the full deviation.
    auto residual = residualAfter(f, deviation, result.moves);
    fillBroadBells(fill, residual, f, style, result);
    return result;
}
