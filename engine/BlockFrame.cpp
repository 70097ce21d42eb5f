/*
 * Drives one audio block from the host's buffer through the whole effect chain and back. Input is
 * cleaned and, while listening, captured; then parameters, voicing and tempo are gathered into the
 * shared block record, which the stages receive before any sample runs. The chain works in place
 * on chunks, with per-sample control values beside the audio. Output is blended with the untouched
 * input while the listen fade is active, then feeds the display rings and, in stereo, the
 * correlation reading.
 */
#include "engine/VekAudioProcessor.h"

#include "engine/dsp/HostTempo.h"

namespace
{
// An index past the end of the preset list selects no record: the voicing
// of a default one and the standard noise bed.
const PresetRecord noRecord;

// Non-finite input would poison every recursive state of the chain for good,
// and so would a finite one near the float limit once a band or a feedback
// path has amplified it. Far above any audio, so no real signal is touched.
constexpr float largestInput = 1.0e20f;

// NaN and infinities become 0, while a finite -1e25 becomes -1e20 and keeps its sign.
void sanitiseInput(float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        // The finite test has to come first: NaN fails the size comparison and would slip through,
        // and an infinity would be turned into 1e20 instead of silence.
        if (!std::isfinite(x))
            samples[i] = 0.0f;
        else if (std::abs(x) > largestInput)
            samples[i] = std::copysign(largestInput, x);
    }
}
} // namespace

void VekAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = std::min(buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    // Lines exist only after a preparation; a host that skips it hears its input unchanged.
    if (numChannels <= 0 || captureLeft.empty())
        return;

    // In mono both pointers name channel 0, so code that expects a pair can read either one.
    float* io[2]{buffer.getWritePointer(0), buffer.getWritePointer(numChannels > 1 ? 1 : 0)};
    for (int ch = 0; ch < numChannels; ++ch)
        sanitiseInput(io[ch], numSamples);

    // This comes before readCharacterVoicing, which looks the character up in the snapshot.
    refreshPresetSnapshot();

    // The state is loaded once, so capture and fade target agree for the whole block even if
    // another thread changes it meanwhile.
    const bool listening = matchState.load() == (int)MatchState::listening;
    if (listening)
        captureInput(io[0], io[1], numSamples);

    // The fade goes on after listening ends until it has nearly died away. From 1 down to 0.0005
    // takes about 7.6 time constants of 12 ms, some 91 ms, and the test is made once per block.
    const bool listenFadeActive = listening || listenFade > 0.0005f;
    const float fadeTarget = listening ? 1.0f : 0.0f;
    const float fadeCoeff = 1.0f - (float)std::exp(-1.0 / (sampleRate * 0.012));
    if (listenFadeActive)
    {
        if (dryBuffer.getNumSamples() < numSamples || dryBuffer.getNumChannels() < 2)
            dryBuffer.setSize(2, numSamples, false, false, false);
        // The input is set aside now because the chain overwrites the host's buffer in place.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (buffer.hasBeenCleared())
                juce::FloatVectorOperations::clear(dryBuffer.getWritePointer(ch), numSamples);
            else
                juce::FloatVectorOperations::copy(dryBuffer.getWritePointer(ch), io[ch], numSamples);
        }
    }

    // The record must be complete before beginStageBlocks hands it to the stages: controls first,
    // then voicing and tempo.
    readBlockControls();
    readCharacterVoicing();
    block.hostBpm = readHostTempo(getPlayHead());
    beginStageBlocks();

    const float* dry[2]{dryBuffer.getReadPointer(0), dryBuffer.getReadPointer(numChannels > 1 ? 1 : 0)};
    const ListenFade fade{listenFadeActive, fadeTarget, fadeCoeff, dry};
    const bool stereo = numChannels > 1;
    if (stereo)
        runChain<2>(io, numSamples, fade);
    else
        runChain<1>(io, numSamples, fade);

    if (stereo)
        updateCorrelation(buffer, numSamples);
}

// Expects a filled block record. The echo delay and band gains are published after the stages have
// begun the block; each is a separate display value, so relaxed stores are enough.
void VekAudioProcessor::beginStageBlocks() noexcept
{
    forEachStage([&](auto& stage) { stage.beginBlock(block); });

    echoDelayMs.store(echoReverb.delayAtBlockStartMs(), std::memory_order_relaxed);
    for (int b = 0; b < param::numBands; ++b)
        liveBandGainDb[b].store(equaliser.appliedGainDb[b], std::memory_order_relaxed);
}

// One stage over the chunk, sample after sample.
template<int numChannels, typename Stage>
void VekAudioProcessor::runStage(Stage& stage, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        stage.template step<numChannels>(chunk.controls[i], channels, chunk.y[i]);
}

