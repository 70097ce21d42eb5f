#pragma once

#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Allpass.h"
#include "engine/dsp/FractionalDelay.h"
#include "engine/dsp/Lines.h"
#include "engine/dsp/RestGate.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The echo, its delay gliding to the synced target and its feedback crossed
// between the channels by the ping-pong, and the comb reverb.
struct EchoReverbStage
{
    static constexpr float echoGlide = 0.0007f;
    static constexpr float echoDamping = 0.18f;
    static constexpr float echoOutputGain = 0.85f;
    static constexpr float combDamping = 0.34f;
    static constexpr float allpassGain = 0.5f;
    static constexpr float reverbOutputGain = 0.38f;
    static constexpr float minimumEchoDelay = 32.0f;
    // Keeps the interpolated read clear of the write position.
    static constexpr size_t echoReadMargin = 8;

    double echoDelay = 0.0; // a float glide stalls samples short of long targets
    float echoTarget = 0.0f;
    int combLength[3]{};
    int allpassLength = 16;
    float echoFeedback = 0.0f;

    void prepare(const StagePreparation& p)
    {
        sampleRate = p.sampleRate;
        echoDelay = echoTarget = (float)(int)(0.34 * sampleRate);
        allpassLength = std::max(16, (int)(0.0126 * sampleRate));
        combLength[0] = std::max(1, (int)(0.0253 * sampleRate));
        combLength[1] = std::max(1, (int)(0.0269 * sampleRate));
        combLength[2] = std::max(1, (int)(0.029 * sampleRate));
        echoLineLength = nextPowerOfTwo((size_t)(2.3 * sampleRate));
        for (int ch = 0; ch < numChainChannels; ++ch)
        {
            auto& cs = p.channels[ch];
            sizeLine(cs.echoLine, echoLineLength);
            for (int k = 0; k < 3; ++k)
                sizeLine(cs.combLines[k], (size_t)combLength[k] + 64);
            sizeLine(cs.allpassLine, (size_t)allpassLength + 32);
        }
    }

    void beginBlock(const BlockControls& b) noexcept
    {
        const float seconds = mapping::delaySyncSeconds(b.delayDivision, b.hostBpm);
        const size_t lineLength = echoLineLength;
        const float longest = (float)(lineLength > echoReadMargin ? lineLength - echoReadMargin : 0);
        const float target = (float)(sampleRate * (double)seconds);
        echoTarget = target < minimumEchoDelay ? minimumEchoDelay
                                               : std::min(target, std::max(longest, minimumEchoDelay));

        if (echoDelay <= 0.0f)
            echoDelay = echoTarget;
        delayMs = (float)((double)echoDelay * 1000.0 / sampleRate);
    }

    // The delay at the start of the block in milliseconds, as the screen shows it.
    float delayAtBlockStartMs() const noexcept { return delayMs; }

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        const float echo = c[param::echo], pingPong = c[param::dlypp], verb = c[param::verb];
        echoDelay += (echoTarget - echoDelay) * echoGlide;
        echoFeedback = 0.3f + 0.42f * echo;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The left channel's echo reads the right's tap of the previous
            // sample, the right reads the left's of this one.
            const ChannelState* other = numChannels > 1 ? &channels[1 - ch] : nullptr;
            y[ch] = echoStep(channels[ch], other, y[ch], echo, pingPong);
        }
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = reverbStep(channels[ch], y[ch], verb);
    }

private:
    double sampleRate = 48000.0;
    size_t echoLineLength = 1;
    float delayMs = 0.0f;

    // The other channel's tap state feeds back by the ping-pong amount; in
    // stereo channel 0 sees channel 1's state of the previous sample and
    // channel 1 sees channel 0's of this one.
    float echoStep(ChannelState& cs, const ChannelState* other, float y, float echo,
                   float pingPong) const noexcept
    {
        auto& line = cs.echoLine;
        const int mask = (int)line.size() - 1;

        // Double precision: near the end of a long line a float position keeps
        // only a few bits of the fraction.
        const double readPos = (double)cs.echoWriteIndex - (double)echoDelay;
        const double whole = floorPosition(readPos);
        const int i = (int)whole;
        const float frac = (float)(readPos - whole);
        const float a = line[(size_t)(i & mask)];
        const float b = line[(size_t)((i + 1) & mask)];
        const float tap = a + (b - a) * frac;

        cs.echoTapState += (tap - cs.echoTapState) * echoDamping;

        float fed = cs.echoTapState;
        if (other != nullptr)
            fed += (other->echoTapState - cs.echoTapState) * pingPong;

        line[(size_t)cs.echoWriteIndex] = fed * echoFeedback + y;
        cs.echoWriteIndex = (cs.echoWriteIndex + 1) & mask;

        if (stageIsOn(echo))
            y += echo * cs.echoTapState * echoOutputGain;
        return y;
    }

    float reverbStep(ChannelState& cs, float y, float verb) const noexcept
    {
        if (!stageIsOn(verb))
            return y;

        const float combFeedback = 0.66f + 0.13f * verb;
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            auto& line = cs.combLines[j];
            int& index = cs.combIndex[j];
            const float c = line[(size_t)index];
            cs.combDamp[j] += (c - cs.combDamp[j]) * combDamping;
            line[(size_t)index] = cs.combDamp[j] * combFeedback + y;
            if (++index >= combLength[j])
                index = 0;
            sum += c;
        }
        const float s = sum / 3.0f;
        const float a = allpassStep(cs.allpassLine, cs.allpassIndex, allpassLength, s, allpassGain);
        return y + a * verb * reverbOutputGain;
    }
};
