#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"
#include "match/MatchRun.h"

namespace
{
constexpr juce::uint32 matchLinesDurationMs = 8000;
} // namespace

void VekScreen::runMatch()
{
    // A drag under way keeps the capture waiting for its release: the run's
    // writes would nest inside the drag's gesture on the same parameter, and
    // the drag's next move would overwrite what the match set.
    if (dragPage() >= 0)
        return;

    // Consumed first, so that a capture is analysed once even when it fails.
    processor->matchState.exchange((int)MatchState::idle);

    const MatchCapture capture{processor->captureLeft, processor->captureRight, processor->capturedSamples,
                               processor->sampleRate, processor->captureBpm};
    // A capture too short to analyse leaves even the spectrum buffers alone.
    if (!usableCaptureLength(capture))
    {
        showMessage("AI FAILED");
        return;
    }

    prepareSpectrumBuffers();
    TreeParameterWriter writer(*parameters);
    const auto report = runMatchAnalysis(capture, {fftRe.data(), fftIm.data(), hannWindow.data()},
                                         processor->presetBank.getSnapshot(), writer);
    if (!report.matched)
    {
        showMessage("AI FAILED");
        return;
    }

    matchLines = report.lines;
    matchLinesExpiry = now() + matchLinesDurationMs;
    ++matchLinesVersion;
    page = eqPage;
    nodeMenuBand = -1;
    editBoxBand = -1;
    showMessage("AI MATCHED");
}
