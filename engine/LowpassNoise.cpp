/*
 * Filters each channel through five low-pass sections in series and adds noise that follows the
 * signal's level. The block setup picks the noise source, the sample step then makes one noise
 * value and one swept cutoff for both channels, and the channel functions apply them. They rely on
 * the envelope and its normalised form from the drive stage, so that stage has to run earlier in
 * the same sample.
 */
#include "engine/VekAudioProcessor.h"

namespace
{
// Damping 1 / Q of the five sections; together a ten-pole low-pass.
constexpr float sectionDamping[5]{1.9607843f, 1.7857143f, 1.4084507f, 0.9090909f, 0.625f};

constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double sweepRadiansPerSecond = 0.3455752; // 0.055 Hz
constexpr double recordingRate = 44100.0;
constexpr int spuShiftPeriod = 6;
} // namespace

void VekAudioProcessor::lowpassNoiseBlockSetup() noexcept
{
    spuNoiseOn = mapping::isOn(raw(param::nspu));
    noiseRecording = noisebeds::get(noiseBed);
    sweepStep = sweepRadiansPerSecond / sampleRate;
    // At 48 kHz the recording advances 0.91875 of a sample per output sample, which keeps its
    // original pitch.
    noiseBedStep = recordingRate / sampleRate;
}

void VekAudioProcessor::lowpassNoiseSampleStep(int sampleIndex) noexcept
{
    filterSweepPhase += sweepStep;
    if (filterSweepPhase > twoPi)
        filterSweepPhase -= twoPi;

    noiseSample = 0.0f;
    if (stageIsOn(ctl[sNoise]))
    {
        if (spuNoiseOn)
        {
            if (++spuNoiseCounter >= spuShiftPeriod)
            {
                spuNoiseCounter = 0;
                // The two lowest bits feed back into bit 14. A register of zero would feed back
                // zeros forever, so it must begin with another value.
                const uint32_t bit = (spuNoiseRegister ^ (spuNoiseRegister >> 1)) & 1u;
                spuNoiseRegister = (spuNoiseRegister >> 1) | (bit << 14);
                // Maps the 15 bits to -0.1 up to just under 0.1.
                spuNoiseValue = ((float)(spuNoiseRegister & 0x7FFFu) / 16384.0f - 1.0f) * 0.1f;
            }
            spuNoiseSmoothed += (spuNoiseValue - spuNoiseSmoothed) * 0.45f;
            noiseSample = spuNoiseSmoothed;
        }
        else if (noiseRecording.bytes != nullptr && noiseRecording.numSamples >= 2)
        {
            // The loop covers the first N - 1 samples; the last one only
            // partners the interpolation.
            const double loopLength = (double)(noiseRecording.numSamples - 1);
            noiseBedPosition += noiseBedStep;
            // fmod also brings back a position left over from a longer recording, so i + 1 stays
            // inside the current one.
            if (noiseBedPosition >= loopLength)
                noiseBedPosition = std::fmod(noiseBedPosition, loopLength);
            const int i = (int)noiseBedPosition;
            const float s0 = noisebeds::sampleAt(noiseRecording, i);
            const float s1 = noisebeds::sampleAt(noiseRecording, i + 1);
            noiseSample = s0 + (s1 - s0) * (float)(noiseBedPosition - (double)i);
        }
    }

    const float filter = ctl[sFilter];
    // The gain falls from 0.89 with the filter closed to 0.69 with it fully open.
    filterGain = (1.0f - filter) * 0.2f + 0.69f;

    // Decided once per sample so that both channels refresh together.
    svfRefreshDue = (sampleIndex & 7) == 0;
    if (svfRefreshDue)
        filterCutoffSwept = mapping::filterHz(filter) * (1.0f + 0.09f * (float)std::sin(filterSweepPhase));
}

float VekAudioProcessor::lowpassChannel(ChannelState& cs, int ch, float y) noexcept
{
    if (svfRefreshDue)
    {
        // The envelope of this sample opens the cutoff; the limits keep the
        // sections stable at any rate.
        float fc = filterCutoffSwept + 450.0f * cs.envelope;
        fc = fc < 40.0f ? 40.0f : std::min(fc, 0.45f * (float)sampleRate);
        const float g = (float)std::tan(juce::MathConstants<double>::pi * (double)fc / sampleRate);
        for (int j = 0; j < 5; ++j)
        {
            const float a1 = 1.0f / (1.0f + g * (g + sectionDamping[j]));
            // Coefficients are kept per channel because each channel's own envelope moves its
            // cutoff.
            svfA1[ch][j] = a1;
            svfA2[ch][j] = g * a1;
            svfA3[ch][j] = g * svfA2[ch][j];
        }
    }

    float u = y;
    for (int j = 0; j < 5; ++j)
    {
        float& s1 = cs.lowpassState[j];
        float& s2 = cs.lowpassState[5 + j];
        const float d = u - s2;
        const float bp = svfA1[ch][j] * s1 + svfA2[ch][j] * d;
        const float lp = s2 + svfA2[ch][j] * s1 + svfA3[ch][j] * d;
        // Both states step by the trapezoidal rule, and the low-pass output feeds the next
        // section.
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
        u = lp;
    }
    return u * filterGain;
}

float VekAudioProcessor::noiseAddChannel(ChannelState&, int ch, float y) noexcept
{
    const float noise = ctl[sNoise];
    if (!stageIsOn(noise))
        return y;
    // Silent input brings the envelope factor, and with it the noise, to 0; an envelope of 0.02
    // gives half. The control is squared for finer steps at the low end: 0.22 gives 0.0484.
    return y + envelopeNorm[ch] * noiseSample * noise * noise * 0.65f * noiseFactor;
}
