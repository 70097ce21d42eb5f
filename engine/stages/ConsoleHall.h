/*
 * Adds a stereo reverb tail to the dry signal, scaled by the hall amount. step() gathers input at
 * the full rate and calls runTanks() on every second sample, which moves the pre-delay, the
 * all-passes and the four tank lines on by one. The tank outputs then go back through step(), lose
 * their low end and are added to the channels. Once the hall is off and both tank outputs have
 * died away, the work is skipped. prepare() sets the lengths and clears the running state before
 * any of this.
 */
#pragma once

#include "engine/FilterDesign.h"
#include "engine/StageControls.h"
#include "engine/dsp/Allpass.h"
#include "engine/dsp/Lines.h"
#include "engine/dsp/RestGate.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The console hall: two cross-fed tanks at half the rate behind a pre-delay
// and two all-passes, its low end taken off by a 160 Hz one-pole.
struct ConsoleHallStage
{
    static constexpr float hallAllpassGain = 0.6f;
    static constexpr float hallInputSmoothing = 0.55f;
    static constexpr float hallDamping = 0.34f;
    static constexpr float hallCrossFeed = 0.35f;
    // Below this the tanks are taken as silent and stop running.
    static constexpr float hallSilence = 1.0e-6f;

    std::vector<float> hallPreDelay;
    int hallPreDelayLength = 8, hallPreDelayIndex = 0;
    std::vector<float> hallAllpass1, hallAllpass2;
    int hallAllpass1Length = 16, hallAllpass2Length = 16;
    int hallAllpass1Index = 0, hallAllpass2Index = 0;
    std::vector<float> hallLine1, hallLine2, hallLine3, hallLine4;
    int hallLine1Length = 16, hallLine2Length = 16, hallLine3Length = 16, hallLine4Length = 16;
    int hallLine1Index = 0, hallLine2Index = 0, hallLine3Index = 0, hallLine4Index = 0;
    float hallInput = 0.0f;
    float hallDampL = 0.0f, hallDampR = 0.0f;
    float hallOutL = 0.0f, hallOutR = 0.0f;
    float hallPrevL = 0.0f, hallPrevR = 0.0f;
    float hallAccL = 0.0f, hallAccR = 0.0f;
    int hallToggle = 0;
    float hallLowL = 0.0f, hallLowR = 0.0f;
    float hallLowCoeff = 0.0f;

    void prepare(const StagePreparation& p)
    {
        const double sampleRate = p.sampleRate;
        // This filter runs on every sample, so it takes the full rate, unlike the tank lengths
        // below, which count half-rate steps.
        hallLowCoeff = onePoleCoefficient(160.0f, sampleRate);
        const double h = 0.5 * sampleRate;
        // At 48 kHz the tanks step at 24 kHz, so 0.0538 s gives 1291 steps, and 0.0691 s gives
        // 1658, made odd as 1659.
        hallLine1Length = hallLength(0.0538, h);
        hallLine2Length = hallLength(0.0639, h);
        hallLine3Length = hallLength(0.0579, h);
        hallLine4Length = hallLength(0.0691, h);
        hallAllpass1Length = hallLength(0.015, h);
        hallAllpass2Length = hallLength(0.0199, h);
        hallPreDelayLength = std::max(8, (int)(0.03 * h));
        sizeLine(hallLine1, (size_t)hallLine1Length + 8);
        sizeLine(hallLine2, (size_t)hallLine2Length + 8);
        sizeLine(hallLine3, (size_t)hallLine3Length + 8);
        sizeLine(hallLine4, (size_t)hallLine4Length + 8);
        sizeLine(hallAllpass1, (size_t)hallAllpass1Length + 8);
        sizeLine(hallAllpass2, (size_t)hallAllpass2Length + 8);
        sizeLine(hallPreDelay, (size_t)hallPreDelayLength + 4);
        hallLine1Index = hallLine2Index = hallLine3Index = hallLine4Index = 0;
        hallAllpass1Index = hallAllpass2Index = hallPreDelayIndex = 0;
        hallInput = hallDampL = hallDampR = hallOutL = hallOutR = 0.0f;
        hallPrevL = hallPrevR = hallAccL = hallAccR = hallLowL = hallLowR = 0.0f;
        hallToggle = 0;
    }

    void beginBlock(const BlockControls& b) noexcept { restingThroughout = b.restsThroughout(param::hall); }

