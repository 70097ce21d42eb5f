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
        stepAsChunk<numChannels>(y, [&](float(*frame)[numChainChannels])
                                 { process<numChannels>(&c, channels, frame, 1); });
    }

    // A run of samples in short loops with the arithmetic of one sample at a
    // time: the delay's glide and the read positions (one for both channels
    // while their lines are written in step, as they always are), then the
    // echo lines with their states in locals, then the reverb.
    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        static_assert(numChannels <= numChainChannels);
        ChannelState* cs[2]{&channels[0], &channels[numChannels - 1]};
        const bool samePositions = cs[0]->echoWriteIndex == cs[1]->echoWriteIndex &&
                                   cs[0]->echoLine.size() == cs[1]->echoLine.size();
        constexpr int most = 64;
        for (int start = 0; start < numSamples; start += most)
        {
            const int n = std::min(most, numSamples - start);
            int whole[2][most];
            float fraction[2][most];
            double delay = echoDelay;
            for (int ch = 0; ch < (samePositions ? 1 : numChannels); ++ch)
            {
                delay = echoDelay;
                const int mask = (int)cs[ch]->echoLine.size() - 1;
                int w = cs[ch]->echoWriteIndex;
                for (int i = 0; i < n; ++i)
                {
                    delay += (echoTarget - delay) * echoGlide;
                    // Double precision: near the end of a long line a float
                    // position keeps only a few bits of the fraction.
                    const double readPos = (double)w - delay;
                    const double wholePos = floorPosition(readPos);
                    whole[ch][i] = (int)wholePos;
                    fraction[ch][i] = (float)(readPos - wholePos);
                    w = (w + 1) & mask;
                }
            }
            echoDelay = delay;
            const int read1 = samePositions ? 0 : 1;

            float tapState[2]{cs[0]->echoTapState, cs[1]->echoTapState};
            float* line[2]{cs[0]->echoLine.data(), cs[1]->echoLine.data()};
            const int mask[2]{(int)cs[0]->echoLine.size() - 1, (int)cs[1]->echoLine.size() - 1};
            int w[2]{cs[0]->echoWriteIndex, cs[1]->echoWriteIndex};
            for (int i = 0; i < n; ++i)
            {
                const auto& ci = c[start + i];
                const float echo = ci[param::echo], pingPong = ci[param::dlypp];
                const float feedback = 0.3f + 0.42f * echo;
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const int r = ch == 0 ? 0 : read1;
                    const int k = whole[r][i];
                    const float f = fraction[r][i];
                    const float a = line[ch][k & mask[ch]];
                    const float b = line[ch][(k + 1) & mask[ch]];
                    const float tap = a + (b - a) * f;
                    tapState[ch] += (tap - tapState[ch]) * echoDamping;
                    // The other channel's state feeds back by the ping-pong amount:
                    // channel 0 sees channel 1's of the previous sample, channel 1
                    // sees channel 0's of this one.
                    float fed = tapState[ch];
                    if (numChannels > 1)
                        fed += (tapState[1 - ch] - tapState[ch]) * pingPong;
                    float& x = y[start + i][ch];
                    line[ch][w[ch]] = fed * feedback + x;
                    w[ch] = (w[ch] + 1) & mask[ch];
                    if (stageIsOn(echo))
                        x += echo * tapState[ch] * echoOutputGain;
                }
                echoFeedback = feedback;
            }
            for (int ch = 0; ch < numChannels; ++ch)
            {
                cs[ch]->echoTapState = tapState[ch];
                cs[ch]->echoWriteIndex = w[ch];
            }

            for (int i = 0; i < n; ++i)
            {
                const float verb = c[start + i][param::verb];
                if (stageIsOn(verb))
                    for (int ch = 0; ch < numChannels; ++ch)
                        y[start + i][ch] = reverbStep(channels[ch], y[start + i][ch], verb);
            }
        }
    }

private:
    double sampleRate = 48000.0;
    size_t echoLineLength = 1;
    float delayMs = 0.0f;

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
