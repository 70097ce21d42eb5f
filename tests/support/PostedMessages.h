#pragma once

namespace juce
{
// Defined by the Linux message loop; delivers posted messages without a modal loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Delivers every message posted so far, on the calling (message) thread.
inline void deliverPostedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}
