/*
 * Plays a loud phrase through the hosted plug-in with its effects turned up and checks the samples
 * that come out. Each of the 60 runs (slam on or off, six rates, five block sizes) sets the
 * parameters and the transport, prepares, processes the audio in place, scans it for bad values
 * and its peak, and releases. The settings and the splitting into blocks live in two static
 * helpers of the fixture, which keep no state of their own between runs.
 */
#include "HostFixture.h"

#include "DemoSignal.h"

#include <cmath>

namespace korvalen::hosttest
{

// Every stage of the chain at its full setting, through the built bundle.
class EveryStageAtFull : public HostedKorvalenTest
{
protected:
    static void setEveryStageOn(HostedPlugin& hosted, bool slamOn)
    {
        const char* full[]{"amount", "rate",    "crush", "noise", "mix",   "locut",  "drive", "wear",
                           "pitch",  "reverse", "echo",  "verb",  "width", "imager", "dlypp", "adpcm",
                           "hall",   "tvset",   "skip",  "nspu",  "power", "stereo"};
        for (const char* id : full)
            ASSERT_TRUE(hosted.setNormalised(id, 1.0f)) << id;
        ASSERT_TRUE(hosted.setNormalised("slam", slamOn ? 1.0f : 0.0f));
        ASSERT_TRUE(hosted.setFromText("dlydiv", "1/8D"));
        ASSERT_TRUE(hosted.setFromText("srate", "22K"));
        ASSERT_TRUE(hosted.setFromText("aux", "ROOM"));
        for (int n = 1; n <= 8; ++n)
        {
            const juce::String band = "eq" + juce::String(n);
            ASSERT_TRUE(hosted.setNormalised(band + "on", 1.0f));
            ASSERT_TRUE(hosted.setNormalised(band + "g", 1.0f));
            ASSERT_TRUE(hosted.setNormalised(band + "dyn", n % 2 == 0 ? 1.0f : 0.0f));
            // The type has four choices, at 0, 1/3, 2/3 and 1. Band 1 gets 1/3 (LO SHELF), 2 gets
            // 2/3 (HI SHELF), 3 gets 1 (NOTCH) and 4 gets 0 (BELL); bands 5 to 8 repeat this.
            ASSERT_TRUE(hosted.setNormalised(band + "t", (float)(n % 4) / 3.0f));
        }
    }

    // Processes the phrase in blocks whose sizes come from the list (0 = random up to the maximum).
    static void processInBlocks(HostedPlugin& hosted, juce::AudioBuffer<float>& audio, int blockSize,
                                int maximum)
    {
        juce::Random random(17);
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples();)
        {
            // nextInt(maximum) gives 0 to maximum - 1, so the added 1 keeps a random block from
            // being empty and lets it reach the maximum.
            const int wanted = blockSize > 0 ? blockSize : 1 + random.nextInt(maximum);
            const int n = std::min(wanted, audio.getNumSamples() - start);
            // The view points into audio without copying, so the result replaces the input in
            // place.
            juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            hosted.instance().processBlock(view, midi);
            start += n;
        }
    }
};

TEST_F(EveryStageAtFull, OutputStaysFiniteNormalAndUnderTheCeiling)
{
    const int maximumBlock = 4096;
    for (bool slamOn : {true, false})
    {
        for (double rate : {8000.0, 11025.0, 16000.0, 44100.0, 48000.0, 96000.0})
        {
            for (int blockSize : {1, 64, 511, 4096, 0})
            {
                SCOPED_TRACE(juce::String(rate) + " Hz, block " + juce::String(blockSize) +
                             (slamOn ? ", slam" : ""));
                setEveryStageOn(plugin(), slamOn);
                plugin().playHead().setTransport({true, 128.0, 4, 4, true, 0.0});
                plugin().prepare(rate, maximumBlock);

                // Loud programme with a hot tail, so that every stage (and the limiter) works hard.
                const auto phrase = testhost::makeDemoPhrase(rate);
                // Blocks of one sample need a call for each sample, so they get a quarter of a
                // second: 24000 calls at 96000 Hz in place of 144000.
                const int length = blockSize == 1 ? (int)(rate * 0.25) : (int)(rate * 1.5);
                juce::AudioBuffer<float> audio(2, length);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        audio.setSample(ch, i,
                                        4.0f * phrase.getSample(ch % phrase.getNumChannels(),
                                                                i % phrase.getNumSamples()));

                processInBlocks(plugin(), audio, blockSize, maximumBlock);

                int bad = 0, subnormal = 0;
                float peak = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                    {
                        const float v = audio.getSample(ch, i);
                        bad += std::isfinite(v) ? 0 : 1;
                        subnormal += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
                        // A NaN leaves peak as it was, because comparisons with it are false; the
                        // count in bad is what catches it.
                        peak = std::max(peak, std::abs(v));
                    }
                EXPECT_EQ(bad, 0);
                EXPECT_EQ(subnormal, 0);
                if (slamOn)
                {
                    EXPECT_LE(peak, 0.985f);
                }
                else
                {
                    EXPECT_LT(peak, 10.0f);
                }
                EXPECT_GT(peak, 0.01f); // something was heard
                plugin().release();
            }
        }
    }
}

} // namespace korvalen::hosttest
