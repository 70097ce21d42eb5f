/*
 * Records incoming stereo audio into buffers sized beforehand and stops early once a bar repeats
 * the one before it. The start and cancel calls meet the audio side through atomics: a start
 * raises a generation number, then sets the state to listening. On a number it has not seen,
 * captureInput drops the old recording and has setUpCapture turn the host's tempo and position
 * into bar length, target length and start countdown. It then waits for a starting point, stores
 * samples with a coarse envelope of them, compares the last two bars at bar boundaries, and moves
 * the state to captured.
 */
#include "engine/VekAudioProcessor.h"

namespace
{
constexpr float audibleLevel = 0.005f;
// The resumed level lies about twice above the silent one, so a level hovering around silence does
// not count as music starting again. Both are compared with the smoothed level, the audible one
// with single samples.
constexpr float silentLevel = 0.0012f;
constexpr float resumedLevel = 0.0025f;
constexpr double defaultBarSeconds = 2.0;
// Beyond any real bar; keeps the sample arithmetic inside int.
constexpr double longestBarSeconds = 64.0;
} // namespace

void VekAudioProcessor::startListening()
{
    if (captureLeft.empty())
        return;
    if (matchState.load() != (int)MatchState::idle)
        return;
    // The order matters: whoever sees the listening state must also see the new generation and a
    // progress of 0, or samples of an earlier listen could be carried on.
    listenGeneration.fetch_add(1);
    matchProgress.exchange(0.0f);
    matchState.exchange((int)MatchState::listening);
}

// The exchange succeeds from listening alone, so a recording that already reached captured keeps
// its state and progress. The partial recording needs no clearing, since the next start raises the
// generation.
void VekAudioProcessor::cancelListening()
{
    int expected = (int)MatchState::listening;
    if (matchState.compare_exchange_strong(expected, (int)MatchState::idle))
        matchProgress.exchange(0.0f);
}

void VekAudioProcessor::setUpCapture()
{
    // A negative countdown means there is no host bar to wait for, and the start is then decided
    // by level.
    captureSyncCountdown = -1;
    // Starting at full level makes quiet something that has to be observed: in pure silence the
    // follower needs about 16,800 samples to fall from 1 to the silent level.
    captureLevel = 1.0f;
    captureQuietSeen = captureLoudSeen = false;
    captureWaited = 0;
    double barSeconds = defaultBarSeconds;
    double bpmCandidate = 0.0;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const auto bpm = position->getBpm();
            if (bpm && std::isfinite(*bpm) && mapping::hasHostTempo(*bpm))
            {
                double beatsPerBar = 4.0;
                // The bar is counted in quarter notes, as the host's position is: 6/8 gives 4 * 6
                // / 8 = 3.
                if (const auto sig = position->getTimeSignature())
                    if (sig->numerator > 0) // a zero or negative bar falls back to 4/4
                        beatsPerBar = 4.0 * sig->numerator / std::max(sig->denominator, 1);

                // 4/4 at 120 BPM gives 60 / 120 * 4 = 2 seconds.
                barSeconds = std::min(60.0 / *bpm * beatsPerBar, longestBarSeconds);
                bpmCandidate = *bpm;

                const auto ppq = position->getPpqPosition();
                if (position->getIsPlaying() && ppq && std::isfinite(*ppq))
                {
                    const auto given = position->getPpqPositionOfLastBarStart();
                    // Without a usable bar start from the host, bars are taken to run from
                    // position 0. At position 5.5 in 4/4 the last bar began at 4, which leaves 2.5
                    // beats to the next one: 60000 samples at 120 BPM and 48 kHz.
                    const double lastBarStart = (given && std::isfinite(*given))
                                                    ? *given
                                                    : std::floor(*ppq / beatsPerBar) * beatsPerBar;
                    // fmod instead of stepping by whole bars: a far-off bar start must not stall the thread.
                    double toNextBar = std::fmod(lastBarStart + beatsPerBar - *ppq, beatsPerBar);
                    // fmod keeps the sign of its first argument, so a bar start lying more than a
                    // bar back gives a negative rest.
                    if (toNextBar < 0.0)
                        toNextBar += beatsPerBar;
                    // Adding a bar to a tiny negative rest can round to exactly one bar, which
                    // means now. The negated comparison catches a result that is not a number as
                    // well.
                    if (!(toNextBar < beatsPerBar))
                        toNextBar = 0.0;
                    const double samples = 60.0 / *bpm * toNextBar * sampleRate;
                    captureSyncCountdown = (int)std::clamp<long>(std::lround(samples), 0L, (long)INT32_MAX);
                }
            }
        }
    }

    captureBpm = (float)bpmCandidate;
    const int capacity = (int)captureLeft.size();
    const int bar = (int)(sampleRate * barSeconds);
    const int halfSecond = (int)(0.5 * sampleRate);
    // A bar lasts at least half a second, and a longer one is cut so that four fit the buffer. A
    // 1/4 bar at 150 BPM would last 0.4 seconds and is raised to 0.5.
    barSamples = bar < halfSecond ? halfSecond : std::min(bar, capacity / 4);
    captureTarget = (int)std::min<int64_t>(4 * (int64_t)barSamples, capacity);
    captureHopCount = 0;
    captureHopSum = 0.0f;
}

