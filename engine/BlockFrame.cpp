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

void sanitiseInput(float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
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

    float* io[2]{buffer.getWritePointer(0), buffer.getWritePointer(numChannels > 1 ? 1 : 0)};
    for (int ch = 0; ch < numChannels; ++ch)
        sanitiseInput(io[ch], numSamples);

    refreshPresetSnapshot();

    const bool listening = matchState.load() == (int)MatchState::listening;
    if (listening)
        captureInput(io[0], io[1], numSamples);

    const bool listenFadeActive = listening || listenFade > 0.0005f;
    const float fadeTarget = listening ? 1.0f : 0.0f;
    const float fadeCoeff = 1.0f - (float)std::exp(-1.0 / (sampleRate * 0.012));
    if (listenFadeActive)
    {
        if (dryBuffer.getNumSamples() < numSamples || dryBuffer.getNumChannels() < 2)
            dryBuffer.setSize(2, numSamples, false, false, false);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (buffer.hasBeenCleared())
                juce::FloatVectorOperations::clear(dryBuffer.getWritePointer(ch), numSamples);
            else
                juce::FloatVectorOperations::copy(dryBuffer.getWritePointer(ch), io[ch], numSamples);
        }
    }

    readBlockControls();
    applyCharacterVoicing();
    hostBpm = readHostTempo(getPlayHead());

    lowCutDriveCrush.beginBlock(sampleRate);
    assetRateMemcard.beginBlock(mapping::assetRateIndex(raw(param::srate)), sampleRate);
    pitchReverse.beginBlock(sampleRate);
    lowpassNoise.beginBlock(mapping::isOn(raw(param::nspu)), character.noiseBed, sampleRate);
    echoDelayMs.store(echoReverb.beginBlock(mapping::delaySyncIndex(raw(param::dlydiv)), hostBpm,
                                            channels[0].echoLine.size(), sampleRate),
                      std::memory_order_relaxed);
    EqualiserStage::BandControls bands[param::numBands];
    for (int b = 0; b < param::numBands; ++b)
        bands[b] = readBandControls(b);
    equaliser.beginBlock(bands, sampleRate, liveBandGainDb);
    hall.beginBlock(sampleRate);
    widthImager.beginBlock(mapping::imagerCrossoverHz(raw(param::imgxov)), sampleRate);
    auxOutputs.beginBlock(mapping::roundChoice(raw(param::aux), mapping::auxCount), sampleRate);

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

// Per sample the stages in chain order; each stage runs its channels side by
// side, so that their independent arithmetic overlaps.
template<int numChannels>
void VekAudioProcessor::runChain(float* const* io, int numSamples, const ListenFade& fade) noexcept
{
    constexpr bool stereo = numChannels > 1;
    const TapeTransportStage::Voicing tapeVoicing{character.rateFactor, character.depthFactor,
                                                  character.driftFactor};
    const int longestSkip = (int)channels[0].skipLine.size() - 8;

    for (int i = 0; i < numSamples; ++i)
    {
        advanceSmoothers();
        echoReverb.step(ctl[sEcho]);
        lowCutDriveCrush.step(i, ctl[sCrush], ctl[sLocut], ctl[sDrive], ctl[sFilter], character.crushFactor,
                              character.driveFactor, sampleRate);
        pitchReverse.step(ctl[sPitch], ctl[sReverse]);
        tape.step(ctl[sAmount], ctl[sRate], ctl[sWear], tapeVoicing, sampleRate);
        lowpassNoise.step(i, ctl[sNoise], ctl[sFilter]);
        discSkip.step(ctl[sSkip], sampleRate, hostBpm, longestSkip);
        assetRateMemcard.step(ctl[sAdpcm]);
        const float mixAmount = ctl[sMix] * ctl[sPower];

        float xs[(size_t)numChannels], y[(size_t)numChannels];
        for (int ch = 0; ch < numChannels; ++ch)
            xs[ch] = discSkip.channelStep(channels[ch], io[ch][i]);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // With the stereo switch off, the right channel follows the left's flutter.
            const ChannelState* flutterLeader = ch == 1 && !stereoSwitch ? &channels[0] : nullptr;
            y[ch] = tape.channelStep(channels[ch], flutterLeader, ctl[sRate], sampleRate, xs[ch]);
        }
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = lowCutDriveCrush.lowCutDrive(channels[ch], ch, y[ch]);
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = lowCutDriveCrush.crushStep(channels[ch], y[ch]);
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = assetRateMemcard.channelStep(channels[ch], y[ch], ctl[sAdpcm]);
        pitchReverse.channelsStep<numChannels>(channels, y);
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = lowpassNoise.lowpass(channels[ch], ch, y[ch], channels[ch].envelope, sampleRate);
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = lowpassNoise.addNoise(y[ch], lowCutDriveCrush.envelopeNorm[ch], ctl[sNoise],
                                          character.noiseFactor);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The left channel's echo reads the right's tap of the previous
            // sample, the right reads the left's of this one.
            const ChannelState* other = stereo ? &channels[1 - ch] : nullptr;
            y[ch] = echoReverb.echoStep(channels[ch], other, y[ch], ctl[sEcho], ctl[sDlypp]);
        }
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = echoReverb.reverbStep(channels[ch], y[ch], ctl[sVerb]);
        discSkip.endSample();

        float left = mixAmount * y[0] + (1.0f - mixAmount) * xs[0];
        float right =
            stereo ? mixAmount * y[numChannels - 1] + (1.0f - mixAmount) * xs[numChannels - 1] : left;
        equaliser.step(left, right, stereo, channels, lowCutDriveCrush.follower());
        hall.step(left, right, stereo, ctl[sHall]);
        if (stereo)
            widthImager.step(left, right, ctl[sWidth], ctl[sImager]);
        tvSet.step(left, right, stereo, ctl[sTvset], channels);
        auxOutputs.step(left, right, stereo, channels);
        slam.step(left, right, stereo, ctl[sSlam]);

        if (fade.active)
        {
            listenFade += (fade.target - listenFade) * fade.coeff;
            left += (fade.dry[0][i] - left) * listenFade;
            right += (fade.dry[1][i] - right) * listenFade;
        }

        io[0][i] = left;
        if (stereo)
            io[1][i] = right;
        writeDisplayRings(left, stereo ? right : left);
    }
}

