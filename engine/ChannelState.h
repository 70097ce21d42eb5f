#pragma once

#include <vector>

// Everything of the effect chain that exists once per channel. Preparation
// replaces each channel with a default record and then sizes its lines.
struct ChannelState
{
    ChannelState() = default;
    ChannelState(const ChannelState&) = delete;
    ChannelState& operator=(const ChannelState&) = delete;
    ChannelState(ChannelState&&) noexcept = default;
    ChannelState& operator=(ChannelState&&) noexcept = default;

    // Memcard coder: codes one sample (already scaled by the Memcard gain)
    // and returns the decoded value.
    float adpcmProcess(float x) noexcept;

    std::vector<float> tapeLine;
    int tapeWriteIndex = 0;
    float crushHeld = 0.0f;
    int crushCounter = 0;
    float lowpassState[10]{};
    float envelope = 0.0f;
    float lowCutState = 0.0f;
    float phonesState[4]{};
    float eqState[16]{};
    float flutterSmooth[2]{};
    float flutterTarget = 0.0f;
    int flutterCountdown = 0;
    std::vector<float> pitchLine;
    int pitchWriteIndex = 0;
    float pitchPhase = 0.0f;
    float reversePhase = 0.0f;
    std::vector<float> echoLine;
    int echoWriteIndex = 0;
    float echoTapState = 0.0f;
    std::vector<float> combLines[3];
    int combIndex[3]{};
    float combDamp[3]{};
    std::vector<float> allpassLine;
    int allpassIndex = 0;
    float adpcmHistory[2]{};
    float adpcmPrevInput[2]{};
    float adpcmBlock[28]{};
    int adpcmCount = 0;
    int adpcmFilter = 0;
    float adpcmStep = 0.00006103515625f; // 2^-14
    float antiAliasState[4]{};
    float splineHistory[4]{};
    double resamplePhase = 1.0;
    float tvState[8]{};
    std::vector<float> skipLine;
};