    // Resting with silent tanks, the hall stays so until the block ends.
    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        if (!(restingThroughout && tanksSilent()))
            stepEach<numChannels>(*this, c, channels, y, numSamples);
    }

    template<int numChannels> void step(const SampleControls& c, ChannelState*, float* y) noexcept
    {
        constexpr bool stereo = numChannels > 1;
        const float hall = c[param::hall];
        float& left = y[0];
        float& right = y[numChannels - 1];
        // Switching the hall off does not stop it at once: the tanks run on until both outputs are
        // down to hallSilence.
        if (!stageIsOn(hall) && tanksSilent())
            return;

        hallAccL += left;
        // Mono adds its one channel to both sums, so runTanks() can use the same divisor for
        // either layout.
        hallAccR += stereo ? right : left;

        // Flips between 1 and 0, so the tanks run on the second sample of each pair, when both
        // samples are in the sums.
        hallToggle ^= 1;
        if (hallToggle == 0)
            runTanks(hall);

        const float t = hallToggle == 1 ? 0.5f : 1.0f;
        const float hL = hallPrevL + (hallOutL - hallPrevL) * t;
        const float hR = hallPrevR + (hallOutR - hallPrevR) * t;
        hallLowL += (hL - hallLowL) * hallLowCoeff;
        hallLowR += (hR - hallLowR) * hallLowCoeff;

        // Subtracting the low-passed copy leaves a high-pass on the tail alone; the dry signal
        // keeps its bass.
        left += (hL - hallLowL) * hall;
        // A mono output hears the left tank only.
        if (stereo)
            right += (hR - hallLowR) * hall;
    }

private:
    bool restingThroughout = false; // the hall is off for the whole block

    bool tanksSilent() const noexcept
    {
        return std::abs(hallOutL) <= hallSilence && std::abs(hallOutR) <= hallSilence;
    }

    // Hall lengths are odd so that the tanks' echoes do not line up.
    static int hallLength(double seconds, double halfRate)
    {
        return std::max(16, (int)(seconds * halfRate) | 1);
    }

    // One step of the half-rate tanks on the mean of the last two samples.
    void runTanks(float hall) noexcept
    {
        // Four values have been added, two samples on two sides, hence the quarter. The tanks
        // share this mono input, and their differing line lengths make the stereo width.
        const float sum = (hallAccL + hallAccR) * 0.25f;
        hallAccL = hallAccR = 0.0f;
        hallInput += (sum - hallInput) * hallInputSmoothing;

        const float d = exchangeOldest(hallPreDelay, hallPreDelayIndex, hallPreDelayLength, hallInput);
        const float a1 = allpassStep(hallAllpass1, hallAllpass1Index, hallAllpass1Length, d, hallAllpassGain);
        const float a2 =
            allpassStep(hallAllpass2, hallAllpass2Index, hallAllpass2Length, a1, hallAllpassGain);

        // Each index points at the oldest entry of its line. These reads must come before the
        // exchanges below, which overwrite those entries.
        const float tL = (hallLine1[(size_t)hallLine1Index] + hallLine2[(size_t)hallLine2Index]) * 0.5f;
        const float tR = (hallLine3[(size_t)hallLine3Index] + hallLine4[(size_t)hallLine4Index]) * 0.5f;
        hallDampL += (tL - hallDampL) * hallDamping;
        hallDampR += (tR - hallDampR) * hallDamping;

        // A larger hall also rings longer. With equal tanks the loop gain is g * 1.35 for the
        // cross-feed, times 0.85 for the mean of the full and 0.7 writes. That makes about 0.78 at
        // hall 0 and 0.99 at hall 1, and it would reach one near hall 1.06, so these constants
        // leave little room for increase.
        const float g = 0.68f + 0.18f * hall;
        const float dL = hallDampL * g;
        const float dR = hallDampR * g;
        const float wL = dL + a2 + hallCrossFeed * dR;
        const float wR = dR + a2 + hallCrossFeed * dL;
        exchangeOldest(hallLine1, hallLine1Index, hallLine1Length, wL);
        // The second line of each tank gets less of the loop and an extra share of the fresh
        // input, so the pair does not carry two equal copies.
        exchangeOldest(hallLine2, hallLine2Index, hallLine2Length, 0.7f * wL + 0.3f * a2);
        exchangeOldest(hallLine3, hallLine3Index, hallLine3Length, wR);
        exchangeOldest(hallLine4, hallLine4Index, hallLine4Length, 0.7f * wR + 0.3f * a2);

        hallPrevL = hallOutL;
        hallOutL = tL;
        hallPrevR = hallOutR;
        hallOutR = tR;
    }
};