// The chain runs a chunk of samples at a time, one stage after the other:
// from sample to sample a stage's loop then waits only on its own state, so
// that consecutive samples overlap, and every sample still passes the stages
// in chain order with the same arithmetic as one at a time.
template<int numChannels>
void VekAudioProcessor::runChain(float* const* io, int numSamples, const ListenFade& fade) noexcept
{
    constexpr bool stereo = numChannels > 1;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        // The last chunk takes what remains of the block, so any block length works.
        const int n = std::min(chunkLength, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            // Smoothers advance once per sample, not per channel, and the copy in the chunk lets a
            // later stage see the values that belong to its sample.
            advanceSmoothers();
            chunk.controls[i] = ctl;
            for (int ch = 0; ch < numChannels; ++ch)
                chunk.y[i][ch] = io[ch][start + i];
        }

        // The dry side of the mix is the signal after the disc skip.
        discSkip.process<numChannels>(chunk.controls, channels, chunk.y, n);
        // The copy is needed because the following stages overwrite chunk.y.
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                chunk.dry[i][ch] = chunk.y[i][ch];
        tape.process<numChannels>(chunk.controls, channels, chunk.y, n);
        // The low-pass and the noise read the envelope the drive left at each sample.
        lowCutDriveCrush.process<numChannels>(chunk.controls, channels, chunk.y, chunk.envelope, n);
        assetRateMemcard.process<numChannels>(chunk.controls, channels, chunk.y, n);
        runStage<numChannels>(pitchReverse, n);
        lowpassNoise.process<numChannels>(chunk.controls, chunk.envelope, channels, chunk.y, n);
        echoReverb.process<numChannels>(chunk.controls, channels, chunk.y, n);

        for (int i = 0; i < n; ++i)
        {
            // Power scales the wet share: a mix of 0.8 at power 0.5 gives 0.4 wet and 0.6 dry. At
            // power 0 the dry copy passes here, but the stages below still process it.
            const float mixAmount = chunk.controls[i][param::mix] * chunk.controls[i][param::power];
            for (int ch = 0; ch < numChannels; ++ch)
                chunk.y[i][ch] = mixAmount * chunk.y[i][ch] + (1.0f - mixAmount) * chunk.dry[i][ch];
        }

        equaliser.process<numChannels>(chunk.controls, channels, chunk.y, n);
        hall.process<numChannels>(chunk.controls, channels, chunk.y, n);
        widthImager.process<numChannels>(chunk.controls, channels, chunk.y, n);
        tvSet.process<numChannels>(chunk.controls, channels, chunk.y, n);
        auxOutputs.process<numChannels>(chunk.controls, channels, chunk.y, n);
        slam.process<numChannels>(chunk.controls, channels, chunk.y, n);

        for (int i = 0; i < n; ++i)
        {
            // In mono the right value is read from channel 0 as well, and is not written back.
            float left = chunk.y[i][0], right = chunk.y[i][numChannels - 1];
            if (fade.active)
            {
                // One fade value serves both channels and advances once per sample, so the
                // channels stay matched and the fade carries on across chunks and blocks.
                listenFade += (fade.target - listenFade) * fade.coeff;
                left += (fade.dry[0][start + i] - left) * listenFade;
                right += (fade.dry[1][start + i] - right) * listenFade;
            }

            io[0][start + i] = left;
            if (stereo)
                io[1][start + i] = right;
            writeDisplayRings(left, stereo ? right : left);
        }
    }
}

void VekAudioProcessor::refreshPresetSnapshot()
{
    if (presetBank.getVersion() == presetSnapshotVersion)
        return;
    // A local copy receives the version, so after a failed attempt the stored one still differs
    // from the bank's and the next block tries again.
    int version = presetSnapshotVersion;
    // A busy bank is retried next block rather than waited for.
    if (presetBank.tryGetSnapshot(presetSnapshot, version))
        presetSnapshotVersion = version;
}

void VekAudioProcessor::readBlockControls()
{
    for (int s = 0; s < numSmoothers; ++s)
    {
        const auto p = smoothedParameters[s];
        const float v = raw(p);
        // Power is the one parameter whose target goes through a mapping instead of being used
        // raw.
        smoothers[s].setTargetValue(p == param::power ? mapping::powerTarget(v) : v);
    }
    numRampingSmoothers = 0;
    for (int s = 0; s < numSmoothers; ++s)
    {
        // Resting smoothers write their value here once, and advanceSmoothers then visits the
        // ramping ones only. Leaving out this write would keep an old value in ctl after a ramp or
        // a jump.
        const bool ramps = smoothers[s].isSmoothing();
        if (ramps)
            rampingSmoothers[numRampingSmoothers++] = s;
        else
            ctl.value[s] = smoothers[s].getTargetValue();
        // Targets are set only at the start of the block, so a control that is off and not ramping
        // now stays off to the block's end.
        block.restingThroughout[s] = !ramps && !stageIsOn(ctl.value[s]);
    }
    block.stereoSwitch = mapping::isOn(raw(param::stereo));
    block.spuNoise = mapping::isOn(raw(param::nspu));
    block.assetRateIndex = mapping::assetRateIndex(raw(param::srate));
    block.delayDivision = mapping::delaySyncIndex(raw(param::dlydiv));
    block.imagerCrossoverHz = mapping::imagerCrossoverHz(raw(param::imgxov));
    block.auxChoice = mapping::roundChoice(raw(param::aux), mapping::auxCount);
    for (int b = 0; b < param::numBands; ++b)
        block.bands[b] = readBandControls(b);
}

