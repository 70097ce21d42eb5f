// Feeds arbitrary bytes to setStateInformation and checks the processor stays
// sane: every parameter finite and in range, and a processed block finite.
//
// The first byte picks how the rest reaches the processor:
//   0  as the raw state block,
//   1  as XML text inside a valid binary-XML header,
//   2  as the children of a valid state element, inside the header,
// so that both the header checks and the XML handling are exercised.

#include "engine/VekAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// A low rate keeps the per-input reset (prepareToPlay sizes every line) cheap.
constexpr double fuzzRate = 22050.0;
constexpr int fuzzBlock = 64;

[[noreturn]] void fail(const char* what, const juce::String& detail)
{
    std::fprintf(stderr, "state fuzzer: %s: %s\n", what, detail.toRawUTF8());
    std::fflush(stderr);
    std::abort();
}

struct Fixture
{
    Fixture()
    {
        proc.setPlayConfigDetails(2, 2, fuzzRate, fuzzBlock);
        proc.prepareToPlay(fuzzRate, fuzzBlock);
        proc.getStateInformation(defaultState);
        stateTag = proc.parameters.state.getType().toString();

        input.setSize(2, fuzzBlock);
        for (int i = 0; i < fuzzBlock; ++i)
        {
            const float s =
                0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 1000.0f * (float)i / (float)fuzzRate);
            input.setSample(0, i, s);
            input.setSample(1, i, i == 0 ? 1.0f : -s);
        }
    }

    void wrap(const char* text, size_t length, const juce::String& prefix, const juce::String& suffix)
    {
        wrapped.reset();
        juce::MemoryOutputStream out(wrapped, false);
        out.writeInt(0x21324356);
        out.writeInt(0);
        out << prefix;
        out.write(text, length);
        out << suffix;
        out.writeByte(0);
        out.flush();
        static_cast<uint32_t*>(wrapped.getData())[1] = (uint32_t)(wrapped.getSize() - 9);
    }

    void check()
    {
        for (auto* p : proc.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
            if (ranged == nullptr)
                continue;
            const auto& id = ranged->getParameterID();
            const float normalised = ranged->getValue();
            if (!std::isfinite(normalised) || normalised < 0.0f || normalised > 1.0f)
                fail("normalised value out of range", id + " = " + juce::String(normalised));

            auto* raw = proc.parameters.getRawParameterValue(id);
            if (raw == nullptr)
                fail("no raw value", id);
            const float v = raw->load();
            const auto& range = ranged->getNormalisableRange();
            if (!std::isfinite(v) || v < range.start || v > range.end)
                fail("raw value out of range", id + " = " + juce::String(v));
        }

        juce::AudioBuffer<float> buffer(input);
        juce::MidiBuffer midi;
        proc.processBlock(buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (!std::isfinite(buffer.getSample(ch, i)))
                    fail("non-finite output", "channel " + juce::String(ch) + " sample " + juce::String(i));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VekAudioProcessor proc;
    juce::MemoryBlock defaultState;
    juce::MemoryBlock wrapped;
    juce::String stateTag;
    juce::AudioBuffer<float> input;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture f;
    if (size == 0 || size > (1u << 20))
        return 0;

    // Every input starts from the defaults and fresh audio state, so a
    // failure reproduces from its input alone.
    f.proc.setStateInformation(f.defaultState.getData(), (int)f.defaultState.getSize());
    f.proc.prepareToPlay(fuzzRate, fuzzBlock);

    const auto* body = reinterpret_cast<const char*>(data + 1);
    const size_t bodySize = size - 1;
    switch (data[0] % 3)
    {
    case 0:
        f.proc.setStateInformation(body, (int)bodySize);
        break;
    case 1:
        f.wrap(body, bodySize, {}, {});
        f.proc.setStateInformation(f.wrapped.getData(), (int)f.wrapped.getSize());
        break;
    default:
        f.wrap(body, bodySize, "<" + f.stateTag + ">", "</" + f.stateTag + ">");
        f.proc.setStateInformation(f.wrapped.getData(), (int)f.wrapped.getSize());
        break;
    }

    f.check();
    return 0;
}
