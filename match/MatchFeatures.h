#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

// What the measurement of a listen capture produces; the later stages read
// only this (and the capture itself for the stereo measures).
struct MatchFeatures
{
    static constexpr int transformLength = 4096;
    static constexpr int hop = 2048;
    static constexpr int binCount = 2048; // bins 1..2047 are used
    static constexpr int bandCount = 48;
    static constexpr int minimumSamples = 8192;
    static constexpr int minimumFrames = 8;

    int sampleCount = 0;
    double binHz = 0.0;
    int frameCount = 0;
    std::array<float, bandCount> bandCentreHz{};
    std::array<int, bandCount> bandLowBin{};
    std::array<int, bandCount> bandHighBin{};
    std::array<double, binCount> magnitudeSum{};
    std::vector<float> bandLevels; // frameCount x bandCount, frame by frame
    std::vector<float> frameRms;
    std::array<float, bandCount> meanLevel{};
    std::array<float, bandCount> presence{};
    float maxMeanLevel = -120.0f;
    std::array<float, bandCount> balance{};
    float crest = 0.0f;
    float centroid = 1000.0f;
    float fundamental = 40.0f;
    juce::String rootName;
    float onsetRate = 0.0f;
    float tempo = 0.0f;
    float tempoConfidence = 0.0f;
    float flatness = 0.0f;
    float quietHighLevel = -120.0f;
    bool noisy = false;
    float brightness = 0.0f;
    float busy = 0.0f;
    float dynamics = 0.0f;
    float lowShare = 0.0f;
    float highShare = 0.0f;
    float harmonicShare = 0.0f;
};

// A finished listen capture as the processor holds it.
struct MatchCapture
{
    const std::vector<float>& left;
    const std::vector<float>& right;
    int capturedSamples = 0;
    double sampleRate = 48000.0; // as stored; an unprepared rate is replaced
    float captureBpm = 0.0f;
};

// The transform scratch and the Hann window the analysis borrows; each holds
// MatchFeatures::transformLength floats.
struct MatchScratch
{
    float* re = nullptr;
    float* im = nullptr;
    const float* window = nullptr;
};

// The rate the analysis works at: a rate that was never set reads as 48 kHz.
double matchSampleRate(double storedRate) noexcept;

// The number of samples per channel the analysis uses, or nothing when the
// capture is too short for eight frames or its channels differ in length.
std::optional<int> usableCaptureLength(const MatchCapture& capture) noexcept;

// Measures the capture; nothing when usableCaptureLength gives nothing.
std::optional<MatchFeatures> measureMatchFeatures(const MatchCapture& capture, const MatchScratch& scratch);

// Ascending by the key each index selects; equal keys keep their order.
void sortIndicesByKey(std::vector<int>& indices, const std::vector<float>& keys);

juce::String noteNameOf(float frequencyHz);
