/*
 * Loads a WAV or AIFF file into a float buffer, writes a buffer out as WAV, and converts a buffer
 * from one sample rate to another. Loading wraps the file stream in a watcher which the format
 * reader then owns, and asks that watcher afterwards where the audio began and how many bytes
 * arrived. That lets it refuse a file that is shorter than its header says, instead of returning a
 * buffer padded with silence. Reading and writing both report failure by returning false with a
 * message in error.
 */
#include "AudioFiles.h"

#include <cmath>

namespace korvalen::testhost
{

namespace
{
// Passes reads through and notes whether one came back short, which a reader otherwise fills with
// silence without a word.
class ShortReadWatch final : public juce::InputStream
{
public:
    explicit ShortReadWatch(std::unique_ptr<juce::InputStream> streamToWatch)
        : source(std::move(streamToWatch))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 position) override
    {
        // Only the first seek after watching is switched on is kept; later seeks must not move the
        // mark that the size check relies on.
        if (watching && firstPosition < 0)
            firstPosition = position;

        return source->setPosition(position);
    }

    int read(void* destination, int bytes) override
    {
        const int got = source->read(destination, bytes);

        if (watching)
        {
            delivered += juce::jmax(0, got);
            // A result of zero or below also counts as short. The flag stays set once raised, so
            // one bad read among many is enough.
            cameShort = cameShort || got < bytes;
        }

        return got;
    }

    bool watching = false, cameShort = false;
    // delivered counts bytes, not samples. A firstPosition of -1 means that no seek has been seen
    // yet.
    juce::int64 delivered = 0, firstPosition = -1;

private:
    std::unique_ptr<juce::InputStream> source;
};
} // namespace

bool readAudioFile(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                   juce::String& error)
{
    const auto name = file.getFullPathName();
    auto stream = file.createInputStream();

    if (!file.existsAsFile() || stream == nullptr)
    {
        error = "cannot open " + name;
        return false;
    }

    // Taken before the stream is moved into the watcher, after which this pointer is empty.
    const auto fileBytes = stream->getTotalLength();
    auto watch = std::make_unique<ShortReadWatch>(std::move(stream));
    // The reader takes over the watcher, so this plain pointer is valid only while reader is
    // alive.
    auto* watched = watch.get();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(std::move(watch)));

    if (reader == nullptr)
    {
        error = name + " is not a WAV or AIFF file the host can read";
        return false;
    }

    // Bytes for one sample on every channel: stereo at 24 bits gives 2 * 24 / 8 = 6.
    const auto frameBytes = (juce::int64)reader->numChannels * reader->bitsPerSample / 8;
    const auto seconds = [&](juce::int64 samples)
    { return juce::String(reader->sampleRate > 0.0 ? (double)samples / reader->sampleRate : 0.0, 2) + " s"; };
    const auto cutShort = [&](juce::int64 held)
    {
        error = name + " is cut short: its header announces " + juce::String(reader->lengthInSamples) +
                " samples (" + seconds(reader->lengthInSamples) + "), the file holds " + juce::String(held) +
                " (" + seconds(held) + ")";
        return false;
    };

    if (reader->numChannels == 0 || reader->lengthInSamples <= 0)
    {
        error = name + " holds no audio";
        return false;
    }

    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(reader->sampleRate > 0.0))
    {
        error = name + " has no sample rate";
        return false;
    }

    // Reading the first frame shows where the audio starts, and so how much of it the file holds,
    // before a header that promises far more makes the host allocate it.
    watched->watching = true;
    buffer.setSize((int)reader->numChannels, 1);
    reader->read(&buffer, 0, 1, 0, true, true);

    if (frameBytes > 0 && watched->firstPosition >= 0)
    {
        // With 6 byte frames, audio starting at byte 44 of a 6044 byte file gives (6044 - 44) / 6
        // = 1000 frames. Chunks after the audio can make this too high but not too low, so only a
        // header that promises more is refused.
        const auto held = juce::jmax((juce::int64)0, fileBytes - watched->firstPosition) / frameBytes;

        if (reader->lengthInSamples > held)
            return cutShort(held);
    }

    // AudioBuffer counts samples in int, so the casts below need this limit.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = name + " is too long for the host";
        return false;
    }

    buffer.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    // Drops the bytes of the one-frame probe, so that the count covers the full read alone.
    watched->delivered = 0;
    reader->read(&buffer, 0, (int)reader->lengthInSamples, 0, true, true);

    if (watched->cameShort)
        return cutShort(frameBytes > 0 ? watched->delivered / frameBytes : 0);

    // Set only on success, whereas buffer may already have been resized when an earlier step
    // fails.
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWavFile(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                  juce::String& error, int bitsPerSample)
{
    // A JUCE file output stream appends to an existing file, so old content has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // The writer takes the stream only if it is created, so stream keeps ownership until that is
    // known.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, (unsigned int)buffer.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }

    stream.release(); // the writer owns the stream now

    if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }

    return true;
}

juce::AudioBuffer<float> resample(const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    if (fromRate <= 0.0 || toRate <= 0.0 || std::abs(fromRate - toRate) < 1.0e-6)
        return input;

    // Input samples consumed per output sample: from 96000 to 48000 it is 2, so 1000 samples
    // become 500.
    const double ratio = fromRate / toRate;
    const int outputLength = (int)std::floor(input.getNumSamples() / ratio);
    juce::AudioBuffer<float> output(input.getNumChannels(), outputLength);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        // The interpolator remembers past samples, so each channel gets a new one to keep them
        // from mixing.
        juce::LagrangeInterpolator interpolator;
        interpolator.process(ratio, input.getReadPointer(ch), output.getWritePointer(ch), outputLength,
                             input.getNumSamples(), 0);
    }

    return output;
}

} // namespace korvalen::testhost
