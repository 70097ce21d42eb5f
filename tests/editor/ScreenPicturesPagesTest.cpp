/*
 * Plays a synthetic tune through the processor in step with the screen's ticks, so that the pages
 * have moving sound to show. The fixture sets effects and three bands first, and each test then
 * switches the screen on, chooses a page and alternates audio with ticks before saving pictures.
 * The play position and the noise state carry on from call to call, which keeps the sound
 * continuous. Pixel checks are loose and prove just that something was drawn.
 */
#include "ScreenTestFixture.h"

#include <cmath>

// Every page on a lit screen while music plays through the processor, kept
// as PNG for a person to look at: the picture as rendered and as painted
// under the glass.
namespace
{
struct PageCase
{
    int page;
    const char* name;
};

class ScreenPicturesPages : public ScreenTest, public ::testing::WithParamInterface<PageCase>
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        processor.prepareToPlay(rate, blockSize);
        setNormalised("echo", 0.45f);
        setNormalised("dlypp", 0.6f);
        setNormalised("width", 0.7f);
        setNormalised("imager", 0.55f);
        setNormalised("imgxov", 0.4f);
        setBand(1, 0.22f, 5.0f, 0.4f, 0, false);
        setBand(2, 0.5f, -6.0f, 0.6f, 0, true);
        setBand(3, 0.78f, 4.0f, 0.3f, 2, false);
        setNormalised("locut", 0.35f);
        setNormalised("filter", 0.85f);
    }

    // Takes readable units and turns them into normalised ones. Gain runs from -12 to 12 dB, so -6
    // dB becomes 6 / 24 = 0.25; type runs from 0 to 3, so 2 becomes 2 / 3. Bands count from 1.
    void setBand(int band, float f, float gainDb, float q, int type, bool spectral)
    {
        const juce::String b = "eq" + juce::String(band);
        setNormalised(b + "f", f);
        setNormalised(b + "g", (gainDb + 12.0f) / 24.0f);
        setNormalised(b + "q", q);
        setNormalised(b + "t", (float)type / 3.0f);
        setNormalised(b + "dyn", spectral ? 1.0f : 0.0f);
        setNormalised(b + "on", 1.0f);
    }

    // A bar of a simple tune: a bass line, a chord and a hat, panned apart.
    void play(int samples)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        while (samples > 0)
        {
            // The last block may be short: 1846 samples go out as three blocks of 512 and one of
            // 310.
            const int n = std::min(samples, blockSize);
            for (int i = 0; i < n; ++i)
            {
                const double t = (double)(position + i) / rate;
                // Position within a half-second beat, from 0 to 1: the bass plays 55 Hz in its
                // first half and 82.4 Hz in its second.
                const double beat = std::fmod(t * 2.0, 1.0);
                const double bassHz = beat < 0.5 ? 55.0 : 82.4;
                const double bass = 0.35 * std::sin(2.0 * juce::MathConstants<double>::pi * bassHz * t);
                double chord = 0.0;
                for (const double hz : {261.6, 329.6, 392.0})
                    chord += 0.08 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * t);
                // Unsigned arithmetic wraps, as this generator needs. The fixed start value gives
                // the same noise on each run.
                noise = noise * 1664525u + 1013904223u;
                // Strikes four times a second and fades fast: a tenth of the way to the next
                // strike, exp(-4) leaves about 2 %. The upper 24 bits of noise are scaled to the
                // range from -1 to just under 1.
                const double hat = 0.12 * std::exp(-40.0 * std::fmod(t * 4.0, 1.0)) *
                                   ((double)(noise >> 8) / 8388608.0 - 1.0);
                buffer.setSample(0, i, (float)(bass + 1.3 * chord + 0.6 * hat));
                buffer.setSample(1, i, (float)(bass + 0.6 * chord + 1.4 * hat));
            }
            // Refers to the channels of buffer without copying, so the processor sees exactly n
            // samples.
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, n);
            processor.processBlock(block, midi);
            position += n;
            samples -= n;
        }
    }

    // One timer tick with the audio of one tick before it.
    void tickWithAudio(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // 48000 / 26 gives 1846 samples a tick, so 30 ticks carry about 1.15 s of sound.
            play((int)(rate / 26.0));
            ticks(1);
        }
    }

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;
    int64_t position = 0;
    uint32_t noise = 1;
};