void VekAudioProcessor::refreshPresetSnapshot()
{
    if (presetBank.getVersion() == presetSnapshotVersion)
        return;
    int version = presetSnapshotVersion;
    // A busy bank is retried next block rather than waited for.
    if (presetBank.tryGetSnapshot(presetSnapshot, version))
        presetSnapshotVersion = version;
}

void VekAudioProcessor::readBlockControls()
{
    for (const auto& row : smootherTable)
    {
        const float v = raw(row.parameter);
        smoothers[row.smoother].setTargetValue(row.smoother == sPower ? mapping::powerTarget(v) : v);
    }
    numRampingSmoothers = 0;
    for (int s = 0; s < numSmoothers; ++s)
    {
        if (smoothers[s].isSmoothing())
            rampingSmoothers[numRampingSmoothers++] = s;
        else
            ctl.value[s] = smoothers[s].getTargetValue();
    }
    stereoSwitch = mapping::isOn(raw(param::stereo));
}

void VekAudioProcessor::applyCharacterVoicing()
{
    const int index = mapping::characterIndex(raw(param::city));
    const auto& record =
        index < presetSnapshot.presets.size() ? presetSnapshot.presets.getReference(index) : noRecord;
    character.rateFactor = record.voicing[voicingRate];
    character.depthFactor = record.voicing[voicingDepth];
    character.noiseFactor = record.voicing[voicingNoise];
    character.crushFactor = record.voicing[voicingCrush];
    character.driveFactor = record.voicing[voicingDrive];
    character.driftFactor = record.voicing[voicingDrift];
    character.noiseBed = record.noiseType;
}

void VekAudioProcessor::advanceSmoothers() noexcept
{
    for (int k = 0; k < numRampingSmoothers; ++k)
    {
        const int s = rampingSmoothers[k];
        ctl.value[s] = smoothers[s].getNextValue();
    }
}

EqualiserStage::BandControls VekAudioProcessor::readBandControls(int band) const noexcept
{
    const auto at = [&](param::BandField field) { return raw(param::bandIndex(band, field)); };
    EqualiserStage::BandControls c;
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

    if ((scopeMonoDecimator++ & 3u) == 0)
    {
        const uint32_t n = scopeMonoWriteCount.load(std::memory_order_relaxed);
        scopeMonoRing.write(n, mono);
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

void VekAudioProcessor::updateCorrelation(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // An empty block says nothing about the stereo image.
    if (numSamples <= 0)
        return;
    const float* l = buffer.getReadPointer(0);
    const float* r = buffer.getReadPointer(1);
    double sll = 1e-12, srr = 1e-12, slr = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        sll += (double)l[i] * l[i];
        srr += (double)r[i] * r[i];
        slr += (double)l[i] * r[i];
    }
    const double correlation = slr / std::sqrt(sll * srr);
    if (!std::isfinite(correlation))
        return;
    const float previous = stereoCorrelation.load(std::memory_order_relaxed);
    stereoCorrelation.store(0.2f * (float)correlation + 0.8f * previous, std::memory_order_relaxed);
}
