/*
 * Plays each channel back from a ring at a delay that wanders with drift, flutter and dropouts.
 * The sample step updates the modulation both channels share, so it must run before the channel
 * step. With the stereo switch off, the left channel must also run before the right, which borrows
 * its freshly smoothed flutter.
 */
#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::tapeSampleStep() noexcept
{
    const float amount = ctl[sAmount];
    const float rate = ctl[sRate];
    const float wear = ctl[sWear];

    // The rate only changes while its smoother ramps or the character changes.
    if (rate != modRateRate || rateFactor != modRateFactor || sampleRate != modRateSampleRate)
    {
        modRateRate = rate;
        modRateFactor = rateFactor;
        modRateSampleRate = sampleRate;
        modRate = 0.05f * std::pow(240.0f, rate) * rateFactor;
        // At rate 1, factor 1 and 48 kHz, modRate is 12 and the coefficient 0.0035. The cap keeps
        // the smoothing from overshooting at high rates.
        flutterCoeff = std::min((float)(modRate * 14.0 / sampleRate), 0.35f);
    }

    tapeDrift += ((2.0f * tapeRandom.nextFloat() - 1.0f) - tapeDrift) * 0.0006f;
    driftScale = (wear * 1.4f + 1.0f) * driftFactor * 0.45f * (rate * 1.1f + 0.6f);

    const auto sr = (float)sampleRate;
    if (--dropoutCountdown <= 0)
    {
        // At wear 1 the next dropout is about 0.2 to 1.46 seconds away. The 0.15 keeps the divisor
        // above zero at wear 0, where dropouts are still scheduled but leave the gain target at 1.
        dropoutCountdown = (int)(sr * (tapeRandom.nextFloat() * 2.2f + 0.35f) / (wear * 1.6f + 0.15f));
        dropoutLength = (int)(sr * (tapeRandom.nextFloat() * 0.1f + 0.025f));
        dropoutDepth = tapeRandom.nextFloat() * 0.75f + 0.25f;
        const float sign = tapeRandom.nextBool() ? 1.0f : -1.0f;
        dropoutBend = (tapeRandom.nextFloat() * 0.5f + 0.5f) * sign;
    }

    float target = 1.0f;
    if (dropoutLength > 0)
    {
        --dropoutLength;
        target = 1.0f - wear * 0.75f * dropoutDepth;
    }
    // The gain slides to its target, since a jump would click.
    dropoutGain += (target - dropoutGain) * 0.0022f;

    flutterDepth = (amount * amount * 0.009f + amount * 0.0008f) * depthFactor;
    tapeWet = std::min(2.0f * amount, 1.0f);
}

float VekAudioProcessor::tapeChannel(ChannelState& cs, int ch, float xs) noexcept
{
    const int length = (int)cs.tapeLine.size();
    const auto mask = (unsigned)length - 1u;
    cs.tapeLine[(size_t)cs.tapeWriteIndex] = xs;

    float v;
    if (ch == 1 && !stereoSwitch)
    {
        v = channels[0].flutterSmooth[1];
    }
    else
    {
        if (--cs.flutterCountdown <= 0)
        {
            const double targetRate = std::max((double)((ctl[sRate] * 6.0f + 2.0f) * modRate), 0.5);
            cs.flutterCountdown = std::max(32, (int)(sampleRate / targetRate));
            cs.flutterTarget = 2.0f * tapeRandom.nextFloat() - 1.0f;
        }
        const float c = flutterCoeff;
        // Two smoothers in series round off the corners that the stepped random target would leave
        // in the delay.
        cs.flutterSmooth[0] += (cs.flutterTarget - cs.flutterSmooth[0]) * c;
        cs.flutterSmooth[1] += (cs.flutterSmooth[0] - cs.flutterSmooth[1]) * c;
        v = cs.flutterSmooth[1];
    }

    // The bend scales with the gain already lost, so pitch and level sag and recover together.
    const float modulation = driftScale * tapeDrift + v * 0.85f + (1.0f - dropoutGain) * dropoutBend * 2.4f;
    // The resting delay is 12 ms, 576 samples at 48 kHz, which leaves the modulation room to swing
    // both ways.
    float d = (modulation * flutterDepth + 0.012f) * (float)sampleRate;
    // Written so that a non-finite delay also lands on one sample.
    d = d >= 1.0f ? std::min(d, (float)std::max(1, length - 3)) : 1.0f;

    const double rp = (double)cs.tapeWriteIndex - (double)d;
    const double base = std::floor(rp);
    const auto i = (int)base;
    const auto f = (float)(rp - base);
    const float a = cs.tapeLine[(size_t)((unsigned)i & mask)];
    // With a delay of at least 1 this neighbour is at newest the sample just written.
    const float b = cs.tapeLine[(size_t)((unsigned)(i + 1) & mask)];
    const float tap = ((1.0f - f) * a + f * b) * dropoutGain;

    cs.tapeWriteIndex = (int)((unsigned)(cs.tapeWriteIndex + 1) & mask);
    return xs * (1.0f - tapeWet) + tap * tapeWet;
}
