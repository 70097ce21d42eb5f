#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The host's tempo in beats per minute, or 0 when it gives none that is
// usable; whether a tempo counts is decided by mapping::hasHostTempo.
inline double readHostTempo(juce::AudioPlayHead* head)
{
    if (head != nullptr)
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite(*bpm) && *bpm > 0.0)
                    return *bpm;
    return 0.0;
}