void VekAudioProcessor::captureInput(const float* left, const float* right, int numSamples)
{
    const uint32_t generation = listenGeneration.load();
    if (generation != captureGeneration)
    {
        captureGeneration = generation;
        capturedSamples = 0;
        captureTarget = 0;
    }
    // A target of 0 marks a listen that is not set up yet. With an empty buffer it stays 0, and
    // the next test returns before anything is indexed.
    if (captureTarget == 0)
        setUpCapture();
    if (captureTarget <= 0)
        return;

    const int tenSeconds = (int)(10.0 * sampleRate);
    const int envelopeSize = (int)captureEnvelope.size();
    bool loopFound = false;

    for (int i = 0; i < numSamples && capturedSamples < captureTarget; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        const float m = std::abs((l + r) * 0.5f);
        // The follower rises 50 times faster than it falls, so short gaps between notes do not
        // read as silence.
        captureLevel += (m - captureLevel) * (m > captureLevel ? 0.02f : 0.0004f);
        if (captureLevel <= silentLevel)
            captureQuietSeen = true;
        if (m > audibleLevel)
            captureLoudSeen = true;

        // The gate applies until the first sample is stored; from then on recording runs without a
        // break.
        if (capturedSamples == 0)
        {
            ++captureWaited;
            if (captureSyncCountdown < 0)
            {
                // Sound returning after a quiet spell starts the recording at once. If no quiet
                // was seen for a whole bar, the input is taken as already running, and after ten
                // seconds recording starts whatever the level.
                const bool start = (captureQuietSeen && captureLevel > resumedLevel) ||
                                   (!captureQuietSeen && captureWaited >= barSamples) ||
                                   captureWaited >= tenSeconds;
                if (!start)
                    continue;
            }
            else if (captureSyncCountdown == 0)
            {
                if (!(captureLoudSeen || captureWaited >= tenSeconds))
                {
                    // Nothing audible has arrived by this bar line, so wait for the next. This
                    // sample is the first of the bar, hence the minus one.
                    captureSyncCountdown = barSamples - 1;
                    continue;
                }
            }
            else
            {
                --captureSyncCountdown;
                continue;
            }
        }

        captureLeft[(size_t)capturedSamples] = l;
        captureRight[(size_t)capturedSamples] = r;
        ++capturedSamples;
        captureHopSum += m;
        if (++captureHopCount >= captureHop)
        {
            // Entry k - 1 holds the mean level of the k-th hop, so the envelope lines up with the
            // sample count.
            const int k = capturedSamples / captureHop;
            if (k != 0 && k <= envelopeSize)
                captureEnvelope[(size_t)k - 1] = captureHopSum / (float)captureHopCount;
            captureHopCount = 0;
            captureHopSum = 0.0f;
        }

        // With a target of four bars this compares after the second, third and fourth.
        if (barSamples > 0 && capturedSamples >= 2 * barSamples && capturedSamples % barSamples == 0)
        {
            const int b = barSamples / captureHop;
            const int k = capturedSamples / captureHop;
            if (k - 2 * b >= 0 && k <= envelopeSize)
            {
                double ab = 0.0, aa = 0.0, bb = 0.0;
                for (int j = 0; j < b; ++j)
                {
                    const double a = captureEnvelope[(size_t)(k - 2 * b + j)];
                    const double c = captureEnvelope[(size_t)(k - b + j)];
                    ab += a * c;
                    aa += a * a;
                    bb += c * c;
                }
                // This is the cosine of the angle between the two bars' envelopes. It ignores
                // overall level, so a repeat at half the volume still gives 1. The small constants
                // turn two silent bars into 0 instead of 0 / 0, so silence is not taken for a
                // loop.
                if (ab / std::sqrt((1e-12 + aa) * (1e-12 + bb)) > 0.9)
                {
                    loopFound = true;
                    break;
                }
            }
        }
    }

    // Only from listening, and only for the listen this block recorded: a
    // cancel (or cancel and restart) during the block must win, also one that
    // lands between the check and the store.
    const auto stillThisListen = [&]
    { return listenGeneration.load() == generation && matchState.load() == (int)MatchState::listening; };
    if (!stillThisListen())
        return;
    matchProgress.store((float)capturedSamples / (float)captureTarget);
    if (!stillThisListen())
    {
        // The listen ended while the progress was being written, so the stale figure is taken
        // back.
        matchProgress.store(0.0f);
        return;
    }
    if (loopFound || capturedSamples >= captureTarget)
    {
        int expected = (int)MatchState::listening;
        // A cancel after the last check leaves the state idle; the exchange then fails and does
        // not revive the listen.
        matchState.compare_exchange_strong(expected, (int)MatchState::captured);
    }
}