TEST_P(ScreenPicturesPages, PageWithMusicPlaying)
{
    const auto& c = GetParam();
    tickWithAudio(1);
    switchOn();
    screen->setPage(c.page);
    if (c.page == VekScreen::scopePage)
        screen->scopeMode = VekScreen::oscilloscopeView;
    screen->pointerX = 330.0f;
    screen->pointerY = 120.0f;
    tickWithAudio(30);

    const auto glass = paintScreen();
    saveTestPicture(screen->picture, juce::String("screen-music-frame-") + c.name);
    saveTestPicture(glass, juce::String("screen-music-") + c.name);

    // The picture is lit and not one flat colour.
    const auto centre = screen->picture.getPixelAt(176, 124);
    EXPECT_EQ(centre.getAlpha(), 255);
    int differing = 0;
    // The grid below has 26 rows of 39 points, 1014 in all, and more than 100 must differ from
    // this pixel.
    const auto reference = screen->picture.getPixelAt(60, 60);
    for (int y = 20; y < 228; y += 8)
        for (int x = 20; x < 332; x += 8)
            if (screen->picture.getPixelAt(x, y).getARGB() != reference.getARGB())
                ++differing;
    EXPECT_GT(differing, 100);
    // The corner lies outside the lit picture and stays transparent.
    EXPECT_EQ(screen->picture.getPixelAt(0, 0).getAlpha(), 0);
}

// Written with TEST_F, so no page is supplied and GetParam must not be called here.
TEST_F(ScreenPicturesPages, EveryScopeViewWithMusicPlaying)
{
    tickWithAudio(1);
    switchOn();
    screen->setPage(VekScreen::scopePage);
    for (const auto& [mode, name] :
         {std::pair{VekScreen::waveView, "wave"}, std::pair{VekScreen::ringView, "ring"}})
    {
        screen->scopeMode = mode;
        tickWithAudio(6);
        saveTestPicture(paintScreen(), juce::String("screen-music-scope-") + name);
        EXPECT_GT(screen->scopeLevel, 0.05f);
    }
}

TEST_F(ScreenPicturesPages, ListenProgressOverTheEqPage)
{
    tickWithAudio(1);
    switchOn();
    screen->setPage(VekScreen::eqPage);
    processor.startListening();
    ASSERT_EQ(processor.matchState.load(), (int)MatchState::listening);
    tickWithAudio(20);
    // Overrides whatever the listener has reached, so the box is drawn at a known 40 %.
    processor.matchProgress.store(0.4f);
    processor.matchState.store((int)MatchState::listening);
    // A tick without audio: another processBlock could replace the values just stored.
    ticks(1);
    saveTestPicture(paintScreen(), "screen-music-eq-listening");
    // A white-framed box across the middle of the picture.
    const auto frameEdge = screen->picture.getPixelAt(176, 115);
    EXPECT_GT(frameEdge.getBrightness(), 0.7f);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ScreenPicturesPages,
    ::testing::Values(PageCase{VekScreen::playPage, "play"}, PageCase{VekScreen::setupPage, "setup"},
                      PageCase{VekScreen::scopePage, "scope"}, PageCase{VekScreen::tweakPage, "tweak"},
                      PageCase{VekScreen::eqPage, "eq"}, PageCase{VekScreen::delayPage, "delay"},
                      PageCase{VekScreen::stereoPage, "stereo"}, PageCase{VekScreen::imagerPage, "imager"}),
    [](const auto& named) { return std::string(named.param.name); });
} // namespace