void VekAudioProcessor::readCharacterVoicing()
{
    const int index = mapping::characterIndex(raw(param::city));
    const auto& record =
        index < presetSnapshot.presets.size() ? presetSnapshot.presets.getReference(index) : noRecord;
    auto& voicing = block.voicing;
    voicing.rateFactor = record.voicing[voicingRate];
    voicing.depthFactor = record.voicing[voicingDepth];
    voicing.noiseFactor = record.voicing[voicingNoise];
    voicing.crushFactor = record.voicing[voicingCrush];
    voicing.driveFactor = record.voicing[voicingDrive];
    voicing.driftFactor = record.voicing[voicingDrift];
    voicing.noiseBed = record.noiseType;
}

// A ramp that ends within the block needs no special case, since getNextValue then keeps returning
// the target.
void VekAudioProcessor::advanceSmoothers() noexcept
{
    for (int k = 0; k < numRampingSmoothers; ++k)
    {
        const int s = rampingSmoothers[k];
        ctl.value[s] = smoothers[s].getNextValue();
    }
}

// Gain, frequency and Q are taken as they stand at the start of the block, without the smoothers
// above.
BandControls VekAudioProcessor::readBandControls(int band) const noexcept
{
    const auto at = [&](param::BandField field) { return raw(param::bandIndex(band, field)); };
    BandControls c;
    c.on = mapping::isOn(at(param::bandOn));
    c.gainDb = at(param::bandGain);
    c.dynamic = mapping::isOn(at(param::bandDyn));
    c.type = mapping::roundChoice(at(param::bandType), mapping::bandTypeCount);
    c.channel = mapping::roundChoice(at(param::bandChannel), mapping::bandChannelCount);
    c.frequency = at(param::bandFreq);
    c.q = at(param::bandQ);
    return c;
}

void VekAudioProcessor::writeDisplayRings(float left, float right) noexcept
{
    const float mono = (left + right) * 0.5f;

    // Every fourth sample goes to the mono scope ring, every second to the stereo rings and each
    // one to the analyser. At 48 kHz that makes 12000, 24000 and 48000 points a second.
    if ((scopeMonoDecimator++ & 3u) == 0)
    {
        const uint32_t n = scopeMonoWriteCount.load(std::memory_order_relaxed);
        scopeMonoRing.write(n, mono);
        // The sample is written before the count is released, so a reader that acquires the count
        // also sees the sample behind it.
        scopeMonoWriteCount.store(n + 1, std::memory_order_release);
    }
    if ((scopeStereoDecimator++ & 1u) == 0)
    {
        const uint32_t n = scopeStereoWriteCount.load(std::memory_order_relaxed);
        scopeLeftRing.write(n, left);
        scopeRightRing.write(n, right);
        scopeStereoWriteCount.store(n + 1, std::memory_order_release);
    }
    const uint32_t n = analyserWriteCount.load(std::memory_order_relaxed);
    analyserRing.write(n, mono);
    analyserWriteCount.store(n + 1, std::memory_order_release);
}

// Needs two channels, which processBlock ensures. Equal channels read close to 1, inverted ones
// close to -1.
void VekAudioProcessor::updateCorrelation(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // An empty block says nothing about the stereo image.
    if (numSamples <= 0)
        return;
    const float* l = buffer.getReadPointer(0);
    const float* r = buffer.getReadPointer(1);
    // The tiny starting energies keep silence from dividing zero by zero; a silent block gives 0
    // and draws the reading towards the middle.
    double sll = 1e-12, srr = 1e-12, slr = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        sll += (double)l[i] * l[i];
        srr += (double)r[i] * r[i];
        slr += (double)l[i] * r[i];
    }
    const double correlation = slr / std::sqrt(sll * srr);
    // A non-finite value must not enter the running average, which feeds on its own last result
    // and would never recover.
    if (!std::isfinite(correlation))
        return;
    const float previous = stereoCorrelation.load(std::memory_order_relaxed);
    // Each block moves the reading a fifth of the way: from 0 towards 1 it goes 0.2, 0.36, 0.488.
    // The speed therefore depends on the block length.
    stereoCorrelation.store(0.2f * (float)correlation + 0.8f * previous, std::memory_order_relaxed);
}
