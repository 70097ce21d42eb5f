/*
 * Recolours the audio in place with one of two monitor sounds, picked once per block, and leaves
 * it alone for any other choice. process() sends the run frame by frame through step(), which
 * hands each frame to phones() or room(). The phones keep their filter state per channel, while
 * the room keeps one mono set and its delay line in the stage. prepare() has to come first, since
 * it sizes the line that room() masks its positions with and sets every coefficient.
 */
#pragma once

#include "engine/FastMath.h"
#include "engine/FilterDesign.h"
#include "engine/StageControls.h"
#include "engine/dsp/Follower.h"
#include "engine/dsp/Lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The auxiliary outputs: PHONES, a small speaker's band on each channel, and
// ROOM, a mono room of five taps with an automatic gain.
struct AuxOutputsStage
{
    enum AuxChoice : int
    {
        auxOff = 0,
        auxPhones = 1,
        auxRoom = 2
    };

    static constexpr double roomTapSeconds[5]{0.0113, 0.0231, 0.0372, 0.0539, 0.0794};
    // The gains add up to 1.19, so with roomFeedback the loop gain is at most 0.34 * 1.19, about
    // 0.40, and the room dies away. Raising either needs that product kept below one.
    static constexpr float roomTapGain[5]{0.34f, 0.28f, 0.23f, 0.19f, 0.15f};
    static constexpr float roomFeedback = 0.34f;
    static constexpr float roomGainMin = 0.7f;
    static constexpr float roomGainMax = 3.2f;
    // Each ear leaks a quarter of its own side into the phones.
    static constexpr float phonesSide = 0.25f;

    std::vector<float> roomLine;
    uint32_t roomWritePos = 0;
    float roomHighpass = 0.0f, roomLowpass = 0.0f, roomTone1 = 0.0f, roomTone2 = 0.0f;
    float roomLevel = 0.0f;
    float roomGain = 1.0f;
    float phonesCoeff[3]{};
    float roomCoeff[3]{};
    int roomTaps[5]{};
    int auxChoice = 0;

    void prepare(const StagePreparation& p)
    {
        const double sampleRate = p.sampleRate;
        // The length must be a power of two for the mask in room(), and longer than the last tap.
        // At 48 kHz, 5760 rounds up to 8192 while that tap lies 3811 samples back.
        sizeLine(roomLine, nextPowerOfTwo((size_t)(0.12 * sampleRate)));
        roomWritePos = 0;
        roomHighpass = roomLowpass = roomTone1 = roomTone2 = roomLevel = 0.0f;
        roomGain = 1.0f;
        phonesCoeff[0] = onePoleCoefficient(1250.0f, sampleRate);
        phonesCoeff[1] = onePoleCoefficient(3900.0f, sampleRate);
        phonesCoeff[2] = onePoleCoefficient(2100.0f, sampleRate);
        roomCoeff[0] = onePoleCoefficient(120.0f, sampleRate);
        roomCoeff[1] = onePoleCoefficient(4300.0f, sampleRate);
        roomCoeff[2] = onePoleCoefficient(640.0f, sampleRate);
        for (int k = 0; k < 5; ++k)
            roomTaps[k] = (int)(sampleRate * roomTapSeconds[k]);
    }

    void beginBlock(const BlockControls& b) noexcept { auxChoice = b.auxChoice; }

    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        if (auxChoice == auxPhones || auxChoice == auxRoom)
            stepEach<numChannels>(*this, c, channels, y, numSamples);
    }

    template<int numChannels> void step(const SampleControls&, ChannelState* channels, float* y) noexcept
    {
        constexpr bool stereo = numChannels > 1;
        // In mono both references name the same sample, so the stereo flag must stop the second
        // one from being processed again.
        if (auxChoice == auxPhones)
            phones(y[0], y[numChannels - 1], stereo, channels);
        else if (auxChoice == auxRoom)
            room(y[0], y[numChannels - 1], stereo);
    }

private:
    void phones(float& left, float& right, bool stereo, ChannelState* channels) noexcept
    {
        float* io[2]{&left, &right};
        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
        {
            float* st = channels[ch].phonesState;
            const float x = *io[ch];
            // Two one-pole low-passes, each subtracted from its own input, make a steeper
            // high-pass.
            st[0] += (x - st[0]) * phonesCoeff[0];
            const float x1 = x - st[0];
            st[1] += (x1 - st[1]) * phonesCoeff[0];
            const float x2 = x1 - st[1];
            // The difference of these two low-passes leaves a band between their corners, which is
            // mixed with some of the plain high-passed signal.
            st[2] += (x2 - st[2]) * phonesCoeff[1];
            st[3] += (x2 - st[3]) * phonesCoeff[2];
            *io[ch] = fastTanh(((st[2] - st[3]) * 2.6f + x2 * 0.35f) * 4.5f) * 0.3f * 1.4f;
        }
        if (stereo)
        {
            const float m = (left + right) * 0.5f;
            left = m + (left - m) * phonesSide;
            right = m + (right - m) * phonesSide;
        }
    }

    void room(float& left, float& right, bool stereo) noexcept
    {
        const float m = stereo ? (left + right) * 0.5f : left;
        roomHighpass += (m - roomHighpass) * roomCoeff[0];
        const float x = m - roomHighpass;

        const uint32_t mask = (uint32_t)roomLine.size() - 1u;
        float y = 0.55f * x;
        for (int k = 0; k < 5; ++k)
            y += roomTapGain[k] * roomLine[(size_t)((roomWritePos - (uint32_t)roomTaps[k]) & mask)];
        // Written after the taps are read, so the feedback carries this sample's sum of echoes.
        roomLine[(size_t)(roomWritePos & mask)] = roomFeedback * y + x;
        ++roomWritePos;

        roomLowpass += (y - roomLowpass) * roomCoeff[2];
        roomTone1 += ((0.85f * roomLowpass + 0.7f * y) - roomTone1) * roomCoeff[1];
        roomTone2 += (roomTone1 - roomTone2) * roomCoeff[1];

        follow(roomLevel, std::abs(roomTone2), 0.003f, 0.00035f);
        // Quiet rooms are lifted and loud ones held down: a level of 0.1 asks for about 1.19, one
        // below 0.015 stops at 3.2, and one above about 0.194 stops at 0.7.
        const float target = std::clamp(0.16f / (roomLevel + 0.035f), roomGainMin, roomGainMax);
        roomGain += (target - roomGain) * 0.0006f;

        const float wet = fastTanh(roomGain * roomTone2 * 1.5f) * 0.6f;
        left = left * 0.05f + wet * 0.95f;
        if (stereo)
            right = right * 0.05f + wet * 0.95f;
    }
};
